// SPDX-License-Identifier: GPL-3.0-or-later
// What the bounded wait for a held disk costs when the disk is free: taking a
// free image's lock through the run's session (with the wait) against the bare
// lock request, many times over, and how often the session read the clock.
#include <cstdio>
#include <memory>

#include "bench/bench_support.h"
#include "disk/disk_session.h"
#include "os/image_device.h"

using namespace kelvorn;

namespace {

constexpr int kRounds = 20000;

}  // namespace

int main() {
  const std::string path = bench::sparse_temp_image("lock-wait", 64ull << 20);
  if (path.empty()) {
    std::fprintf(stderr, "can't make an image in the temp folder\n");
    return 1;
  }
  int clock_reads = 0;
  BusyWait counted;
  counted.now = [&clock_reads] {
    ++clock_reads;
    return BusyWait::Clock::now();
  };

  double bare = 0, session = 0;
  for (int round = 0; round < kRounds; ++round) {
    Outcome refused;
    {
      Result<std::unique_ptr<ImageDevice>> device = ImageDevice::open(path, true, 512, true);
      const auto start = std::chrono::steady_clock::now();
      refused = device ? (*device)->lock_exclusive() : device.outcome();
      bare += bench::seconds_since(start);
    }  // closed: the lock is free again
    const std::string why = refused ? refused->reason : std::string();

    OpenedDisk opened = ImageDevice::open(path, true, 512, true);
    const auto start = std::chrono::steady_clock::now();
    const Result<std::unique_ptr<DiskSession>> taken = DiskSession::open(std::move(opened), 0, counted);
    session += bench::seconds_since(start);
    if (refused || !taken) {
      const std::string failure = taken ? std::string() : taken.failure().message();
      std::fprintf(stderr, "round %d: the free image was not taken: %s%s\n", round, why.c_str(), failure.c_str());
      ::unlink(path.c_str());
      return 1;
    }
  }
  ::unlink(path.c_str());
  std::printf("free disk, %d takes: bare lock %.2f us each, session with the bounded wait %.2f us each; "
              "clock read %d times\n",
              kRounds, bare / kRounds * 1e6, session / kRounds * 1e6, clock_reads);
  return 0;
}
