// SPDX-License-Identifier: GPL-3.0-or-later
// What the exFAT writer sends to the disk: only bytes inside its partition, in
// ascending order with the two boot sectors last; on a failed write no volume
// that looks whole; nothing at all for a tree or label it refuses; the same
// bytes run to run under a fixed clock; the OEM parameters of an exFAT volume
// that was there kept.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "disk/partition_view.h"
#include "exfat/exfat_boot.h"
#include "exfat/exfat_checksums.h"
#include "exfat/exfat_content.h"
#include "exfat/format_exfat.h"
#include "base/le.h"
#include "tests/exfat/exfat_test_volume.h"
#include "tests/support/byte_digest.h"
#include "tests/support/fault_device.h"
#include "tests/support/memory_device.h"
#include "tests/support/test_needs.h"

namespace kelvorn {
namespace {

using test::KiB;
using test::MiB;

constexpr std::uint64_t kDisk = 64 * MiB;
constexpr std::uint64_t kOffset = 1 * MiB + 7 * 512;  // not on a 1 MiB boundary
constexpr std::uint64_t kLength = 40 * MiB;

const Seams kFixed{Clock::reproducible_at(1767225600), UuidSource::reproducible_at(1767225600), {}};

// A tree of names alone (no file behind them): enough for what is refused before writing.
SourceTree named_tree(const std::vector<std::string>& names, std::uint64_t size = 10) {
  SourceTree tree;
  tree.root = "/source";
  tree.entries.resize(1);
  tree.entries[0].kind = SourceKind::Directory;
  for (const std::string& name : names) {
    SourceEntry entry;
    entry.name = name;
    entry.path = "/source/" + name;
    entry.size = size;
    entry.extents = {{0, size}};
    entry.link_first = tree.entries.size();
    tree.entries[0].children.push_back(tree.entries.size());
    tree.entries.push_back(entry);
  }
  return tree;
}

struct Disk {
  MemoryDevice memory{kDisk, 512, true, MemoryDevice::Background::Pattern};
  FaultScript script;
  FaultDevice device{memory, script};

  Outcome format(const std::string& label, const SourceTree* tree = nullptr, const Seams& seams = kFixed) {
    ExfatGeometry geometry;
    if (Outcome refused = exfat_compute_geometry(kOffset, kLength, 512, &geometry)) return refused;
    PartitionView view(device, kOffset, kLength, 512, seams);
    return exfat_format_partition(view, geometry, label, tree);
  }

  std::uint64_t digest(std::uint64_t from = kOffset, std::uint64_t length = kLength) const {
    std::vector<std::uint8_t> chunk(1 * MiB);
    std::uint64_t hash = test::kDigestSeed;
    for (std::uint64_t at = from; at < from + length; at += chunk.size()) {
      memory.peek(at, chunk.data(), chunk.size());
      hash = test::fnv1a(chunk.data(), chunk.size(), hash);
    }
    return hash;
  }

  std::string sector(std::uint64_t number) const {
    std::string bytes(512, '\0');
    memory.peek(kOffset + number * 512, bytes.data(), bytes.size());
    return bytes;
  }

