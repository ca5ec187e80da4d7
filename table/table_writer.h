// SPDX-License-Identifier: GPL-3.0-or-later
// What writes a disk's partition table. A disk that takes its table through
// requests of the system's own (a Windows physical disk) has a writer of its
// own; every other disk has its table written as sectors (disk/mbr_writer.cpp).
#pragma once

#include <cstdint>

#include <vector>

#include "table/gpt_writer.h"
#include "table/partition_layout.h"

namespace kelvorn {

class TableWriter {
 public:
  virtual ~TableWriter() = default;
  // A fresh MBR table with this signature and no partitions.
  virtual bool create_disk(std::uint32_t signature) = 0;
  // The layout as the disk's table, with this signature. False, with nothing
  // written, when the layout is not one an MBR table can hold.
  virtual bool set_layout(const PartitionLayout& layout, std::uint32_t signature) = 0;
  // A fresh GPT disk with this GUID and no partitions; false where the disk
  // takes MBR tables only (the default).
  virtual bool create_gpt_disk(const Guid& disk_guid) {
    (void)disk_guid;
    return false;
  }
  // The partitions as the disk's GPT (laid out on `geometry`).
  virtual bool set_gpt_layout(const GptGeometry& geometry, const Guid& disk_guid,
                              const std::vector<GptPartition>& partitions) {
    (void)geometry, (void)disk_guid, (void)partitions;
    return false;
  }
};

}  // namespace kelvorn
