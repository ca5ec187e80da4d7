// SPDX-License-Identifier: GPL-3.0-or-later
// A folder that changes under the copy, end to end through kelvorn-cli: what
// is swapped in while the question waits is refused before anything is
// written, and while runs go on another thread swaps and rewrites files:
// every run that succeeds holds a version its file really had, none holds
// what a link pointed to, and the rest are refusals naming the file.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <thread>

#include "tests/cli/image_checks.h"
#include "tests/support/system_tools.h"

namespace kelvorn {
namespace {

namespace fs = std::filesystem;
using test::run_command;

bool have_readers() { return test::have_image_checkers() && test::have_tool("mtype") && test::have_tool("debugfs"); }

std::string pattern(std::size_t size, char seed) {
  std::string text(size, '\0');
  for (std::size_t i = 0; i < size; ++i) text[i] = static_cast<char>(seed + (i * 7 + i / 4096) % 251);
  return text;
}

void write_file(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// The answer to the question, given once `action` has run: a change made at the prompt.
class AnswerAfter : public std::streambuf {
 public:
  explicit AnswerAfter(std::function<void()> action) : action_(std::move(action)) {}

 protected:
  int_type underflow() override {
    if (answered_) return traits_type::eof();
    answered_ = true;
    action_();
    setg(answer_, answer_, answer_ + 2);
    return traits_type::to_int_type(answer_[0]);
  }

 private:
  std::function<void()> action_;
  bool answered_ = false;
  char answer_[2] = {'y', '\n'};
};

test::CliRun format_asking(const std::vector<std::string>& args, const std::function<void()>& at_prompt) {
  AnswerAfter answer(at_prompt);
  std::istream in(&answer);
  std::ostringstream out, err;
  cli::Terminal terminal{in, out, err};
  terminal.interactive = true;
  terminal.context = read_run_context(std::getenv);
  test::CliRun run;
  run.status = cli::run_cli(args, terminal);
  run.out = out.str();
  run.err = err.str();
  return run;
}

std::vector<std::string> format_args(const std::string& image, const std::string& type, const std::string& folder) {
  return {"format", "--image", image, "--size", "100M", "--settings", image + ".ini", "--partitions",
          type + ":DATA", "--content", "1=" + folder};
}

// The bytes the file holds, its holes skipped; empty when there is no file.
std::string data_of(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) return {};
  std::string data;
  for (off_t at = 0;;) {
    const off_t from = lseek(fd, at, SEEK_DATA);
    if (from < 0) break;
    const off_t to = lseek(fd, from, SEEK_HOLE);
    std::string chunk(static_cast<std::size_t>(to - from), '\0');
    if (pread(fd, chunk.data(), chunk.size(), from) != static_cast<ssize_t>(chunk.size())) break;
    data += chunk;
    at = to;
  }
  ::close(fd);
  return data;
}

bool holds_marker(const std::string& image) { return data_of(image).find("MARKER") != std::string::npos; }

// Changes made while the question waits: each is refused, naming the entry,
// before anything is written; nothing of what a link points to gets in, and a
// file removed leaves no volume listing it with a stick's old bytes.
TEST(ContentChanges, WhatIsSwappedInAtThePromptIsRefusedWithNothingWritten) {
  if (!have_readers()) GTEST_SKIP() << "sfdisk, fsck.fat, e2fsck, blkid, mtools or debugfs missing";
  test::TempDir work("prompt");
  const std::string marker = work.path() + "/marker";
  write_file(marker, "MARKER-only-root-may-read-this");
  ::chmod(marker.c_str(), 0600);
  struct Case {
    const char* entry;
    std::string change;  // run in the folder
    const char* reason = "changed while it was copied";
  };
  const Case cases[] = {
      {"s.txt", "rm s.txt", "No such file or directory"},
      {"s.txt", "rm s.txt && ln -s '" + marker + "' s.txt"},
      {"sub", "rm -r sub && ln -s /etc sub"},
      {"z.bin", "head -c 5242880 /dev/urandom > new && mv new z.bin"},
      {"s.txt", "rm s.txt && mkfifo s.txt"},
      {"s.txt", "rm s.txt && ln -s /dev/urandom s.txt"},
      {"s.txt", test::is_root() ? "rm s.txt && mknod s.txt c 1 9" : "rm s.txt && ln -s /dev/zero s.txt"},
  };
  int k = 0;
  for (const char* type : {"fat32", "ext2"}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(type) + ": " + c.change);
      const std::string folder = work.path() + "/D" + std::to_string(k);
      const std::string image = work.path() + "/r" + std::to_string(k++) + ".img";
      fs::create_directories(folder + "/sub");
      write_file(folder + "/s.txt", pattern(100, 's'));
      write_file(folder + "/z.bin", pattern(3u << 20, 'z'));
      write_file(folder + "/sub/passwd", "not the system's\n");
      const test::CliRun run = format_asking(format_args(image, type, folder), [&] {
        ASSERT_EQ(run_command({"sh", "-c", "cd \"$0\" && " + c.change, folder}).exit_code, 0);
      });
      EXPECT_EQ(run.status, 1) << run.err;
      EXPECT_NE(run.err.find("Files for Partition 1: " + folder + "/" + c.entry + ": " + c.reason),
                std::string::npos)
          << run.err;
      EXPECT_EQ(data_of(image), "") << "nothing written";
    }
  }
}