  // Whether the main or the backup boot region would be taken for an exFAT
  // volume's: its name in place and its checksum right.
  bool looks_like_exfat() const {
    for (std::uint64_t first : {0, 12}) {
      std::vector<std::uint8_t> region(12 * 512);
      memory.peek(kOffset + first * 512, region.data(), region.size());
      if (std::memcmp(region.data() + 3, "EXFAT   ", 8) == 0 &&
          load_le32(region.data() + 11 * 512) == exfat_boot_checksum(region.data(), 512)) {
        return true;
      }
    }
    return false;
  }
};

TEST(ExfatWrites, InsideThePartitionAscendingBootSectorsLast) {
  Disk disk;
  const SourceTree tree = named_tree({});
  ASSERT_FALSE(disk.format("INSIDE", &tree));
  const std::vector<DeviceRecord> writes = disk.script.writes();
  ASSERT_GE(writes.size(), 3u);
  for (const DeviceRecord& w : writes) {
    EXPECT_GE(w.position, kOffset);
    EXPECT_LE(w.position + w.length, kOffset + kLength);
  }
  for (std::size_t i = 1; i + 2 < writes.size(); ++i) {
    EXPECT_GE(writes[i].position, writes[i - 1].position + writes[i - 1].length) << "write " << i << " ascends";
  }
  const DeviceRecord& backup = writes[writes.size() - 2];
  const DeviceRecord& main = writes.back();
  EXPECT_EQ(backup.position, kOffset + 12 * 512);
  EXPECT_EQ(backup.length, 512u);
  EXPECT_EQ(main.position, kOffset);
  EXPECT_EQ(main.length, 512u);
  EXPECT_EQ(disk.memory.first_changed(0, kOffset), kOffset) << "nothing before the partition";
  EXPECT_EQ(disk.memory.first_changed(kOffset + kLength, kDisk), kDisk) << "nothing after it";
}

// Each write failing in turn, wholly or short: the failure is told and the
// partition holds no boot sector.
TEST(ExfatWrites, AFailedWriteLeavesNoVolume) {
  Disk clean;
  ASSERT_FALSE(clean.format("FAULTS"));
  EXPECT_TRUE(clean.looks_like_exfat());
  const int writes = clean.script.count(DeviceOp::Write);
  ASSERT_GE(writes, 3);
  for (Fault fault : {Fault::Error, Fault::Short}) {
    for (int n = 1; n <= writes; ++n) {
      Disk disk;
      disk.script.fail(DeviceOp::Write, n, fault);
      const Outcome failed = disk.format("FAULTS");
      ASSERT_TRUE(failed) << "write " << n;
      EXPECT_EQ(failed->what, kExfatWriteFailed) << "write " << n;
      if (n < writes) {
        EXPECT_FALSE(disk.looks_like_exfat()) << "write " << n << (fault == Fault::Short ? " short" : "");
      }
    }
  }
}

// A folder with a file large enough for a transfer of its own, small files
// and a sub-folder: each of its writes failing in turn is told too.
class ExfatFileWrites : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string& r = source_.path();
    write(r + "/large.bin", std::string(5 * MiB + 3, 'L'));
    write(r + "/small.txt", "small\n");
    std::filesystem::create_directory(r + "/folder");
    write(r + "/folder/inner.txt", std::string(9000, 'i'));
    std::string why;
    ASSERT_TRUE(scan_source_tree(r, {}, &tree_, &why)) << why;
  }
  static void write(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  test::TempDir source_{"exfat-writes"};
  SourceTree tree_;
};

TEST_F(ExfatFileWrites, AFailedWriteLeavesNoVolume) {
  Disk clean;
  ASSERT_FALSE(clean.format("FILES", &tree_));
  const int writes = clean.script.count(DeviceOp::Write);
  ASSERT_GE(writes, 4);
  for (int n = 1; n <= writes; ++n) {
    Disk disk;
    disk.script.fail(DeviceOp::Write, n);
    const Outcome failed = disk.format("FILES", &tree_);
    ASSERT_TRUE(failed) << "write " << n;
    EXPECT_EQ(failed->what, kExfatWriteFailed) << "write " << n;
    if (n < writes) {
      EXPECT_FALSE(disk.looks_like_exfat()) << "write " << n;
    }
  }
}

TEST_F(ExfatFileWrites, AVanishedSourceFileIsNamed) {
  // The path as the system writes it (with its own separator).
  const std::string gone = (std::filesystem::path(source_.path()) / "folder" / "inner.txt").string();
  std::filesystem::remove(gone);
  Disk disk;
  const Outcome failed = disk.format("FILES", &tree_);
  ASSERT_TRUE(failed);
  EXPECT_NE(failed->what.find(gone), std::string::npos) << failed->message();
  EXPECT_FALSE(disk.looks_like_exfat());
}

// Without the disk's zeroing request the zeros are written: the same bytes.
TEST(ExfatWrites, ZerosWrittenWhereTheDiskCannotZero) {
  Disk with, without;
  without.script.fail_from(DeviceOp::ZeroRange, 1);
  ASSERT_FALSE(with.format("ZEROS"));
  ASSERT_FALSE(without.format("ZEROS"));
  EXPECT_EQ(with.digest(), without.digest());
}

// At 64 GiB the FAT takes 2 MiB: its zeros go through the zeroing request,
// or are written where the disk has none or refuses it, with the same bytes.
TEST(ExfatWrites, LongZeroRunsWithAndWithoutTheZeroingRequest) {
  constexpr std::uint64_t kBig = 64ull << 30;
  std::uint64_t digests[3] = {};
  for (int mode = 0; mode < 3; ++mode) {
    MemoryDevice memory(kOffset + kBig, 512, true, MemoryDevice::Background::Pattern);
    if (mode == 1) memory.set_zero_range_supported(false);
    FaultScript script;
    if (mode == 2) script.fail_from(DeviceOp::ZeroRange, 1);
    FaultDevice device(memory, script);
    ExfatGeometry geometry;
    ASSERT_FALSE(exfat_compute_geometry(kOffset, kBig, 512, &geometry));
    PartitionView view(device, kOffset, kBig, 512, kFixed);
    const Outcome failed = exfat_format_partition(view, geometry, "ZEROS", nullptr);
    ASSERT_FALSE(failed) << "mode " << mode << ": " << failed->message();
    const std::uint64_t heap = std::uint64_t{geometry.cluster_heap_offset} * 512;
    std::vector<std::uint8_t> head(heap + 4 * geometry.cluster_bytes());
    memory.peek(kOffset, head.data(), head.size());
    digests[mode] = test::fnv1a(head.data(), head.size());
  }
  EXPECT_EQ(digests[1], digests[0]);
  EXPECT_EQ(digests[2], digests[0]);
}

TEST(ExfatWrites, SameBytesUnderAFixedClockSerialsDifferWithout) {
  Disk first, second;
  ASSERT_FALSE(first.format("AGAIN"));
  ASSERT_FALSE(second.format("AGAIN"));
  EXPECT_EQ(first.digest(), second.digest());
  // The same bytes on every platform the writer is built for.
  EXPECT_EQ(first.digest(), 12230265960552547014u) << first.digest();
  // 1767225600 s in 1/65536 s, plus the start sector 2055.
  EXPECT_EQ(load_le32(first.sector(0).data() + 100), static_cast<std::uint32_t>((1767225600ull << 16) + 2055));

  Disk third, fourth;
  ASSERT_FALSE(third.format("AGAIN", nullptr, Seams{}));
  ASSERT_FALSE(fourth.format("AGAIN", nullptr, Seams{}));
  EXPECT_NE(third.sector(0).substr(100, 4), fourth.sector(0).substr(100, 4));
}

// Refused before the first request: nothing of the partition changes.
TEST(ExfatWrites, RefusalsWriteNothing) {
  const SourceTree case_equal = named_tree({"Readme.TXT", "README.txt"});
  const SourceTree colon = named_tree({"a:b"});
  const SourceTree not_utf8 = named_tree({"caf\xE9"});
  const SourceTree too_long = named_tree({std::string(256, 'x')});
  const SourceTree emoji_too_long = named_tree({std::string(127, 'x') + "\xF0\x9F\x8E\x89"});  // 129 units: fits
  struct Case {
    const char* label;
    const SourceTree* tree;
    const char* what;
  } cases[] = {{"OK", &case_equal, kExfatNoLayout}, {"OK", &colon, kExfatNoLayout},
               {"OK", &not_utf8, kExfatNoLayout},   {"OK", &too_long, kExfatNoLayout},
               {"TWELVE CHARS", nullptr, kExfatNoLayout}, {"caf\xE9", nullptr, kExfatNoLayout}};
  for (const Case& c : cases) {
    Disk disk;
    const std::uint64_t before = disk.digest();
    const Outcome failed = disk.format(c.label, c.tree);
    ASSERT_TRUE(failed) << c.label;
    EXPECT_EQ(failed->what, c.what);
    EXPECT_EQ(disk.script.count(DeviceOp::Write) + disk.script.count(DeviceOp::ZeroRange), 0);
    EXPECT_EQ(disk.digest(), before);
  }
  EXPECT_EQ(exfat_content_problem(case_equal),
            "/source/Readme.TXT and /source/README.txt: exFAT can't hold both names (exFAT does not tell letter case apart)");
  EXPECT_EQ(exfat_content_problem(colon), "/source/a:b: exFAT can't hold this name (contains ':')");
  EXPECT_EQ(exfat_content_problem(not_utf8), "/source/caf\\xe9: exFAT can't hold this name (is not UTF-8 text)");
  EXPECT_EQ(exfat_content_problem(too_long),
            "/source/" + std::string(256, 'x') + ": exFAT can't hold this name (is longer than 255 UTF-16 code units (256))");
  EXPECT_EQ(exfat_content_problem(emoji_too_long), "");
}

// A tree one cluster too big is refused unwritten; one cluster less fits.
TEST(ExfatWrites, TooBigByOneCluster) {
  ExfatGeometry geometry;
  ASSERT_FALSE(exfat_compute_geometry(kOffset, kLength, 512, &geometry));
  const std::uint64_t cluster = geometry.cluster_bytes();
  const ExfatContentRoom empty = exfat_content_room(geometry, named_tree({"big"}, 0));
  const SourceTree too_big = named_tree({"big"}, empty.room_bytes - empty.needed_bytes + cluster);
  const ExfatContentRoom room = exfat_content_room(geometry, too_big);
  EXPECT_EQ(room.needed_bytes, room.room_bytes + cluster);
  Disk disk;
  const std::uint64_t before = disk.digest();
  const Outcome failed = disk.format("FULL", &too_big);
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->what, "Files don't fit");
  EXPECT_EQ(disk.digest(), before);
}

