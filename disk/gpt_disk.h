// SPDX-License-Identifier: GPL-3.0-or-later
// The GUID partition table of a Format run: its layout from the partitions'
// sizes, and writing it on the run's disk through the GPT writer (table/).
#pragma once

#include <cstdint>
#include <string>

#include "disk/disk.h"
#include "disk/plan.h"
#include "base/uuid.h"

namespace kelvorn {

// A disk whose sectors an MBR cannot all address (more than 2^32) gets a GPT.
bool needs_gpt(const DiskGeometryEx& geometry);

// The GPT layout of `count` partitions of `bytes[k]` (whole MiB): kind Gpt, one
// entry per partition in plan order, each with its slot's MBR type code (which
// says the partition's type GUID). The refusal when they do not fit.
Outcome build_gpt_layout(std::int32_t count, const std::uint8_t mbr_types[kMaxPartitions],
                         const std::uint64_t bytes[kMaxPartitions], const DiskGeometryEx& geometry,
                         PartitionLayout* layout);

// The GPT on the disk read back as a layout (kind Gpt): entry k from GPT entry
// k, up to the last used one (at most kLayoutEntries), its MBR type code 0x83
// for Linux filesystem data and 0x0B for any other type. False, the layout
// untouched, when no valid GPT is there; fails when a read fails.
Result<bool> read_gpt_layout(PhysicalDisk& disk, std::uint32_t sector_size, PartitionLayout* layout);

// Writes `layout` (kind Gpt) as the disk's partition table, entry k named
// `names[k]`, with GUIDs from `uuids` for the disk's identity: through the
// disk's own table writer (a fresh GPT disk, a refresh, the layout), or as
// sectors once every volume of the disk is let go of; then the system re-reads
// the disk. The failure names the step ("can't create disk", "can't write
// partition table", "can't update disk properties") and the system's reason.
Outcome disk_write_gpt(PhysicalDisk& disk, const PartitionLayout& layout, const std::string names[kMaxPartitions],
                       const UuidSource& uuids);

}  // namespace kelvorn
