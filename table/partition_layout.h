// SPDX-License-Identifier: GPL-3.0-or-later
// A partition table as the format job lays it out, in no system's shape: per
// entry where it starts and how long it is, its MBR type code, its boot flag
// and its partition number (and in a GPT its type GUID and name). Each table writer turns it into what its disk
// takes (sectors of an MBR and its EBR chain, or the system's layout request).
//
// The entries come as the layout builder makes them: entries 0 to 3 are the
// primary entries; with five or more partitions entry 3 is the extended
// partition and the entries come four per extended boot record after it, the
// logical partition at 4k and the link to the next EBR at 4k + 1.
#pragma once

#include <cstdint>
#include <string>

#include "table/guid.h"

namespace kelvorn {

// The disk signature of a layout the format job builds (a run may write another).
constexpr std::uint32_t disk_signature = 0xA4B57300;

// The partitions a layout holds at most.
constexpr int kMaxLayoutPartitions = 8;
// The kind of partition table: the MBR with its EBR chain, or the GUID
// partition table (GPT), whose layout has one entry per partition, in plan order.
enum class TableKind { Mbr, Gpt };

// Four primary entries and four per EBR, for up to eight partitions.
constexpr int kLayoutEntries = 24;

struct LayoutEntry {
  std::uint64_t offset = 0;   // first byte, from the start of the disk
  std::uint64_t length = 0;   // in bytes
  std::uint8_t mbr_type = 0;  // 0 for an unused entry; 0x05 for the extended partition and the links
  bool boot = false;          // the boot flag (never set by the format job)
  std::uint32_t number = 0;   // the partition number: entry index + 1
  Guid type_guid{};           // a GPT's partition type
  std::string name;           // a GPT's partition name (UTF-8)

  bool used() const { return mbr_type != 0; }
  bool operator==(const LayoutEntry&) const = default;
};

struct PartitionLayout {
  TableKind kind = TableKind::Mbr;
  bool has_table = false;              // false for a disk read back without an MBR
  std::uint32_t signature = 0;         // as read back; a writer is given the one to write
  std::uint32_t entry_count = 0;       // MBR: 4, or 4 x partitions - 8 with five or more; GPT: the partitions
  std::uint32_t sector_size = 512;     // the disk's logical sector size
  std::uint32_t sectors_per_track = 0;  // the track that the first and every logical partition skip
  std::uint64_t disk_sectors = 0;      // GPT: the disk's sectors (its backup lies at their end)
  LayoutEntry entries[kLayoutEntries];

  bool operator==(const PartitionLayout&) const = default;
};

}  // namespace kelvorn
