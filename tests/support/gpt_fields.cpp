// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/gpt_fields.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <fstream>
#include <memory>

namespace kelvorn::test {

namespace {

// Builds the value from the highest byte down, so the byte at p ends up lowest: 55 AA on disk
// gives 0xAA55. More than eight bytes would overflow the result.
std::uint64_t le(const std::uint8_t* p, int bytes) {
  std::uint64_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = v << 8 | p[i];
  return v;
}

std::uint32_t zlib_crc(const std::uint8_t* data, std::size_t length) {
  return static_cast<std::uint32_t>(crc32(crc32(0, Z_NULL, 0), data, static_cast<uInt>(length)));
}

// Copies the bytes as they lie on disk, without swapping; p need not be aligned for a Guid.
Guid guid_at(const std::uint8_t* p) {
  Guid guid;
  std::memcpy(&guid, p, sizeof guid);
  return guid;
}

// Needs at least 512 bytes in mbr; n is the disk's sector count. The first of the four 16-byte
// partition records starts at byte 446.
void expect_protective_mbr(const std::vector<std::uint8_t>& mbr, std::uint64_t n) {
  const std::uint8_t* record = mbr.data() + 446;
  EXPECT_EQ(record[0], 0x00) << "boot indicator";
  EXPECT_EQ(std::vector<std::uint8_t>(record + 1, record + 4), (std::vector<std::uint8_t>{0x00, 0x02, 0x00}));
  EXPECT_EQ(record[4], 0xEE) << "type";
  // From 16,450,560 sectors on, the end no longer fits a cylinder/head/sector address, so the
  // field must be saturated; on smaller disks it is not compared.
  if (n - 1 >= 1024ull * 255 * 63) {
    EXPECT_EQ(std::vector<std::uint8_t>(record + 5, record + 8), (std::vector<std::uint8_t>{0xFF, 0xFF, 0xFF}));
  }
  EXPECT_EQ(le(record + 8, 4), 1u) << "StartingLBA";
  // The field has 32 bits, so larger disks show 0xFFFFFFFF.
  EXPECT_EQ(le(record + 12, 4), std::min<std::uint64_t>(n - 1, 0xFFFFFFFF)) << "SizeInLBA";
  EXPECT_EQ(le(mbr.data() + 440, 4), 0u) << "disk signature";
  for (int k = 462; k < 510; ++k) EXPECT_EQ(mbr[k], 0) << "byte " << k << " of the other records";
  EXPECT_EQ(le(mbr.data() + 510, 2), 0xAA55u);
}

}  // namespace

// Failed checks don't stop the run, so one call reports several wrong fields. n must be large
// enough that the subtractions for the backup structures don't wrap below zero.
SeenGpt expect_gpt_fields(const ReadAt& read, std::uint32_t sector, std::uint64_t n,
                          const std::vector<ExpectedGptPartition>& expected) {
  SeenGpt seen;
  std::vector<std::uint8_t> mbr(sector);
  read(0, mbr.data(), sector);
  expect_protective_mbr(mbr, n);

  // 128 entries of 128 bytes make 16384 bytes: 32 sectors of 512 bytes, or 4 of 4096. With
  // 512-byte sectors the first usable sector is 34, and on 1,000,000 sectors the last is 999,966.
  const std::uint64_t array_sectors = 16384 / sector;
  const std::uint64_t first_usable = 2 + array_sectors, last_usable = n - 2 - array_sectors;
  std::vector<std::uint8_t> arrays[2];
  for (int copy = 0; copy < 2; ++copy) {
    SCOPED_TRACE(copy == 0 ? "primary header" : "backup header");
    const std::uint64_t my = copy == 0 ? 1 : n - 1;
    std::vector<std::uint8_t> h(sector);
    read(my * sector, h.data(), sector);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(h.data()), 8), "EFI PART");
    EXPECT_EQ(le(h.data() + 8, 4), 0x00010000u) << "Revision";
    EXPECT_EQ(le(h.data() + 12, 4), 92u) << "HeaderSize";
    std::vector<std::uint8_t> zeroed(h.begin(), h.begin() + 92);
    // The header's CRC is computed with its own field set to zero, so this works on a copy.
    std::memset(zeroed.data() + 16, 0, 4);
    EXPECT_EQ(le(h.data() + 16, 4), zlib_crc(zeroed.data(), 92)) << "HeaderCRC32";
    EXPECT_EQ(le(h.data() + 20, 4), 0u) << "Reserved";
    EXPECT_EQ(le(h.data() + 24, 8), my) << "MyLBA";
    EXPECT_EQ(le(h.data() + 32, 8), copy == 0 ? n - 1 : 1) << "AlternateLBA";
    EXPECT_EQ(le(h.data() + 40, 8), first_usable) << "FirstUsableLBA";
    EXPECT_EQ(le(h.data() + 48, 8), last_usable) << "LastUsableLBA";
    const Guid disk = guid_at(h.data() + 56);
    EXPECT_FALSE(disk.is_zero()) << "DiskGUID";
    // The primary's GUID is the reference for the backup, so the primary has to be read first.
    if (copy == 0) seen.disk_guid = disk;
    EXPECT_EQ(disk, seen.disk_guid) << "the copies' DiskGUID";
    const std::uint64_t array_lba = le(h.data() + 72, 8);
    EXPECT_EQ(array_lba, copy == 0 ? 2 : n - 1 - array_sectors) << "PartitionEntryLBA";
    EXPECT_EQ(le(h.data() + 80, 4), 128u) << "NumberOfPartitionEntries";
    EXPECT_EQ(le(h.data() + 84, 4), 128u) << "SizeOfPartitionEntry";
    for (std::uint32_t k = 92; k < sector; ++k) {
      if (h[k] != 0) {
        ADD_FAILURE() << "byte " << k << " after the header is not zero";
        break;
      }
    }
    arrays[copy].assign(16384, 0);
    // Reads where the header points, not where the array is expected, so the CRC below covers the
    // array this header really names.
    read(array_lba * sector, arrays[copy].data(), 16384);
    EXPECT_EQ(le(h.data() + 88, 4), zlib_crc(arrays[copy].data(), 16384)) << "PartitionEntryArrayCRC32";
  }
  EXPECT_EQ(arrays[0], arrays[1]) << "the backup array differs from the primary";

  const std::uint64_t mib = kMebibyte / sector;
  std::uint64_t next = mib;
  for (std::size_t k = 0; k < 128; ++k) {
    SCOPED_TRACE("entry " + std::to_string(k));
    const std::uint8_t* e = arrays[0].data() + 128 * k;
    // Entries past the expected ones must be all zero and add nothing to seen.
    if (k >= expected.size()) {
      for (int b = 0; b < 128; ++b) {
        if (e[b] != 0) {
          ADD_FAILURE() << "an unused entry is not zero";
          break;
        }
      }
      continue;
    }
    EXPECT_EQ(guid_at(e), expected[k].type) << "PartitionTypeGUID";
    seen.unique.push_back(guid_at(e + 16));
    EXPECT_FALSE(seen.unique.back().is_zero()) << "UniquePartitionGUID";
    // last_lba is inclusive: with 512-byte sectors, a 1 MiB partition at 2048 ends at 4095 and the
    // next must start at 4096.
    const GptSpan span{le(e + 32, 8), le(e + 40, 8)};
    seen.spans.push_back(span);
    EXPECT_EQ(span.first_lba, next) << "StartingLBA: right after the one before, from 1 MiB on";
    EXPECT_EQ(span.first_lba % mib, 0u) << "StartingLBA on a 1 MiB boundary";
    EXPECT_EQ((span.last_lba + 1) % mib, 0u) << "EndingLBA on a 1 MiB boundary";
    EXPECT_GE(span.first_lba, first_usable);
    EXPECT_LE(span.last_lba, last_usable);
    // Continues from the end found on disk, so a wrong length doesn't by itself fail every later
    // start.
    next = span.last_lba + 1;
    EXPECT_EQ(le(e + 48, 8), 0u) << "Attributes";
    std::u16string name;
    // The name fills bytes 56 to 127; one of all 36 units has no terminating zero.
    for (int u = 0; u < 36 && le(e + 56 + 2 * u, 2) != 0; ++u) name.push_back(static_cast<char16_t>(le(e + 56 + 2 * u, 2)));
    EXPECT_TRUE(name == expected[k].name) << "PartitionName";
  }
  return seen;
}

ReadAt file_reader(const std::string& path) {
  // std::function needs a copyable callable and a stream isn't one, so copies of the reader share
  // this stream and its position.
  auto file = std::make_shared<std::ifstream>(path, std::ios::binary);
  return [file](std::uint64_t position, void* buffer, std::size_t length) {
    // After a short read the rest of the buffer is zero, not stale bytes.
    std::memset(buffer, 0, length);
    // An earlier short read leaves the stream's error flags set, which would make this read fail
    // too.
    file->clear();
    file->seekg(static_cast<std::streamoff>(position));
    if (!file->read(static_cast<char*>(buffer), static_cast<std::streamsize>(length))) {
      ADD_FAILURE() << "can't read " << length << " bytes at " << position;
    }
  };
}

}  // namespace kelvorn::test
