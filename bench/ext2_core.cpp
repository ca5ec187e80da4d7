// SPDX-License-Identifier: GPL-3.0-or-later
// Figures for the ext2 writer's core: geometry and bitmap memory for large
// partitions, transfer rates of block writes (no read) and inode writes (read,
// patch, write) on memory disks of both sector sizes, and the worst-case
// free-block scan of a large, almost full bitmap.
//
// Usage: bench_ext2_core
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "bench/bench_support.h"
#include "ext2/ext2_fs.h"
#include "ext2/inode.h"
#include "ext2/superblock.h"
#include "tests/support/memory_device.h"

namespace kelvorn {
namespace {

constexpr std::uint64_t MiB = 1024 * 1024, GiB = 1024 * MiB;

using Clock = std::chrono::steady_clock;
using bench::seconds_since;

struct Context {
  Ext2SuperBlock image{};
  Ext2Fs fs;
  explicit Context(std::uint64_t bytes) {
    fs.super = &image;
    fs.partition_length = bytes;
    preset_superblock(fs);
  }
};

void geometry() {
  std::printf("geometry          groups  desc-blocks  inodes       bitmap-bytes  time\n");
  for (std::uint64_t gib : {1, 32, 256, 2048}) {
    Context c(gib * GiB);
    const auto start = Clock::now();
    const bool ok = init_superblock(c.fs);
    const double t = seconds_since(start);
    if (!ok) {
      std::printf("%5llu GiB: init_superblock failed\n", static_cast<unsigned long long>(gib));
      continue;
    }
    const std::uint64_t bitmap = bitmap_bytes(*c.fs.block_map) + bitmap_bytes(*c.fs.inode_map);
    std::printf("%5llu GiB      %7u  %11u  %11u  %12llu  %.2f ms\n", static_cast<unsigned long long>(gib),
                c.fs.group_desc_count, c.fs.desc_blocks, c.image.s_inodes_count.get(),
                static_cast<unsigned long long>(bitmap), t * 1e3);
  }
}

void transfers(std::uint32_t sector) {
  constexpr std::uint64_t kSpan = 256 * MiB;
  MemoryDevice disk(kSpan + MiB, sector);
  Context c(kSpan);
  c.fs.geometry.Geometry.BytesPerSector = sector;
  ext2_attach(c.fs, disk, MiB);
  std::vector<std::uint8_t> buffer(32768, 0x5A);
  // One pass first, so the memory disk's chunks exist and every pass below measures the transfer itself.
  for (std::uint64_t at = 0; at < kSpan; at += 32768) ext2_write(c.fs, at, 32768, buffer.data());

  auto start = Clock::now();
  for (std::uint64_t at = 0; at < kSpan; at += 32768) ext2_write(c.fs, at, 32768, buffer.data());
  const double runs = seconds_since(start);

  start = Clock::now();
  for (std::uint64_t at = 0; at < kSpan; at += 4096) ext2_write(c.fs, at, 4096, buffer.data());
  const double blocks = seconds_since(start);

  constexpr int kInodes = 200000;
  start = Clock::now();
  for (int i = 0; i < kInodes; ++i) ext2_write(c.fs, 8192 + std::uint64_t(i) * 128, 128, buffer.data());
  const double inodes = seconds_since(start);

  std::printf("sector %4u: 32 KiB runs %7.0f MiB/s, 4 KiB blocks %7.0f MiB/s, 128-byte inodes %8.0f /s\n", sector,
              kSpan / MiB / runs, kSpan / MiB / blocks, kInodes / inodes);
}

void worst_scan() {
  Context c(256 * GiB);
  if (!init_superblock(c.fs)) return;
  Ext2Bitmap& map = *c.fs.block_map;
  std::memset(map.bits.get(), 0xFF, bitmap_bytes(map));
  const std::uint32_t last = c.image.s_blocks_count - 1;
  bitmap_unmark(map, last);
  std::uint32_t found = 0;
  auto start = Clock::now();
  find_free_block(c.fs, 0, &found);
  const double single = seconds_since(start);
  start = Clock::now();
  bitmap_unmark(map, last - 1);
  find_free_block_run(c.fs, 0, 0, 2, nullptr, &found);
  const double run = seconds_since(start);
  std::printf("256 GiB bitmap, only the last blocks free: find_free_block %.1f ms, find_free_block_run %.1f ms\n",
              single * 1e3, run * 1e3);
}

}  // namespace
}  // namespace kelvorn

int main() {
  kelvorn::geometry();
  kelvorn::transfers(512);
  kelvorn::transfers(4096);
  kelvorn::worst_scan();
  return 0;
}
