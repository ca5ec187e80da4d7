// SPDX-License-Identifier: GPL-3.0-or-later
// The exFAT writer's figures: empty volumes of 1, 64 and 2047 GiB on a sparse
// image (and, as root, on a loop device over it), with the time, the peak
// memory, the requests and the bytes sent; then a 1 GiB folder of 64 files
// written with the format in one pass, against an empty format followed by a
// copy of the same folder through mount.exfat-fuse.
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>

#include "bench/bench_support.h"
#include "disk/partition_view.h"
#include "exfat/format_exfat.h"
#include "os/linux/block_device.h"
#include "os/image_device.h"
#include "tests/support/fault_device.h"

namespace kelvorn {
namespace {

using bench::seconds_since;

constexpr std::uint64_t kMiB = 1ull << 20, kGiB = 1ull << 30;
constexpr std::uint64_t kOffset = kMiB;

double peak_mib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024.0;
}

// The disk behind an image: the image itself, or a loop device over it.
std::unique_ptr<DiskDevice> open_disk(const std::string& image, const std::string& loop) {
  if (loop.empty()) return ImageDevice::open(image, true, 512).value_or(nullptr);
  return BlockDevice::open(loop.substr(loop.rfind('/') + 1), true).value_or(nullptr);
}

// One format of `length` bytes at 1 MiB of `image`; prints its figures, false on failure.
bool format(const std::string& image, const std::string& loop, std::uint64_t length, const SourceTree* tree,
            const char* what, double* seconds) {
  auto disk = open_disk(image, loop);
  if (!disk) return false;
  FaultScript recorder;
  FaultDevice device(*disk, recorder);
  ExfatGeometry geometry;
  if (exfat_compute_geometry(kOffset, length, 512, &geometry)) return false;
  PartitionView view(device, kOffset, length, 512);
  const auto start = std::chrono::steady_clock::now();
  const Outcome failed = exfat_format_partition(view, geometry, "BENCH", tree);
  const bool flushed = ok(device.flush());
  *seconds = seconds_since(start);
  std::uint64_t sent = 0;
  for (const DeviceRecord& r : recorder.writes()) sent += r.length;
  std::printf("  %-34s %s %8.2f s  peak %6.1f MiB  %5zu requests  %9.1f MiB written or zeroed\n", what,
              failed || !flushed ? "FAILED" : "ok    ", *seconds, peak_mib(), recorder.writes().size(),
              sent / double(kMiB));
  if (failed) std::printf("    %s\n", failed->message().c_str());
  return !failed && flushed;
}

void empty_volumes(bool on_loop) {
  for (std::uint64_t gib : {1ull, 64ull, 2047ull}) {
    const std::string image = bench::sparse_temp_image("exfat", kOffset + gib * kGiB + kOffset);
    const std::string loop = on_loop ? bench::attach_loop(image, false) : std::string();
    char what[64];
    std::snprintf(what, sizeof what, "%4llu GiB empty, %s", static_cast<unsigned long long>(gib),
                  on_loop ? "loop device" : "image");
    double seconds = 0;
    if (!on_loop || !loop.empty()) format(image, loop, gib * kGiB, nullptr, what, &seconds);
    bench::detach_loop(loop);
    std::filesystem::remove(image);
  }
}

// 64 files of 16 MiB of random bytes.
std::string make_folder(const std::string& root) {
  std::filesystem::create_directories(root);
  std::mt19937_64 random(7);
  std::string bytes(16 * kMiB, '\0');
  for (int i = 0; i < 64; ++i) {
    for (std::size_t at = 0; at + 8 <= bytes.size(); at += 8) {
      const std::uint64_t value = random();
      std::memcpy(bytes.data() + at, &value, 8);
    }
    std::ofstream(root + "/file" + std::to_string(i) + ".bin", std::ios::binary).write(bytes.data(), bytes.size());
  }
  return root;
}

void folder_versus_copy(const std::string& work) {
  const std::string source = make_folder(work + "/source");
  SourceTree tree;
  std::string why;
  if (!scan_source_tree(source, {}, &tree, &why)) {
    std::printf("  %s\n", why.c_str());
    return;
  }
  const std::uint64_t length = 8 * kGiB;
  const std::string image = bench::sparse_temp_image("exfat-tree", kOffset + length + kOffset);
  const std::string loop = bench::attach_loop(image, false);
  if (loop.empty()) {
    std::printf("  no loop device\n");
    std::filesystem::remove(image);
    return;
  }
  bench::run({"sync"});
  double one_pass = 0, empty = 0;
  format(image, loop, length, &tree, "1 GiB folder in the format's pass", &one_pass);
  format(image, loop, length, nullptr, "empty format, then ...", &empty);
  // The partition alone as a block device of its own, for the FUSE driver.
  const std::string part = bench::run({"losetup", "--find", "--show", "--offset", std::to_string(kOffset),
                                       "--sizelimit", std::to_string(length), image})
                               .output;
  const std::string part_device = part.substr(0, part.find('\n'));
  const std::string mount_point = work + "/mnt";
  std::filesystem::create_directories(mount_point);
  const auto start = std::chrono::steady_clock::now();
  // The FUSE driver stays behind as a daemon holding what it inherited: no
  // pipe to read to its end, so through the shell with its output dropped.
  const std::string mount = "mount.exfat-fuse " + part_device + " " + mount_point + " >/dev/null 2>&1";
  const bool mounted = std::system(mount.c_str()) == 0;
  const bool copied = mounted && bench::run({"cp", "-r", source + "/.", mount_point}).status == 0;
  if (mounted) bench::run({"umount", mount_point});
  bench::run({"sync"});
  const double copy = seconds_since(start);
  std::printf("  %-34s %s %8.2f s\n", "... copy through mount.exfat-fuse", copied ? "ok    " : "FAILED", copy);
  std::printf("  one pass / (empty format + FUSE copy) = %.2f\n", one_pass / (empty + copy));
  bench::detach_loop(part_device);
  bench::detach_loop(loop);
  std::filesystem::remove(image);
}

}  // namespace
}  // namespace kelvorn

// With "images" as its argument it leaves the loop devices alone.
int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  const bool root = geteuid() == 0 && !(argc > 1 && std::string(argv[1]) == "images");
  std::printf("exFAT format, partitions at 1 MiB of a sparse image (512-byte sectors)\n");
  kelvorn::empty_volumes(false);
  if (!root) {
    std::printf("loop devices: skipped (needs root, and no \"images\" argument)\n");
    return 0;
  }
  kelvorn::empty_volumes(true);
  const std::string work = (std::filesystem::temp_directory_path() / "kelvorn-bench-exfat-folder").string();
  std::filesystem::remove_all(work);
  kelvorn::folder_versus_copy(work);
  std::filesystem::remove_all(work);
  return 0;
}