// 50 runs of `folder` (FAT32 and ext2 by turns) while another thread calls
// `change` again and again (with the count of its calls). No image ever
// holds the marker; `judge` sees the image of every run that succeeds; one
// that fails must name `entry`.
void race(const std::string& work, const std::string& folder, const std::string& entry,
          const std::function<void(int)>& change,
          const std::function<void(const std::string& image, const std::string& type, int run)>& judge) {
  std::atomic<bool> stop{false};
  std::thread changer([&] {
    for (int n = 0; !stop; ++n) change(n);
  });
  int copied = 0, refused = 0;
  for (int run_number = 0; run_number < 50; ++run_number) {
    const std::string type = run_number % 2 == 0 ? "fat32" : "ext2";
    const std::string image = work + "/r.img";
    fs::remove(image);
    std::vector<std::string> args = format_args(image, type, folder);
    args.push_back("--yes");
    const test::CliRun run = test::run_cli(args);
    EXPECT_FALSE(holds_marker(image)) << "run " << run_number;
    if (run.status == 0) {
      ++copied;
      judge(image, type, run_number);
    } else {
      ++refused;
      EXPECT_NE(run.err.find(folder + "/" + entry + ": "), std::string::npos) << run.err;
    }
  }
  stop = true;
  changer.join();
  ::testing::Test::RecordProperty("copied", copied);
  ::testing::Test::RecordProperty("refused", refused);
}

// One file swapped back and forth between a regular file and a link to a
// file only root may read, while 50 runs copy its folder.
TEST(ContentChanges, AFileSwappedWithALinkIsCopiedAsItsBytesOrRefused) {
  if (!have_readers()) GTEST_SKIP() << "sfdisk, fsck.fat, e2fsck, blkid, mtools or debugfs missing";
  test::TempDir work("swap");
  const std::string folder = work.path() + "/D", spare = work.path() + "/spare", marker = work.path() + "/marker";
  fs::create_directories(folder);
  fs::create_directories(spare);
  write_file(marker, "MARKER-only-root-may-read-this");
  ::chmod(marker.c_str(), 0600);
  const std::string regular = pattern(5000, 'r');
  write_file(folder + "/s.txt", regular);
  write_file(folder + "/other.bin", pattern(2u << 20, 'o'));
  race(work.path(), folder, "s.txt", [&](int n) {
    const std::string next = spare + "/next";
    if (n % 2 == 0) {
      ::symlink(marker.c_str(), next.c_str());
    } else {
      write_file(next, regular);
    }
    ::rename(next.c_str(), (folder + "/s.txt").c_str());
    std::this_thread::sleep_for(std::chrono::microseconds(300 + n % 7 * 200));
  }, [&](const std::string& image, const std::string& type, int run) {
    const std::optional<std::string> bytes = test::image_file(image, type, "s.txt");
    if (bytes) {
      EXPECT_TRUE(*bytes == regular) << "run " << run << ": " << bytes->substr(0, 40);
    }
  });
}

// Files rewritten in place (bigger, smaller, the same size with new bytes)
// and new versions renamed over them while 50 runs copy their folder.
TEST(ContentChanges, AFileRewrittenDuringTheRunsIsOneOfItsVersionsOrRefused) {
  if (!have_readers()) GTEST_SKIP() << "sfdisk, fsck.fat, e2fsck, blkid, mtools or debugfs missing";
  test::TempDir work("rewrite");
  const std::string folder = work.path() + "/D", spare = work.path() + "/spare";
  fs::create_directories(folder);
  fs::create_directories(spare);
  const std::vector<std::string> versions = {pattern(3u << 20, 'a'), pattern(5u << 20, 'b'), pattern(1u << 20, 'c'),
                                             pattern(3u << 20, 'd'), pattern(100, 'e'), pattern(300, 'f')};
  write_file(folder + "/z.bin", versions[0]);
  race(work.path(), folder, "z.bin", [&](int n) {
    const std::string& bytes = versions[n % versions.size()];
    const std::string target = folder + "/z.bin";
    if (n % 40 == 0) {
      write_file(spare + "/next", bytes);
      ::rename((spare + "/next").c_str(), target.c_str());
    } else {
      // One write of the whole new version over the old one (its tail cut off where it is shorter).
      const int fd = ::open(target.c_str(), O_WRONLY);
      if (fd >= 0) {
        (void)!::pwrite(fd, bytes.data(), bytes.size(), 0);
        (void)!::ftruncate(fd, static_cast<off_t>(bytes.size()));
        ::close(fd);
      }
    }
    // Bursts of changes, and quiet times in which a run can copy one version.
    std::this_thread::sleep_for(std::chrono::milliseconds(n % 10 == 9 ? 100 + n * 37 % 900 : 20 + n % 7));
  }, [&](const std::string& image, const std::string& type, int run) {
    const std::optional<std::string> bytes = test::image_file(image, type, "z.bin");
    ASSERT_TRUE(bytes.has_value()) << "run " << run;
    EXPECT_NE(std::find(versions.begin(), versions.end(), *bytes), versions.end())
        << "run " << run << " (" << type << "): " << bytes->size() << " bytes of no version";
  });
}

}  // namespace
}  // namespace kelvorn
