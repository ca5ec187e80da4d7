// SPDX-License-Identifier: GPL-3.0-or-later
// What the table writers produced for plans of 1 to 8 partitions (types
// alternating FAT32 and ext2, every slot the equal split), recorded when the
// format job still built the system's drive layout record itself and wrote
// the MBR sectors from it. The writers must keep producing the same bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "tests/support/partitioned_disk.h"

namespace kelvorn::test {

// The disks they were recorded on: 243 cylinders of 255 x 63 sectors of 512
// bytes, or 40 cylinders of 4096-byte sectors.
constexpr std::int64_t recorded_cylinders(std::uint32_t sector_size) { return sector_size == 512 ? 243 : 40; }

// IOCTL_DISK_SET_DRIVE_LAYOUT_EX's input with signature 0xA4B57300: its length
// and the FNV-1a checksum of its bytes.
struct RecordedRequest {
  std::uint32_t sector_size;
  int count;
  std::size_t length;
  std::uint64_t checksum;
};
constexpr RecordedRequest kRecordedRequests[] = {
    {512, 1, 624, 0x99528d2545ebe4c0ull},   {512, 4, 624, 0x246f8ce4647135f0ull},
    {512, 5, 1776, 0x1181f91e54a8a86eull},  {512, 8, 3504, 0xca4fa35ab8abacc1ull},
    {4096, 1, 624, 0xb02cf095be5a3113ull},  {4096, 4, 624, 0xc434011416209b19ull},
    {4096, 5, 1776, 0x2af1fba805ecce0full}, {4096, 8, 3504, 0xc7e8215f693a61b5ull},
};

// The plan of `count` partitions the tables were recorded for.
inline PartitionPlan recorded_plan(int count) {
  PartitionPlan plan;
  plan.count = count;
  for (int k = 0; k < kMaxPartitions; ++k) plan.types[k] = static_cast<PartitionType>(k % 2);
  return plan;
}

// The layout a request was recorded for; false, with the reason, when it cannot be laid out.
inline bool recorded_layout(const RecordedRequest& request, PartitionLayout* layout, std::string* reason) {
  const DiskGeometry geometry{recorded_cylinders(request.sector_size), RemovableMedia, 255, 63, request.sector_size};
  return equal_layout(recorded_plan(request.count), geometry, layout, reason);
}

}  // namespace kelvorn::test
