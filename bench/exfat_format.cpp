// SPDX-License-Identifier: GPL-3.0-or-later
// The exFAT writer against the standard tools on the same target: a sparse
// file that holds just the partition, and (as root) a loop device over such a
// file. Empty volumes of 1, 64 and 2047 GiB against mkfs.exfat; a 1 GiB
// folder of 64 files written in the format's one pass against mkfs.exfat
// followed by a copy of the folder through mount.exfat-fuse. Each side is
// timed from opening the target to its bytes on it (kelvorn: the format and
// the disk's flush; the tools: as bench/exfat_tools.h says), the sides run in turn, each first
// in every other round; prints every time, the mean of each side and the
// ratio kelvorn / tools. The temp folder (TMPDIR) holds the files: on tmpfs
// (TMPDIR=/dev/shm) the figures are the programs' own, on a disk they are
// mostly the disk's.
//
//   bench_exfat_format [runs] [images]
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>

#include "base/forwarding_device.h"
#include "bench/bench_support.h"
#include "bench/exfat_tools.h"
#include "disk/partition_view.h"
#include "exfat/format_exfat.h"
#include "os/image_device.h"
#include "os/linux/block_device.h"

namespace kelvorn {
namespace {

using bench::seconds_since;

constexpr std::uint64_t kMiB = 1ull << 20, kGiB = 1ull << 30;
constexpr const char* kLabel = "BENCH";

// Counts what reaches the disk: requests and bytes, a file's copy as one request.
class CountingDisk : public ForwardingDevice {
 public:
  using ForwardingDevice::ForwardingDevice;
  Result<Moved> write(const void* buffer, std::size_t length) override {
    note(length);
    return inner().write(buffer, length);
  }
  bool zero_range(std::uint64_t position, std::uint64_t length) override {
    const bool zeroed = inner().zero_range(position, length);
    if (zeroed) note(length);
    return zeroed;
  }
  Outcome write_from(SourceFile& source, std::uint64_t source_offset, std::uint64_t data, std::uint64_t length,
                     std::uint64_t position) override {
    note(length);
    return inner().write_from(source, source_offset, data, length, position);
  }
  std::size_t requests = 0;
  std::uint64_t bytes = 0;

