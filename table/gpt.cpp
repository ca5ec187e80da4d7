// SPDX-License-Identifier: GPL-3.0-or-later
#include "table/gpt.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "table/mbr.h"

namespace kelvorn {

// Reads a disk's primary GUID partition table and computes the checksums that prove it. read_gpt
// takes the header from sector 1, accepts it only if its fields and CRC hold, then reads the entry
// array it points to and checks that against the CRC in the header. A table that does not hold is
// a normal result with `found` false; a failed read is a failure.
std::uint32_t gpt_crc32(const void* data, std::size_t length) {
  uLong crc = crc32(0L, Z_NULL, 0);
  const auto* bytes = static_cast<const Bytef*>(data);
  while (length > 0) {  // zlib takes lengths of 32 bits
    const auto part = static_cast<uInt>(std::min<std::size_t>(length, 1u << 30));
    crc = crc32(crc, bytes, part);
    bytes += part, length -= part;
  }
  return static_cast<std::uint32_t>(crc);
}

// Works on a copy because the stored CRC field must count as zero while the caller's header keeps
// its value.
std::uint32_t gpt_header_crc(const GptHeader& header) {
  GptHeader copy = header;
  copy.HeaderCRC32 = 0;
  return gpt_crc32(&copy, sizeof copy);
}

const char* gpt_type_name(const Guid& type) {
  if (type == kGptTypeBasicData) return "Microsoft basic data";
  if (type == kGptTypeLinuxData) return "Linux filesystem data";
  return "GPT partition";
}

Result<GptTable> read_gpt(DiskDevice& device, std::uint32_t sector_size) {
  GptTable found;
  GptTable* table = &found;
  if (sector_size < 512) return Failure("The disk reports no usable geometry.");
  std::vector<std::uint8_t> sector(sector_size);
  KELVORN_TRY(read_sector(device, 1, sector_size, sector.data()));
  GptHeader& header = table->header;
  std::memcpy(&header, sector.data(), sizeof header);
  if (header.Signature != kGptSignature || header.HeaderSize != sizeof(GptHeader) ||
      header.HeaderCRC32 != gpt_header_crc(header) || header.SizeOfPartitionEntry != kGptEntrySize ||
      header.NumberOfPartitionEntries != kGptEntries) {
    // The header read so far stays in the result, so callers must look at `found` before using it.
    return found;
  }
  std::vector<std::uint8_t> array(gpt_array_sectors(sector_size) * sector_size);
  KELVORN_TRY(device.seek(header.PartitionEntryLBA * sector_size));
  const Result<Moved> moved = device.read(array.data(), array.size());
  KELVORN_TRY(moved);
  if (moved->bytes != array.size()) return system_failure(moved->stopped);
  if (gpt_crc32(array.data(), kGptArrayBytes) != header.PartitionEntryArrayCRC32) return found;
  table->found = true;
  for (std::uint32_t k = 0; k < kGptEntries; ++k) {
    GptEntry entry;
    std::memcpy(&entry, array.data() + k * kGptEntrySize, sizeof entry);
    // The index is kept with the entry because used entries may have gaps between them.
    if (!entry.PartitionTypeGUID.is_zero()) table->used.emplace_back(k, entry);
  }
  return found;
}

}  // namespace kelvorn
