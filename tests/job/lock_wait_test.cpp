// SPDX-License-Identifier: GPL-3.0-or-later
// A disk another program holds for a moment is waited for, a disk held for
// longer is refused with nothing written, and a free disk costs no wait at all.
// The clock and the sleep are the test's: the whole wait passes at once.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>

#include "job/format_job.h"
#include "os/image_device.h"
#include "tests/support/image_partitions.h"
#include "tests/support/recording_host.h"
#include "tests/support/system_tools.h"

namespace kelvorn {
namespace {

constexpr std::uint64_t kMiB = 1 << 20;
constexpr const char* kWaiting = "Waiting for Disk 4 ...";

// Another program's hold on the image: the lock the Linux disk tools take.
class ForeignLock {
 public:
  explicit ForeignLock(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
    EXPECT_EQ(flock(fd_, LOCK_EX | LOCK_NB), 0);
  }
  ~ForeignLock() { release(); }
  void release() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

// A clock that moves only when the run sleeps; the foreign lock goes away
// once `release_after` has passed (never when it is negative).
struct FakeTime {
  BusyWait::Clock::time_point now{};
  std::chrono::milliseconds slept{0};
  std::chrono::milliseconds release_after{-1};
  int clock_reads = 0;
  ForeignLock* lock = nullptr;

  BusyWait wait() {
    BusyWait w;
    w.now = [this] {
      ++clock_reads;
      return now;
    };
    w.sleep = [this](std::chrono::milliseconds d) {
      now += d;
      slept += d;
      if (release_after.count() >= 0 && slept >= release_after) lock->release();
    };
    return w;
  }
};

std::string checksum(const std::string& path) { return test::run_command({"sha256sum", path}).output; }

DiskTarget image_disk(const std::string& path, const BusyWait& wait) {
  return {DiskSource::image_file(path, 512, 4), 4, wait};
}

struct Case {
  const char* name;
  int release_after_ms;  // -1: held for good
  bool formatted;
  bool told_waiting;
};

class LockWait : public ::testing::TestWithParam<Case> {};

TEST_P(LockWait, WaitsForAShortHoldAndRefusesALongOne) {
  const Case& c = GetParam();
  test::TempImage image(256 * kMiB, "lock-wait");
  const std::string before = checksum(image.path());
  ForeignLock held(image.path());
  FakeTime time;
  time.lock = &held;
  time.release_after = std::chrono::milliseconds(c.release_after_ms);
  test::RecordingHost host;
  RunResult result;
  PartitionPlan plan;
  result = run_format_job(host, plan, image_disk(image.path(), time.wait()));

  const std::vector<std::string> statuses = host.statuses();
  EXPECT_EQ(std::count(statuses.begin(), statuses.end(), kWaiting), c.told_waiting ? 1 : 0)
      << ::testing::PrintToString(statuses);
  if (c.formatted) {
    EXPECT_EQ(result.outcome, JobOutcome::Formatted) << ::testing::PrintToString(host.message_texts());
    EXPECT_LT(time.slept.count(), c.release_after_ms + 100);
    std::vector<test::CheckedPartition> parts = test::check_partitions(image.path(), 512);
    EXPECT_EQ(parts.size(), 4u);
    return;
  }
  EXPECT_EQ(result.outcome, JobOutcome::Stopped);
  EXPECT_GE(time.slept, BusyWait{}.limit);
  EXPECT_LE(time.slept, BusyWait{}.limit + BusyWait{}.interval);
  EXPECT_EQ(host.message_texts(), std::vector<std::string>{"can't open device\n" + image.path() + ": " +
                                                           kDiskInUseReason});
  EXPECT_TRUE(host.questions().empty()) << "the warning came before the disk was taken";
  EXPECT_EQ(statuses.back(), "");
  EXPECT_TRUE(checksum(image.path()) == before) << "the refused run wrote to the disk";
}

INSTANTIATE_TEST_SUITE_P(Holds, LockWait,
                         ::testing::Values(Case{"ProbeOfHalfASecond", 500, true, false},
                                           Case{"HoldOfThreeSeconds", 3000, true, true},
                                           Case{"HeldForGood", -1, false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LockWait, AFreeDiskIsTakenWithoutReadingTheClock) {
  test::TempImage image(256 * kMiB, "lock-free");
  FakeTime time;
  test::RecordingHost host;
  RunResult result;
  PartitionPlan plan;
  result = run_format_job(host, plan, image_disk(image.path(), time.wait()));
  EXPECT_EQ(result.outcome, JobOutcome::Formatted);
  EXPECT_EQ(time.clock_reads, 0);
  EXPECT_EQ(time.slept.count(), 0);
}

TEST(LockWait, AFailureOtherThanAHoldIsNotRetried) {
  int attempts = 0;
  FakeTime time;
  const Attempt outcome = retry_while_busy(
      [&] {
        ++attempts;
        return attempts == 1 ? Attempt::Busy : Attempt::Failed;
      },
      time.wait());
  EXPECT_EQ(outcome, Attempt::Failed);
  EXPECT_EQ(attempts, 2);
}

}  // namespace
}  // namespace kelvorn
