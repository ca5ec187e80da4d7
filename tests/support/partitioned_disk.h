// Giving a test disk the partition table a Format run would write, so that a
// formatter test starts where the format job leaves the disk.
#pragma once

#include "job/disk_layout_types.h"
#include "job/plan.h"
#include "platform/disk_device.h"

namespace kelvorn::test {

// Writes the table of `plan` (its count and types, every slot the equal split
// of the disk's cylinders) onto `device` through the disk layer, and returns
// the layout. False when the disk cannot hold the plan or a request failed.
bool partition_device(DiskDevice& device, const PartitionPlan& plan, DriveLayoutInformationEx* layout);

}  // namespace kelvorn::test
