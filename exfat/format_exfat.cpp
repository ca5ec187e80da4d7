// SPDX-License-Identifier: GPL-3.0-or-later
#include "exfat/format_exfat.h"

#include "exfat/exfat_boot.h"
#include "exfat/exfat_writer.h"

namespace kelvorn {

namespace {

// The OEM parameters of an exFAT volume that started where this one starts;
// empty when there was none or its boot region cannot be read.
std::vector<std::uint8_t> old_oem_parameters(PartitionView& view, const ExfatGeometry& geometry) {
  std::vector<std::uint8_t> region(kExfatBootRegionSectors * geometry.bytes_per_sector());
  if (!ok(view.seek(0)) || !ok(view.read(region.data(), region.size()))) return {};
  return exfat_kept_oem_parameters(region, geometry.bytes_per_sector());
}

}  // namespace

Outcome exfat_format_partition(PartitionView& view, const ExfatGeometry& geometry, const std::string& label,
                               const SourceTree* tree, const ProgressFn& progress) {
  if (geometry.length != view.length() || geometry.partition_offset != view.offset() ||
      geometry.bytes_per_sector() != view.sector_size() || geometry.cluster_count == 0) {
    return Failure(kExfatNoLayout);
  }
  const ClockReading now = view.seams().clock.read();
  const std::uint32_t serial = exfat_volume_serial(now, view.offset() / view.sector_size());
  ExfatVolume volume;
  bool fits = true;
  if (!exfat_build_volume(geometry, tree, label, serial, old_oem_parameters(view, geometry), &volume, &fits)) {
    return Failure(fits ? kExfatNoLayout : "Files don't fit");
  }
  return exfat_write_volume(volume, view, progress);
}

}  // namespace kelvorn
