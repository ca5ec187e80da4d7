// SPDX-License-Identifier: GPL-3.0-or-later
// What writes a disk's partition table. A disk that takes its table through
// requests of the system's own (a Windows physical disk) has a writer of its
// own; every other disk has its table written as sectors (disk/mbr_writer.cpp).
#pragma once

#include <cstdint>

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
};

}  // namespace kelvorn
