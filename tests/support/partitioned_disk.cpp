// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/partitioned_disk.h"

#include <string>

#include "disk/disk.h"
#include "disk/partition_table.h"
#include "registry/file_systems.h"
#include "tests/support/primary_table.h"
#include "tests/support/fault_device.h"

namespace kelvorn::test {

// Turns a plan into a layout of equal cylinder slots and puts it on a device. partition_device()
// reads the geometry through the disk layer, passes it to equal_layout(), writes the result and
// then updates the disk's properties. Each step runs only if the one before it succeeded.
bool equal_layout(const PartitionPlan& plan, const DiskGeometry& geometry, PartitionLayout* layout,
                  std::string* reason) {
  std::uint8_t types[kMaxPartitions];
  std::int32_t cylinders[kMaxPartitions] = {};
  slot_mbr_types(plan, types);
  for (int k = 0; k < plan.count && k < kMaxPartitions; ++k) {
    cylinders[k] = equal_split(geometry.Cylinders, plan.count);
  }
  // A refusal returns before build_layout(), so the caller's layout stays as it was and only
  // reason is set.
  if (const Outcome refusal = check_layout_fits(plan.count, cylinders, geometry)) {
    *reason = refusal->message();
    return false;
  }
  build_layout(plan.count, types, cylinders, geometry, layout);
  return true;
}

bool partition_device(DiskDevice& device, const PartitionPlan& plan, PartitionLayout* layout) {
  // Declared before disk, so it is destroyed after the FaultDevice that was given it.
  FaultScript script;  // no faults: only a handle that does not own the device
  PhysicalDisk disk{std::make_unique<FaultDevice>(device, script), {}};
  const Result<DiskGeometryEx> geometry = disk_get_geometry(disk);
  std::string reason;
  return geometry && equal_layout(plan, geometry->Geometry, layout, &reason) && write_device_layout(device, *layout) &&
         ok(disk_update_properties(disk));
}

}  // namespace kelvorn::test
