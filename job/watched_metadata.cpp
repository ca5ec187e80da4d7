// SPDX-License-Identifier: GPL-3.0-or-later
#include "job/watched_metadata.h"

#include <algorithm>

#include "registry/file_systems.h"

namespace kelvorn {

// Adds samples of the partitions' file-system metadata to the watched ranges, turning offsets
// within a partition into offsets on the disk; it has to run before the writes it is to catch.
void watch_file_systems(WrittenSectors& sectors, const PreparedRun& run) {
  for (int slot = 0; slot < run.count; ++slot) {
    const PreparedPartition& partition = run.partitions[slot];
    if (!partition.geometry) continue;
    const PartitionWindow window = run.window(partition);
    for (const PartitionBytes& bytes : file_system(partition.filesystem).metadata_sample(*partition.geometry)) {
      // As far as it lies inside the partition.
      if (bytes.at >= window.length) continue;
      // A sample at 900 of 200 bytes in a window of 1000 is cut to 100; the check above keeps the
      // subtraction from wrapping.
      sectors.watch(window.offset + bytes.at, std::min(bytes.length, window.length - bytes.at));
    }
  }
}

}  // namespace kelvorn
