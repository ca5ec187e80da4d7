// SPDX-License-Identifier: GPL-3.0-or-later
// Formats a sparse 32 GiB disk with the default plan through kelvorn-cli (the
// real program, run as a child process), on an image file and, as root, on a
// loop device over such an image. Prints wall time, the child's peak memory
// and how many bytes the image grew by.
//
//   bench_cli_format [path/to/kelvorn-cli] [runs]
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_support.h"

namespace {

using kelvorn::bench::allocated_bytes;
using kelvorn::bench::attach_loop;
using kelvorn::bench::detach_loop;
using kelvorn::bench::ChildRun;
using kelvorn::bench::run;
using kelvorn::bench::sparse_temp_image;

constexpr std::uint64_t kImageSize = 32ull << 30;

void report(const char* what, int run_number, const ChildRun& r, std::uint64_t grew) {
  std::printf("%-12s run %d: exit %d, wall %.3f s, peak memory %.1f MiB, image grew by %.2f MiB\n", what, run_number,
              r.status, r.seconds, r.peak_kib / 1024.0, grew / 1048576.0);
}

}  // namespace

int main(int argc, char** argv) {
  std::string cli, folder;
  if (!kelvorn::bench::cli_bench_start(argc, argv, &cli, &folder)) return 1;
  int runs = argc > 2 ? std::atoi(argv[2]) : 3;
  const std::string settings = folder + "/default-plan.ini";  // never written: the default plan
  std::printf("kelvorn-cli format, default plan (FAT32 SWAP, ext2 KOLU1 to KOLU3), sparse 32 GiB disk\n");
  int failures = 0;

  for (int i = 1; i <= runs; ++i) {
    const std::string image = sparse_temp_image("cli", kImageSize);
    if (image.empty()) return 1;
    std::uint64_t before = allocated_bytes(image);
    ChildRun r = run({cli, "format", "--image", image, "--yes", "--settings", settings});
    report("image file", i, r, allocated_bytes(image) - before);
    std::filesystem::remove(image);
    failures += r.status != 0;
  }

  if (::geteuid() != 0) {
    std::printf("loop device: skipped (needs root)\n");
  } else {
    for (int i = 1; i <= runs; ++i) {
      const std::string image = sparse_temp_image("cli", kImageSize);
      if (image.empty()) return 1;
      const std::string device = attach_loop(image, true);
      if (device.empty()) {
        std::printf("loop device: skipped (losetup failed)\n");
        std::filesystem::remove(image);
        break;
      }
      std::uint64_t before = allocated_bytes(image);
      ChildRun r = run({cli, "format", "--device", device, "--all", "--yes", "--settings", settings});
      detach_loop(device);
      report("loop device", i, r, allocated_bytes(image) - before);
      std::filesystem::remove(image);
      failures += r.status != 0;
    }
  }
  std::filesystem::remove_all(folder);
  return failures == 0 ? 0 : 1;
}
