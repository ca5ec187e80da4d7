// SPDX-License-Identifier: GPL-3.0-or-later
// Formats sparse image partitions of 1, 16 and 64 GiB as ext2 (and, as root,
// the same through a loop device) and prints the time, the peak memory and the
// bytes the image grew by. On the loop device it also times writing the same
// byte ranges the format wrote, as plain sequential zero writes, for comparison.
//
// Each size runs in a child process of its own, so that the peak memory is
// that format's alone.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "job/format_entries.h"
#include "bench/bench_support.h"
#include "ext2/format_ext2.h"
#include "tests/support/primary_table.h"
#include "os/linux/block_device.h"
#include "os/disk_namespace.h"
#include "tests/support/fault_device.h"
#include "os/image_device.h"
#include "tests/support/device_calls.h"

extern char** environ;

namespace kelvorn {
namespace {

using bench::allocated_bytes;
using bench::seconds_since;

constexpr std::uint64_t kGiB = 1ull << 30;
constexpr std::uint64_t kOffset = 1ull << 20;

std::string run(const std::vector<std::string>& argv) {
  int out[2];
  if (pipe(out) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  std::string text;
  char buffer[256];
  for (ssize_t n; rc == 0 && (n = read(out[0], buffer, sizeof buffer)) > 0;) text.append(buffer, n);
  close(out[0]);
  if (rc == 0) waitpid(pid, nullptr, 0);
  return text;
}

double peak_mib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024.0;
}

// Sequentially writes zeros over the ranges the format wrote.
double rewrite_sequentially(DiskDevice& device, std::vector<DeviceRecord> ranges) {
  std::sort(ranges.begin(), ranges.end(),
            [](const DeviceRecord& a, const DeviceRecord& b) { return a.position < b.position; });
  std::vector<std::uint8_t> zeros(1 << 20, 0);
  const auto start = std::chrono::steady_clock::now();
  for (const DeviceRecord& r : ranges) {
    for (std::uint64_t done = 0; done < r.length;) {
      const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(zeros.size(), r.length - done));
      std::size_t moved = 0;
      if (!ok(device.seek(r.position + done)) || !test::device_write(device, zeros.data(), n, &moved) || moved != n) return -1;
      done += n;
    }
  }
  device.flush();
  return seconds_since(start);
}

// One format of a partition of `gib` GiB; returns the process exit code.
int format_one(std::uint64_t gib, bool loop, bool zero_requests) {
  const std::uint64_t length = gib * kGiB;
  const std::string path = bench::sparse_temp_image("ext2", kOffset + length + kOffset);
  if (path.empty()) return 1;
  int result = 1;
  {
    auto image = ImageDevice::open(path, true, 512).value_or(nullptr);
    if (!image || !write_primary_table(*image, {{kOffset, length, kMbrTypeLinux}})) {
      unlink(path.c_str());
      return 1;
    }
  }
  const std::uint64_t before = allocated_bytes(path);
  std::string loop_device;
  if (loop) loop_device = run({"losetup", "--find", "--show", "--partscan", path});
  if (!loop_device.empty() && loop_device.back() == '\n') loop_device.pop_back();
  if (loop && loop_device.empty()) {
    std::printf("%3llu GiB loop:  no loop device\n", static_cast<unsigned long long>(gib));
    unlink(path.c_str());
    return 1;
  }
  const std::string name = loop ? loop_device.substr(loop_device.rfind('/') + 1) : std::string();
  FaultScript recorder;  // records the ranges written, for the comparison run
  if (!zero_requests) recorder.fail_from(DeviceOp::ZeroRange, 1);  // the fallback: plain writes only
  std::unique_ptr<DiskDevice> inner;
  {
    const DiskSource disks([&](int, bool w) -> std::unique_ptr<DiskDevice> {
      inner = loop ? std::unique_ptr<DiskDevice>(BlockDevice::open(name, w).value_or(nullptr))
                   : std::unique_ptr<DiskDevice>(ImageDevice::open(path, w, 512).value_or(nullptr));
      if (!inner) return nullptr;
      return std::make_unique<FaultDevice>(*inner, recorder);
    });
    bench::PrintingHost host(stdout, "  ");
    const auto start = std::chrono::steady_clock::now();
    const bool ok = format_ext2(host, disks, 0, 0, "bench");
    const double elapsed = seconds_since(start);
    const std::uint64_t grown = allocated_bytes(path) - before;
    std::uint64_t requested = 0;
    std::size_t requests = 0;
    for (const DeviceRecord& r : recorder.writes()) {
      if (zero_requests || r.op == DeviceOp::Write) requested += r.length, ++requests;
    }
    // The memory the writer may hold: both bitmaps (one bit per block, one per
    // inode, an inode per block), the descriptor table, and 32 MiB.
    const double blocks = static_cast<double>(length / 4096);
    const double budget = (blocks / 8 * 2 + (blocks / 32768 + 1) * 32 + 32.0 * 1048576) / 1048576.0;
    std::printf(
        "%3llu GiB %s: %s  %7.2f s  peak %6.1f MiB (budget %5.1f)  image grew %7.2f MiB"
        "  (%zu requests, %.1f MiB zeroed or written)\n",
        static_cast<unsigned long long>(gib),
        loop            ? "loop "
        : zero_requests ? "image"
                        : "image, writes only",
        ok ? "ok    " : "FAILED", elapsed, peak_mib(), budget, grown / 1048576.0, requests,
        requested / 1048576.0);
    result = ok ? 0 : 1;
  }
  if (loop && result == 0) {
    // The same byte ranges as plain writes, one after another, on the same device.
    auto device = BlockDevice::open(name, true).value_or(nullptr);
    std::vector<DeviceRecord> ranges;
    for (const DeviceRecord& r : recorder.writes()) ranges.push_back(r);
    const double plain = device ? rewrite_sequentially(*device, ranges) : -1;
    std::printf("%3llu GiB loop : the same ranges written sequentially: %7.2f s\n",
                static_cast<unsigned long long>(gib), plain);
  }
  if (loop) run({"losetup", "--detach", loop_device});
  unlink(path.c_str());
  return result;
}

}  // namespace
}  // namespace kelvorn

int main(int argc, char** argv) {
  std::vector<std::uint64_t> sizes = {1, 16, 64};
  if (argc > 1) {
    sizes.clear();
    for (int i = 1; i < argc; ++i) sizes.push_back(std::strtoull(argv[i], nullptr, 10));
  }
  std::printf("ext2 format, 4096-byte blocks, partitions at 1 MiB of a sparse image (512-byte sectors)\n");
  const bool root = geteuid() == 0;
  struct Mode {
    bool loop, zero_requests;
  };
  for (Mode mode : {Mode{false, true}, Mode{false, false}, Mode{true, true}}) {
    if (mode.loop && !root) {
      std::printf("loop devices: skipped (needs root)\n");
      break;
    }
    for (std::uint64_t gib : sizes) {
      std::fflush(stdout);
      const pid_t child = fork();
      if (child == 0) {
        const int rc = kelvorn::format_one(gib, mode.loop, mode.zero_requests);
        std::fflush(stdout);
        _exit(rc);
      }
      int status = 0;
      waitpid(child, &status, 0);
    }
  }
  return 0;
}
