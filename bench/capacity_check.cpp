// SPDX-License-Identifier: GPL-3.0-or-later
// What the capacity check and the verification after the hand-back cost:
//  - the verification of a default-plan run on a sparse 32 GiB image, against
//    the run's own time;
//  - as root: kelvorn-cli check on loop devices over sparse 32 GiB and 2 TiB
//    images and on counterfeit FUSE-served disks, and the default plan on the
//    32 GiB loop device with and without the check.
//
//   bench_capacity_check [path/to/kelvorn-cli] [runs]
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>

#include "bench/bench_support.h"
#include "disk/disk.h"
#include "job/written_sectors.h"
#include "os/image_device.h"
#include "tests/support/fuse_disk.h"
#include "tests/support/device_calls.h"

namespace {

using kelvorn::bench::ChildRun;
using kelvorn::bench::run;
using kelvorn::bench::seconds_since;
using kelvorn::bench::sparse_temp_image;

constexpr std::uint64_t kGiB = 1ull << 30;

// The verification of the run that formatted `image`, timed: its watched
// sectors as the layout on the image names them, compared with the medium.
double verification_seconds(const std::string& image, int repeats) {
  kelvorn::PhysicalDisk disk{kelvorn::ImageDevice::open(image, false).value_or(nullptr)};
  kelvorn::PartitionLayout layout{};
  if (!disk.handle || !kelvorn::test::read_layout(disk, &layout)) return -1;
  kelvorn::WrittenSectors sectors;
  sectors.watch_layout(layout, 512);
  // What the run wrote is what the image holds now.
  std::vector<std::uint8_t> bytes(64 * 1024);
  for (std::uint32_t k = 0; k < layout.entry_count; ++k) {
    const auto& entry = layout.entries[k];
    if (entry.length == 0) continue;
    disk.handle->read_uncached(entry.offset, bytes.data(), 4096);
    sectors.note_write(entry.offset, bytes.data(), 4096);
  }
  disk.handle->read_uncached(0, bytes.data(), 512);
  sectors.note_write(0, bytes.data(), 512);
  const auto start = std::chrono::steady_clock::now();
  for (int k = 0; k < repeats; ++k) {
    if (!kelvorn::verify_written(*disk.handle, 0, 512, 0, sectors).empty()) return -1;
  }
  return seconds_since(start) / repeats;
}

// The "Time:" figure kelvorn-cli check prints, or the wall time when absent.
std::string check_line(const ChildRun& r) {
  std::smatch m;
  const std::regex figures("Real capacity: +([0-9.]+ GB)[^]*Probe blocks: +([0-9]+)[^]*Time: +([0-9.]+ s)");
  if (!std::regex_search(r.output, m, figures)) return "exit " + std::to_string(r.status) + ", no figures";
  return "exit " + std::to_string(r.status) + ", real " + m[1].str() + ", " + m[2].str() + " probe blocks, " +
         m[3].str() + " (wall " + std::to_string(r.seconds).substr(0, 5) + " s)";
}

// A loop device over a fresh sparse image of `size`; empty when it cannot be made.
std::string loop_over_fresh_image(std::uint64_t size, std::string* image) {
  *image = sparse_temp_image("check", size);
  return image->empty() ? std::string() : kelvorn::bench::attach_loop(*image, true);
}

void drop_loop(const std::string& device, const std::string& image) {
  kelvorn::bench::detach_loop(device);
  std::filesystem::remove(image);
}

}  // namespace

int main(int argc, char** argv) {
  std::string cli, folder;
  if (!kelvorn::bench::cli_bench_start(argc, argv, &cli, &folder)) return 1;
  const int runs = argc > 2 ? std::atoi(argv[2]) : 3;
  const std::string settings = folder + "/default-plan.ini";  // never written: the default plan

  std::printf("Verification after the hand-back, default plan, sparse 32 GiB image\n");
  for (int i = 1; i <= runs; ++i) {
    const std::string image = sparse_temp_image("verify", 32 * kGiB);
    ChildRun r = run({cli, "format", "--image", image, "--yes", "--settings", settings});
    const double verify = verification_seconds(image, 100);
    std::printf("  run %d: exit %d, format %.3f s, verification %.6f s (%.3f %% of the run)\n", i, r.status,
                r.seconds, verify, 100.0 * verify / r.seconds);
    std::filesystem::remove(image);
  }

  if (::geteuid() != 0) {
    std::printf("Capacity check on loop devices: skipped (needs root)\n");
    std::filesystem::remove_all(folder);
    return 0;
  }
  for (std::uint64_t size : {32 * kGiB, 2048 * kGiB}) {
    std::printf("kelvorn-cli check, loop device over a sparse %llu GiB image\n",
                static_cast<unsigned long long>(size / kGiB));
    for (int i = 1; i <= runs; ++i) {
      std::string image;
      const std::string device = loop_over_fresh_image(size, &image);
      if (device.empty()) {
        std::printf("  skipped (losetup failed)\n");
        drop_loop(device, image);
        break;
      }
      std::printf("  run %d: %s\n", i, check_line(run({cli, "check", "--device", device, "--all"})).c_str());
      drop_loop(device, image);
    }
  }
  std::printf("Default plan on a loop device over a sparse 32 GiB image\n");
  for (int i = 1; i <= runs; ++i) {
    for (const bool checked : {false, true}) {
      std::string image;
      const std::string device = loop_over_fresh_image(32 * kGiB, &image);
      if (device.empty()) break;
      std::vector<std::string> argv = {cli, "format", "--device", device, "--all", "--yes", "--settings", settings};
      if (!checked) argv.push_back("--no-capacity-check");
      ChildRun r = run(argv);
      std::printf("  run %d %-22s exit %d, wall %.3f s\n", i, checked ? "with the check:" : "without the check:",
                  r.status, r.seconds);
      drop_loop(device, image);
    }
  }
  std::printf("kelvorn-cli check on counterfeit FUSE-served disks (claims 64 GiB, holds 7.5 GiB)\n");
  for (auto kind : {kelvorn::CounterfeitKind::Wrap, kelvorn::CounterfeitKind::Drop}) {
    kelvorn::test::FuseDisk disk(64 * kGiB, 7680ull << 20, kind);
    if (!disk.unavailable().empty()) {
      std::printf("  skipped: %s\n", disk.unavailable().c_str());
      break;
    }
    std::printf("  %s: %s\n", kind == kelvorn::CounterfeitKind::Wrap ? "wrapping" : "dropping",
                check_line(run({cli, "check", "--device", disk.device(), "--all"})).c_str());
  }
  std::filesystem::remove_all(folder);
  return 0;
}
