#include "tests/support/partitioned_disk.h"

#include <string>

#include "job/disk.h"
#include "job/partition_table.h"
#include "job/primary_table.h"
#include "platform/fault_device.h"

namespace kelvorn::test {

bool partition_device(DiskDevice& device, const PartitionPlan& plan, DriveLayoutInformationEx* layout) {
  FaultScript script;  // no faults: only a handle that does not own the device
  PhysicalDisk disk{std::make_unique<FaultDevice>(device, script), {}};
  DiskGeometryEx geometry;
  if (!disk_get_geometry(disk, &geometry)) return false;
  std::uint8_t types[kMaxPartitions];
  std::int32_t cylinders[kMaxPartitions] = {};
  slot_mbr_types(plan, types);
  for (int k = 0; k < plan.count && k < kMaxPartitions; ++k) {
    cylinders[k] = equal_split(geometry.Geometry.Cylinders, plan.count);
  }
  std::string reason;
  if (!check_layout_fits(plan.count, cylinders, geometry.Geometry, &reason)) return false;
  build_layout(plan.count, types, cylinders, geometry.Geometry, layout);
  return write_device_layout(device, *layout) && disk_update_properties(disk);
}

}  // namespace kelvorn::test
