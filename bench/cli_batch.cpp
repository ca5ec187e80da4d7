// SPDX-License-Identifier: GPL-3.0-or-later
// Formats 8 sparse 4 GiB images with the default plan through kelvorn-cli (the
// real program, run as a child process): all 8 in one call, side by side, and
// one after another in 8 calls. Prints both wall times, their ratio and the
// peak memory of the one call and of the largest of the 8 calls.
//
//   bench_cli_batch [path/to/kelvorn-cli] [rounds] [disks]
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_support.h"

namespace {

using kelvorn::bench::ChildRun;
using kelvorn::bench::run;

constexpr std::uint64_t kImageSize = 4ull << 30;

std::vector<std::string> fresh_images(int count) {
  std::vector<std::string> images;
  for (int k = 0; k < count; ++k) images.push_back(kelvorn::bench::sparse_temp_image("batch", kImageSize));
  return images;
}

void remove_all(const std::vector<std::string>& images) {
  for (const std::string& image : images) std::filesystem::remove(image);
}

}  // namespace

int main(int argc, char** argv) {
  std::string cli, folder;
  if (!kelvorn::bench::cli_bench_start(argc, argv, &cli, &folder)) return 1;
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 3;
  const int disks = argc > 3 ? std::atoi(argv[3]) : 8;
  const std::string settings = folder + "/default-plan.ini";  // never written: the default plan
  std::printf("kelvorn-cli format, default plan, %d sparse 4 GiB images: one call vs %d calls, %ld cores online\n",
              disks, disks, ::sysconf(_SC_NPROCESSORS_ONLN));
  int failures = 0;
  for (int round = 1; round <= rounds; ++round) {
    std::vector<std::string> images = fresh_images(disks);
    std::vector<std::string> args = {cli, "format", "--yes", "--settings", settings};
    for (const std::string& image : images) args.insert(args.end(), {"--image", image});
    const ChildRun one = run(args);
    failures += one.status != 0;
    remove_all(images);

    images = fresh_images(disks);
    double sequential = 0;
    long sequential_peak = 0;
    for (const std::string& image : images) {
      const ChildRun r = run({cli, "format", "--image", image, "--yes", "--settings", settings});
      failures += r.status != 0;
      sequential += r.seconds;
      sequential_peak = std::max(sequential_peak, r.peak_kib);
    }
    remove_all(images);
    std::printf("round %d: one call %.3f s (exit %d, peak memory %.1f MiB); %d calls %.3f s (peak memory of the "
                "largest %.1f MiB); ratio %.2f\n",
                round, one.seconds, one.status, one.peak_kib / 1024.0, disks, sequential, sequential_peak / 1024.0,
                sequential > 0 ? one.seconds / sequential : 0.0);
  }
  std::filesystem::remove_all(folder);
  return failures == 0 ? 0 : 1;
}
