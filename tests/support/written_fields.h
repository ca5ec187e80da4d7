// SPDX-License-Identifier: GPL-3.0-or-later
// The fields of the records a format writes, as "name=value" lines (numbers in
// decimal, signatures and flags in hex, names quoted, ids as hex strings), so
// that a golden comparison as text says which fields changed rather than that
// a checksum did.
#pragma once

#include <string>

#include "ext2/ext2_records.h"
#include "fat32/fat_records.h"
#include "table/mbr.h"

namespace kelvorn::test {

// The disk signature and the four entries, one line each
// ("partition[1]: boot_indicator=0x0 ... start_lba=2048 sector_count=...").
std::string mbr_fields(const MasterBootRecord& mbr);

// The boot sector's BPB and extended fields (not the boot code).
std::string fat32_boot_fields(const FatBootSector& boot);
std::string fat32_fsinfo_fields(const FatFsInfo& info);

// Every superblock field up to s_first_meta_bg; the hash seed and UUIDs as hex.
std::string ext2_superblock_fields(const Ext2SuperBlock& super);
std::string ext2_group_fields(const Ext2GroupDesc& group);

}  // namespace kelvorn::test
