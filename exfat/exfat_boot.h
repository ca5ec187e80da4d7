// SPDX-License-Identifier: GPL-3.0-or-later
// The boot region of an exFAT volume: the boot sector, eight extended boot
// sectors, the OEM parameters, a reserved sector and the boot checksum, twelve
// sectors written twice (main and backup); and the serial number it carries.
#pragma once

#include <cstdint>
#include <vector>

#include "exfat/exfat_geometry.h"
#include "base/clock.h"

namespace kelvorn {

constexpr std::uint32_t kExfatBootRegionSectors = 12;
constexpr std::uint32_t kExfatOemSector = 9;
constexpr std::uint32_t kExfatChecksumSector = 11;

// The serial number of a volume formatted at `now` in the partition that
// starts at disk sector `start_sector`: the time in 1/65536 seconds (32 bits)
// plus the start sector, so that the partitions of one disk differ and a
// fixed clock gives the same number run to run.
std::uint32_t exfat_volume_serial(const ClockReading& now, std::uint64_t start_sector);

// The twelve sectors of the boot region of `geometry`, with the root
// directory's first cluster, the serial number
// and PercentInUse, and `oem` as the OEM parameters sector when it is one
// sector long (zeros otherwise). VolumeFlags 0: the volume is clean.
std::vector<std::uint8_t> exfat_boot_region(const ExfatGeometry& geometry, std::uint32_t root_cluster, std::uint32_t serial,
                                            std::uint8_t percent_in_use, const std::vector<std::uint8_t>& oem);

// The OEM parameters sector of the boot region `region` (twelve sectors read
// where the new volume starts) when it is the main boot region of an exFAT
// volume with the same sector size, its checksum correct, that holds a record
// with a GUID; empty otherwise. A new format keeps those parameters.
std::vector<std::uint8_t> exfat_kept_oem_parameters(const std::vector<std::uint8_t>& region,
                                                    std::uint32_t bytes_per_sector);

}  // namespace kelvorn
