// SPDX-License-Identifier: GPL-3.0-or-later
// Every refusal that the plan and the disk decide, made before the first write
// to the disk, so that a refused run leaves the disk as it found it.
#pragma once

#include <cstdint>

#include "table/disk_geometry.h"
#include "table/partition_layout.h"
#include "disk/plan.h"
#include "job/prepared_run.h"
#include "base/failure.h"

namespace kelvorn {

// On the run's partitions, laid out once the sizes fit the disk
// (check_layout_fits), in this order: computes each planned partition's
// file-system geometry into the run (the FAT32 sector count and layout, the
// ext2 geometry and table placement), else the formatter's refusal with the
// partition and what does not fit as its reason ("Format Error 2", reason
// "Partition 1 FAT32 (DATA): no FAT32 layout fits 20480 bytes"); every label
// is one its file system takes; and every FAT32 partition gets enough clusters
// to be read as FAT32 everywhere ("Size must be at least 32 MB!", about that
// partition).
Outcome check_before_write(const PartitionPlan& plan, PreparedRun& run);

}  // namespace kelvorn
