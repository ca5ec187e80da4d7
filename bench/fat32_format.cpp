// SPDX-License-Identifier: GPL-3.0-or-later
// Formats sparse image partitions of 1, 32 and 256 GiB as FAT32 through the
// format entry and prints, for each, the time it took, the bytes it wrote and
// the process's peak memory beside the FAT size.
//
// Usage: bench_fat32_format [size in GiB ...]   (default: 1 32 256)
// Each size runs in a child process of its own, so every peak is that format's.
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "job/format_entries.h"
#include "bench/bench_support.h"
#include "fat32/fat_formatter.h"
#include "fat32/format_fat32.h"
#include "tests/support/primary_table.h"
#include "os/disk_namespace.h"
#include "tests/support/fault_device.h"
#include "os/image_device.h"

namespace kelvorn {
namespace {

constexpr std::uint64_t MiB = 1024 * 1024, GiB = 1024 * MiB;
constexpr std::uint64_t kOffset = 1 * MiB;

// Peak resident memory of this process so far, in KiB.
std::uint64_t peak_kib() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmHWM:", 0) == 0) return std::strtoull(line.c_str() + 6, nullptr, 10);
  }
  return 0;
}

// Formats one sparse partition; prints one line. Runs in a child process.
int run_one(std::uint64_t size_gib) {
  const std::uint64_t length = size_gib * GiB;
  const std::string path = bench::sparse_temp_image("fat32", kOffset + length + MiB);
  if (path.empty()) {
    std::fprintf(stderr, "cannot create a sparse image in %s\n",
                 std::filesystem::temp_directory_path().c_str());
    return 1;
  }
  auto image = ImageDevice::open(path, true).value_or(nullptr);
  if (!image || !write_primary_table(*image, {{kOffset, length}})) {
    std::fprintf(stderr, "cannot partition %s\n", path.c_str());
    unlink(path.c_str());
    return 1;
  }
  FaultScript script;  // counts the bytes the format writes
  const DiskSource disks([&](int, bool) { return std::make_unique<FaultDevice>(*image, script); });
  bench::PrintingHost host(stderr, "");

  const std::uint64_t before_kib = peak_kib();
  const auto start = std::chrono::steady_clock::now();
  const bool ok = format_fat32(host, disks, 0, 0, "BENCH");
  const double seconds = bench::seconds_since(start);
  const std::uint64_t after_kib = peak_kib();
  image.reset();
  unlink(path.c_str());

  std::uint64_t written = 0;
  for (const DeviceRecord& w : script.writes()) written += w.length;
  FatFormatter fat;
  fat.size_kib = length / 1024;
  fat_establish_params(fat, DiskGeometry{0, RemovableMedia, 255, 63, 512});
  fat_compute_layout(fat);
  const double fat_mib = fat.fat_sectors * 512.0 / MiB;
  const double growth_mib = (after_kib - before_kib) / 1024.0;
  std::printf(
      "%6llu GiB  %-4s %8.3f s  written %9.3f MiB in %zu writes  FAT %8.3f MiB  peak %8.1f MiB "
      "(+%.1f MiB during the format, limit FAT + 32 MiB = %.1f MiB)\n",
      static_cast<unsigned long long>(size_gib), ok ? "ok" : "FAIL", seconds,
      written / static_cast<double>(MiB), script.writes().size(), fat_mib, after_kib / 1024.0, growth_mib,
      fat_mib + 32);
  return ok ? 0 : 1;
}

}  // namespace
}  // namespace kelvorn

int main(int argc, char** argv) {
  std::vector<std::uint64_t> sizes;
  for (int i = 1; i < argc; ++i) sizes.push_back(std::strtoull(argv[i], nullptr, 10));
  if (sizes.empty()) sizes = {1, 32, 256};
  std::printf("FAT32 format of a sparse image partition (cluster 2 and the system area only)\n");
  std::fflush(stdout);
  int failures = 0;
  for (std::uint64_t gib : sizes) {
    const pid_t pid = fork();
    if (pid == 0) {
      const int code = kelvorn::run_one(gib);
      std::fflush(stdout);
      std::_Exit(code);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) ++failures;
  }
  return failures == 0 ? 0 : 1;
}
