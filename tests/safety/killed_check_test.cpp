// SPDX-License-Identifier: GPL-3.0-or-later
// `check` killed at random moments (SIGKILL, SIGINT, SIGTERM, SIGHUP) on a
// pattern-filled genuine disk: after the next check the disk is byte for byte
// as before, every time. Prints how many kills came midway and how many left
// the disk changed until the next check.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <random>
#include <thread>

#include "tests/safety/cli_process.h"
#include "tests/support/content_digest.h"
#include "tests/support/system_tools.h"
#include "tests/support/test_needs.h"

namespace kelvorn {
namespace {

constexpr std::uint64_t kMiB = 1ull << 20;

void fill_with_pattern(const std::string& path, std::uint64_t size) {
  const int fd = ::open(path.c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  std::mt19937_64 random(99);
  std::vector<std::uint64_t> chunk(kMiB / 8);
  for (std::uint64_t at = 0; at < size; at += kMiB) {
    for (auto& word : chunk) word = random();
    ASSERT_EQ(pwrite(fd, chunk.data(), kMiB, static_cast<off_t>(at)), static_cast<ssize_t>(kMiB));
  }
  ::close(fd);
}

TEST(KilledCheck, TheNextCheckLeavesTheDiskAsFoundAfterEveryKill) {
  KELVORN_SKIP_UNLESS(test::needs_loop_devices());
  const std::uint64_t size = 128 * kMiB;
  test::TempImage image(size, "killedcheck");
  fill_with_pattern(image.path(), size);
  const std::string before = test::content_digest(image.path());
  test::LoopDevice loop(image.path());
  ASSERT_FALSE(loop.device().empty());
  test::TempDir state("killedcheck-state");
  const char* kept = std::getenv("XDG_STATE_HOME");
  const std::string kept_state = kept ? kept : "";
  setenv("XDG_STATE_HOME", state.path().c_str(), 1);
  const std::vector<std::string> args{"check", "--device", loop.device(), "--all"};

  const auto start = std::chrono::steady_clock::now();
  {
    test::CliProcess whole(args);
    ASSERT_EQ(whole.wait(), 0) << whole.output();
  }
  const auto whole_us =
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count();

  constexpr int kKills = 30;
  const int signals[] = {SIGKILL, SIGINT, SIGKILL, SIGTERM, SIGKILL, SIGHUP};
  std::mt19937 random(36);
  std::uniform_int_distribution<long> delay_us(0, whole_us);
  int midway = 0, changed = 0, identical = 0, changed_by_a_catchable_signal = 0;
  for (int k = 0; k < kKills; ++k) {
    const int signal = signals[k % 6];
    {
      test::CliProcess run(args);
      std::this_thread::sleep_for(std::chrono::microseconds(delay_us(random)));
      ::kill(run.pid(), signal);
      midway += run.wait() == -1;
    }
    const bool changed_now = test::content_digest(image.path()) != before;
    changed += changed_now;
    changed_by_a_catchable_signal += changed_now && signal != SIGKILL;
    test::CliProcess next(args);
    EXPECT_EQ(next.wait(), 0) << "after kill " << k << " (signal " << signal << ")\n" << next.output();
    const bool same = test::content_digest(image.path()) == before;
    EXPECT_TRUE(same) << "kill " << k << " (signal " << signal << ") left the disk changed after the next check";
    identical += same;
  }
  if (kept) {
    setenv("XDG_STATE_HOME", kept_state.c_str(), 1);
  } else {
    unsetenv("XDG_STATE_HOME");
  }
  std::cout << "check killed " << kKills << " times at random moments (a whole check " << whole_us / 1000
            << " ms): " << midway << " ended by the signal, " << changed
            << " left the disk changed until the next check (" << changed_by_a_catchable_signal
            << " of them by SIGINT, SIGTERM or SIGHUP), " << identical
            << " byte-identical after the next check\n";
  RecordProperty("kills_byte_identical_after_next_check", identical);
  EXPECT_GT(midway, kKills / 3) << "too few kills came before the check ended";
  EXPECT_EQ(changed_by_a_catchable_signal, 0) << "SIGINT, SIGTERM and SIGHUP put the blocks back before the end";
  EXPECT_TRUE(std::filesystem::is_empty(state.path() + "/kelvorn")) << "an undo file was left behind";
}

}  // namespace
}  // namespace kelvorn