// A format where an exFAT volume with OEM parameters started keeps them, in
// the main and the backup boot region, under a correct checksum.
TEST(ExfatWrites, KeepsOemParameters) {
  Disk disk;
  ASSERT_FALSE(disk.format("FIRST"));
  std::vector<std::uint8_t> region(12 * 512);
  disk.memory.peek(kOffset, region.data(), region.size());
  const std::uint8_t flash_guid[16] = {0x46, 0x7E, 0x0C, 0x0A, 0x99, 0x33, 0x21, 0x40,
                                       0x90, 0xC8, 0xFA, 0x6D, 0x38, 0x9C, 0x4B, 0xA2};
  std::memcpy(region.data() + 9 * 512, flash_guid, sizeof flash_guid);
  store_le32(region.data() + 9 * 512 + 16, 4 * MiB);  // erase block size
  const std::uint32_t sum = exfat_boot_checksum(region.data(), 512);
  for (std::size_t at = 11 * 512; at < 12 * 512; at += 4) store_le32(region.data() + at, sum);
  disk.memory.poke(kOffset, region.data(), region.size());

  ASSERT_FALSE(disk.format("SECOND"));
  const std::string oem = disk.sector(9);
  EXPECT_EQ(oem.substr(0, 16), std::string(reinterpret_cast<const char*>(flash_guid), 16));
  EXPECT_EQ(load_le32(oem.data() + 16), 4 * MiB);
  EXPECT_EQ(disk.sector(12 + 9), oem);
  std::vector<std::uint8_t> now(12 * 512);
  disk.memory.peek(kOffset, now.data(), now.size());
  EXPECT_EQ(load_le32(now.data() + 11 * 512), exfat_boot_checksum(now.data(), 512));

  // A damaged old region (its checksum wrong) gives nothing to keep.
  now[9 * 512 + 40] ^= 1;
  EXPECT_TRUE(exfat_kept_oem_parameters(now, 512).empty());
}

}  // namespace
}  // namespace kelvorn
