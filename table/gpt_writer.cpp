// SPDX-License-Identifier: GPL-3.0-or-later
#include "table/gpt_writer.h"

#include <algorithm>
#include <cstring>

#include "table/mbr.h"
#include "base/utf8_text.h"

namespace kelvorn {

namespace {

// Builds the bytes of a GPT in memory, ready to be written. build_gpt makes the entry array once,
// takes its CRC, and sets the same array and CRC into two images: the primary, with the protective
// MBR and header before the array, and the backup, with the header after it. The two headers
// differ only in their own place, the other's place, the array's place and so their CRC.
constexpr std::uint64_t kLastChsSector = 1024ull * 255 * 63;  // the first sector CHS cannot address

std::vector<std::uint8_t> entry_array(const GptGeometry& geometry, const std::vector<GptPartition>& partitions) {
  std::vector<std::uint8_t> array(geometry.array_sectors * geometry.sector_size, 0);
  const std::size_t count = std::min<std::size_t>(partitions.size(), kGptEntries);
  for (std::size_t k = 0; k < count; ++k) {
    const GptPartition& partition = partitions[k];
    GptEntry entry{};
    entry.PartitionTypeGUID = partition.type;
    entry.UniquePartitionGUID = partition.unique;
    entry.StartingLBA = partition.span.first_lba;
    entry.EndingLBA = partition.span.last_lba;
    put_partition_name(partition.name, entry.PartitionName);
    std::memcpy(array.data() + k * kGptEntrySize, &entry, sizeof entry);
  }
  return array;
}

GptHeader header_at(const GptGeometry& geometry, const Guid& disk_guid, std::uint32_t array_crc, bool backup) {
  const std::uint64_t last = geometry.disk_sectors - 1;
  GptHeader header{};
  header.Signature = kGptSignature;
  header.Revision = kGptRevision;
  header.HeaderSize = sizeof(GptHeader);
  header.MyLBA = backup ? last : 1;
  header.AlternateLBA = backup ? 1 : last;
  header.FirstUsableLBA = geometry.first_usable;
  header.LastUsableLBA = geometry.last_usable;
  header.DiskGUID = disk_guid;
  header.PartitionEntryLBA = backup ? geometry.backup_array : 2;
  header.NumberOfPartitionEntries = kGptEntries;
  header.SizeOfPartitionEntry = kGptEntrySize;
  header.PartitionEntryArrayCRC32 = array_crc;
  // Must stay last: the CRC covers the fields set above, and a later change to one would make
  // read_gpt reject the header.
  header.HeaderCRC32 = gpt_header_crc(header);
  return header;
}

}  // namespace

void put_protective_mbr(const GptGeometry& geometry, std::uint8_t* sector) {
  std::memset(sector, 0, geometry.sector_size);
  MasterBootRecord record{};
  const std::uint64_t last = geometry.disk_sectors - 1;
  MbrPartitionEntry& entry = record.partition[0];
  entry.partition_type = kMbrTypeProtective;
  lba_to_chs(1, entry.start_chs);
  // From this sector on the address no longer fits the CHS fields, so the end is filled with 0xFF
  // bytes instead.
  if (last < kLastChsSector) {
    lba_to_chs(last, entry.end_chs);
  } else {
    std::fill(std::begin(entry.end_chs), std::end(entry.end_chs), 0xFF);
  }
  entry.start_lba = 1;
  // The entry starts at sector 1, so its length equals the last sector's number. The field has 32
  // bits, and larger disks get the highest value.
  entry.sector_count = static_cast<std::uint32_t>(std::min<std::uint64_t>(last, 0xFFFFFFFFu));
  record.boot_signature = kMbrBootSignature;
  std::memcpy(sector, &record, sizeof record);
}

// Converts a UTF-8 name to at most 36 UTF-16 units. Text that is not valid UTF-8 is taken byte by
// byte, so the byte 0xE9 becomes the unit 0x00E9.
void put_partition_name(const std::string& name, Le16 (&units)[kGptNameUnits]) {
  std::u16string wide;
  if (!utf16_from_utf8(name, &wide)) {
    wide.clear();
    for (unsigned char c : name) wide.push_back(c);
  }
  std::size_t length = std::min<std::size_t>(wide.size(), kGptNameUnits);
  // A surrogate pair stays whole.
  if (length < wide.size() && length > 0 && wide[length - 1] >= 0xD800 && wide[length - 1] < 0xDC00) --length;
  // Pads with zeros; a name of 36 units or more fills the field and has no terminator.
  for (std::size_t i = 0; i < kGptNameUnits; ++i) units[i] = i < length ? wide[i] : u'\0';
}

GptImage build_gpt(const GptGeometry& geometry, const Guid& disk_guid, const std::vector<GptPartition>& partitions) {
  const std::uint32_t sector = geometry.sector_size;
  const std::vector<std::uint8_t> array = entry_array(geometry, partitions);
  const std::uint32_t array_crc = gpt_crc32(array.data(), kGptArrayBytes);

  GptImage image;
  // Covers sector 0 up to the first usable sector: 34 x 512 = 17408 bytes with 512-byte sectors,
  // of which the array takes the last 32.
  image.primary.assign(geometry.first_usable * sector, 0);
  put_protective_mbr(geometry, image.primary.data());
  const GptHeader primary = header_at(geometry, disk_guid, array_crc, false);
  std::memcpy(image.primary.data() + sector, &primary, sizeof primary);
  std::copy(array.begin(), array.end(), image.primary.begin() + 2 * sector);

  image.backup_sector = geometry.backup_array;
  image.backup = array;
  // Adds one zeroed sector for the header. The image starts at `backup_array`, so that sector
  // falls on the disk's last one, as header_at's MyLBA states.
  image.backup.resize(array.size() + sector, 0);
  const GptHeader backup = header_at(geometry, disk_guid, array_crc, true);
  std::memcpy(image.backup.data() + array.size(), &backup, sizeof backup);
  return image;
}

}  // namespace kelvorn
