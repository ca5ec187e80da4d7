// SPDX-License-Identifier: GPL-3.0-or-later
// Giving a test disk the partition table a Format run would write, so that a
// formatter test starts where the format job leaves the disk.
#pragma once

#include <string>

#include "table/disk_geometry.h"
#include "table/partition_layout.h"
#include "disk/plan.h"
#include "base/disk_device.h"

namespace kelvorn::test {

// The layout of `plan` (its count and types) with every slot the equal split
// of the disk's cylinders: the table a Format run writes when no sizes are
// asked for. False, with the reason, when the disk cannot hold the plan.
bool equal_layout(const PartitionPlan& plan, const DiskGeometry& geometry, PartitionLayout* layout,
                  std::string* reason);

// Writes the table of `plan` (its count and types, every slot the equal split
// of the disk's cylinders) onto `device` through the disk layer, and returns
// the layout. False when the disk cannot hold the plan or a request failed.
bool partition_device(DiskDevice& device, const PartitionPlan& plan, PartitionLayout* layout);

}  // namespace kelvorn::test
