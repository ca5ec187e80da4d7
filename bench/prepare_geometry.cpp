// SPDX-License-Identifier: GPL-3.0-or-later
// Figures for the geometry a run computes before it writes: the time prepare
// takes for the default plan (one FAT32 and three ext2 partitions) on disks of
// 4 GiB to 2 TiB, and within it the time of each file system's geometry, which
// the write takes as it is and no longer works out a second time, with the
// bytes an ext2 geometry keeps in the prepared run.
//
// Usage: bench_prepare_geometry
#include <chrono>
#include <cstdio>

#include "bench/bench_support.h"
#include "disk/disk.h"
#include "ext2/ext2_geometry.h"
#include "fat32/fat_geometry.h"
#include "job/prepared_run.h"

namespace kelvorn {
namespace {

constexpr std::uint64_t GiB = 1024ull * 1024 * 1024;

DiskGeometryEx disk_of(std::uint64_t bytes) {
  DiskGeometryEx geometry{};
  geometry.Geometry = {static_cast<std::int64_t>(bytes / (std::uint64_t{kTracksPerCylinder} * kSectorsPerTrack * 512)), RemovableMedia, kTracksPerCylinder,
                       kSectorsPerTrack, 512};
  geometry.DiskSize = static_cast<std::int64_t>(bytes);
  return geometry;
}

// The best of `rounds` timings of `step`, in milliseconds.
template <typename Step>
double best_ms(int rounds, Step step) {
  double best = 1e9;
  for (int r = 0; r < rounds; ++r) {
    const auto start = std::chrono::steady_clock::now();
    step();
    const double ms = bench::seconds_since(start) * 1e3;
    if (ms < best) best = ms;
  }
  return best;
}

void report(std::uint64_t gib) {
  const DiskGeometryEx geometry = disk_of(gib * GiB);
  PartitionPlan plan;
  const RunSizes sizes = equal_sizes(plan, geometry.Geometry);
  Preparation prepared;
  const double prepare_ms = best_ms(5, [&] { prepared = prepare(plan, sizes, geometry, 1); });
  if (!prepared.run) {
    std::printf("%6llu GiB: refused: %s\n", static_cast<unsigned long long>(gib), prepared.refusal->message().c_str());
    return;
  }
  const PreparedRun& run = *prepared.run;
  const std::uint64_t fat_bytes = run.partitions[0].sector_count * 512, ext2_bytes = run.partitions[1].sector_count * 512;
  FatGeometry fat;
  Ext2Geometry ext2;
  const double fat_ms = best_ms(5, [&] { (void)fat_compute_geometry(fat_bytes, geometry.Geometry, &fat); });
  const double ext2_ms = best_ms(5, [&] { (void)ext2_compute_geometry(ext2_bytes, geometry, &ext2); });
  const std::size_t kept = sizeof ext2 + ext2.groups.size() * sizeof(Ext2GroupDesc);
  std::printf("%6llu GiB  %9.2f ms  %9.3f ms  %9.2f ms  %7zu  %9zu\n", static_cast<unsigned long long>(gib),
              prepare_ms, fat_ms, ext2_ms, ext2.groups.size(), kept);
}

}  // namespace
}  // namespace kelvorn

int main() {
  std::printf("disk        prepare     FAT32 geometry  ext2 geometry  groups  bytes kept (per ext2 partition)\n");
  for (std::uint64_t gib : {4, 32, 128, 512, 2047}) kelvorn::report(gib);
  return 0;
}