 private:
  void note(std::uint64_t length) {
    ++requests;
    bytes += length;
  }
};

// What both sides write to: the partition's file, or a loop device over it.
struct Target {
  std::string image, loop;
  const std::string& path() const { return loop.empty() ? image : loop; }
};

Target make_target(std::uint64_t length, bool on_loop) {
  Target t{bench::sparse_temp_image("exfat", length), {}};
  if (on_loop && !t.image.empty()) t.loop = bench::attach_loop(t.image, false);
  return t;
}

void drop_target(const Target& t) {
  bench::detach_loop(t.loop);
  std::filesystem::remove(t.image);
}

std::unique_ptr<DiskDevice> open_disk(const Target& t) {
  if (t.loop.empty()) return ImageDevice::open(t.image, true, 512).value_or(nullptr);
  return BlockDevice::open(t.loop.substr(t.loop.rfind('/') + 1), true).value_or(nullptr);
}

struct Side {
  double seconds = 0;
  std::size_t requests = 0;
  std::uint64_t bytes = 0;
};

// Kelvorn's format of the whole target, with `tree`'s files when not null;
// false on failure, after saying why.
bool kelvorn_side(const Target& t, std::uint64_t length, const SourceTree* tree, Side* side) {
  const auto start = std::chrono::steady_clock::now();
  std::unique_ptr<DiskDevice> opened = open_disk(t);
  if (!opened) return false;
  CountingDisk disk(std::move(opened));
  ExfatGeometry geometry;
  if (exfat_compute_geometry(0, length, 512, &geometry)) return false;
  PartitionView view(disk, 0, length, 512);
  const Outcome failed = exfat_format_partition(view, geometry, kLabel, tree);
  const Outcome flushed = failed ? Outcome{} : disk.flush();
  side->seconds = seconds_since(start);
  side->requests = disk.requests;
  side->bytes = disk.bytes;
  if (failed || flushed) std::printf("    kelvorn failed: %s\n", (failed ? failed : flushed)->message().c_str());
  return !failed && !flushed;
}

// The tools' side: mkfs.exfat, then the folder's copy through FUSE when there is one.
bool tools_side(const Target& t, std::uint64_t length, const std::string& folder, const std::string& work,
                Side* side) {
  const double mkfs = bench::mkfs_exfat_seconds(t.path(), exfat_cluster_bytes(length), kLabel);
  const double copy = folder.empty() || mkfs < 0 ? 0 : bench::fuse_copy_seconds(t.path(), t.loop.empty(), folder, work + "/mnt");
  side->seconds = mkfs + copy;
  if (mkfs < 0 || copy < 0) std::printf("    the tools failed (%s)\n", mkfs < 0 ? "mkfs.exfat" : "the FUSE copy");
  return mkfs >= 0 && copy >= 0;
}

// `runs` rounds of both sides on fresh targets; prints each and the ratio.
void compare(const char* what, std::uint64_t length, bool on_loop, const SourceTree* tree, const std::string& folder,
             const std::string& work, int runs) {
  double kelvorn = 0, tools = 0;
  for (int i = 0; i < runs; ++i) {
    for (int k = 0; k < 2; ++k) {
      const bool ours = (k == 0) == (i % 2 == 0);
      const Target t = make_target(length, on_loop);
      if (t.image.empty() || (on_loop && t.loop.empty())) {
        std::printf("  %s: no target\n", what);
        drop_target(t);
        return;
      }
      Side side;
      const bool done = ours ? kelvorn_side(t, length, tree, &side) : tools_side(t, length, folder, work, &side);
      drop_target(t);
      if (!done) return;
      (ours ? kelvorn : tools) += side.seconds;
      if (ours) {
        std::printf("  %-31s run %d  kelvorn %9.2f ms  %5zu requests %8.1f MiB\n", what, i + 1,
                    side.seconds * 1000, side.requests, side.bytes / double(kMiB));
      } else {
        std::printf("  %-31s run %d  tools   %9.2f ms\n", what, i + 1, side.seconds * 1000);
      }
    }
  }
  std::printf("  %-31s kelvorn %.2f ms, tools %.2f ms, ratio %.2f\n\n", what, kelvorn / runs * 1000,
              tools / runs * 1000, kelvorn / tools);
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

void run_all(bool on_loop, const std::string& folder, const SourceTree& tree, const std::string& work, int runs) {
  const char* where = on_loop ? "loop device" : "image";
  for (std::uint64_t gib : {1ull, 64ull, 2047ull}) {
    const std::string what = std::to_string(gib) + " GiB empty, " + where;
    compare(what.c_str(), gib * kGiB, on_loop, nullptr, "", work, runs);
  }
  const std::string what = std::string("1 GiB folder, 8 GiB ") + where;
  compare(what.c_str(), 8 * kGiB, on_loop, &tree, folder, work, runs);
}

bool run_both(bool loops, int runs) {
  const std::string work = (std::filesystem::temp_directory_path() / "kelvorn-bench-exfat").string();
  std::filesystem::remove_all(work);
  const std::string folder = make_folder(work + "/source");
  SourceTree tree;
  std::string why;
  const bool scanned = scan_source_tree(folder, {}, &tree, &why);
  if (!scanned) std::printf("%s\n", why.c_str());
  if (scanned) run_all(false, folder, tree, work, runs);
  if (scanned && loops) run_all(true, folder, tree, work, runs);
  if (!loops) std::printf("loop devices: skipped (needs root, and no \"images\" argument)\n");
  std::filesystem::remove_all(work);
  return scanned;
}

}  // namespace
}  // namespace kelvorn

// With "images" it leaves the loop devices alone.
int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  const bool loops = geteuid() == 0 && !(argc > 2 && std::string(argv[2]) == "images");
  std::printf("exFAT: kelvorn's writer against mkfs.exfat (+ cp through mount.exfat-fuse for a folder),\n"
              "%d runs each, in %s\n\n",
              runs, std::filesystem::temp_directory_path().c_str());
  return kelvorn::run_both(loops, runs) ? 0 : 1;
}
