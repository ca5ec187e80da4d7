// SPDX-License-Identifier: GPL-3.0-or-later
// FAT32 volumes on 512-byte-sector disks keep their exact bytes: each partition
// size of the table is formatted with the test clock in UTC and its written
// area compared with the volume the formatter made before volume ids told
// partitions apart, field by field and part by part so that a change names
// what changed: every boot sector field (those that follow from the size and
// the label per size, the others the same for all), the FSInfo counts, which
// reserved sectors hold what, the FAT entries that are not free and the root
// directory's entries, every other sector and entry zero; then, as a second
// line, through a checksum of the whole area (which alone pins the boot code). Only the volume id (boot sector and its
// backup) may differ; everything after the root directory's cluster stays as
// the background.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <sstream>
#include <string>
#include <vector>

#include "job/format_entries.h"
#include "base/clock.h"
#include "base/le.h"
#include "tests/support/byte_digest.h"
#include "tests/support/memory_device.h"
#include "tests/support/primary_table.h"
#include "tests/support/recording_host.h"
#include "tests/support/served_disk.h"
#include "tests/support/system_tools.h"
#include "tests/support/written_fields.h"

namespace kelvorn {
namespace {

constexpr std::uint64_t KiB = 1024, MiB = 1024 * KiB, GiB = 1024 * MiB;
constexpr std::uint64_t kAt = 1 * MiB;
constexpr std::int64_t kMoment = 1265553010;  // 2010-02-07 14:30:10 UTC

struct Reference {
  std::uint64_t length;  // partition bytes
  const char* label;
  std::uint64_t checksum;  // FNV-1a 64 of the written area, volume id masked
  const char* fields;      // the fields that follow from the size and label (layout_fields)
};

void PrintTo(const Reference& r, std::ostream* out) { *out << r.length << " bytes, \"" << r.label << "\""; }

// The fields of the boot sector and FSInfo that follow from the size and the
// label, as "name=value" on one line.
std::string layout_fields(const std::vector<std::uint8_t>& area) {
  constexpr const char* kNames[] = {"BPB_SecPerClus", "BPB_TotSec16", "BPB_TotSec32",
                                    "BPB_FATSz32",    "BS_VolLab",    "FSI_Free_Count"};
  FatBootSector boot;
  FatFsInfo info;
  std::memcpy(&boot, area.data(), sizeof boot);
  std::memcpy(&info, area.data() + std::size_t{boot.BPB_FSInfo} * 512, sizeof info);
  std::istringstream lines(test::fat32_boot_fields(boot) + test::fat32_fsinfo_fields(info));
  std::string text;
  for (std::string line; std::getline(lines, line);) {
    for (const char* name : kNames) {
      if (line.starts_with(std::string(name) + "=")) text += (text.empty() ? "" : " ") + line;
    }
  }
  return text;
}

// Everything else of the written area, part by part: which reserved sectors
// hold what, the FAT entries that are not free (and that the second FAT is
// the first's copy), and the root directory's entries; every byte these do
// not name is zero.
std::string area_outline(const std::vector<std::uint8_t>& area) {
  FatBootSector boot;
  std::memcpy(&boot, area.data(), sizeof boot);
  const std::size_t sector = boot.BPB_BytsPerSec, reserved = boot.BPB_RsvdSecCnt;
  const std::size_t fat_bytes = std::size_t{boot.BPB_FATSz32} * sector;
  const auto zero = [&](std::size_t begin, std::size_t end) {
    return std::all_of(area.begin() + begin, area.begin() + end, [](std::uint8_t b) { return b == 0; });
  };
  const auto same = [&](std::size_t a, std::size_t b, std::size_t n) {
    return std::memcmp(area.data() + a, area.data() + b, n) == 0;
  };
  std::string text = "reserved:";
  for (std::size_t k = 0; k < reserved; ++k) {
    if (zero(k * sector, (k + 1) * sector)) continue;
    text += " " + std::to_string(k) + "=";
    if (k > 0 && same(k * sector, 0, sector)) {
      text += "boot";
    } else if (k != boot.BPB_FSInfo && same(k * sector, std::size_t{boot.BPB_FSInfo} * sector, sector)) {
      text += "fsinfo";
    } else if (k == 0 || k == boot.BPB_FSInfo) {
      text += k == 0 ? "BOOT" : "FSINFO";
    } else {
      // Only its signature at the end, or the bytes that are not zero.
      for (std::size_t at = k * sector; at < (k + 1) * sector; ++at) {
        if (area[at] != 0) text += "[" + std::to_string(at - k * sector) + "]=" + std::to_string(area[at]);
      }
    }
  }
  const std::size_t fat = reserved * sector;
  text += "\nFAT:";
  for (std::size_t at = 0; at < fat_bytes; at += 4) {
    const std::uint32_t entry = load_le32(area.data() + fat + at);
    char hex[16];
    std::snprintf(hex, sizeof hex, "%08x", entry);
    if (entry != 0) text += " " + std::to_string(at / 4) + "=" + hex;
  }
  text += same(fat, fat + fat_bytes, fat_bytes) ? " (second FAT the same)" : " (second FAT differs)";
  text += "\nroot:";
  const std::size_t root = fat + 2 * fat_bytes;
  for (std::size_t at = root; at + sizeof(FatDirEntry) <= area.size(); at += sizeof(FatDirEntry)) {
    if (zero(at, at + sizeof(FatDirEntry))) continue;
    FatDirEntry entry;
    std::memcpy(&entry, area.data() + at, sizeof entry);
    char attr[8];
    std::snprintf(attr, sizeof attr, "0x%02x", entry.DIR_Attr);
    text += " \"" + std::string(entry.DIR_Name, 11) + "\" attr=" + attr +
            " wrt=" + std::to_string(entry.DIR_WrtDate.get()) + "/" + std::to_string(entry.DIR_WrtTime.get()) +
            " cluster=" + std::to_string(entry.DIR_FstClusLO.get()) + " size=" + std::to_string(entry.DIR_FileSize.get());
  }
  return text;
}

// FNV-1a 64 from its offset basis (not the other tests' kDigestSeed).
std::uint64_t fnv1a(const std::vector<std::uint8_t>& bytes) {
  constexpr std::uint64_t kFnvOffsetBasis = 0xCBF29CE484222325ull;
  return test::fnv1a(bytes.data(), bytes.size(), kFnvOffsetBasis);
}

// The boot sector's fields that are the same for every size and label (those
// that follow from them are in Reference::fields); the volume id is masked.
constexpr const char* kFixedBootFields =
    "BS_jmpBoot=eb5890\nBS_OEMName=\"mkdosfs\"\nBPB_BytsPerSec=512\nBPB_RsvdSecCnt=32\nBPB_NumFATs=2\n"
    "BPB_RootEntCnt=0\nBPB_Media=0xF8\nBPB_FATSz16=0\nBPB_SecPerTrk=63\nBPB_NumHeads=255\nBPB_HiddSec=0\n"
    "BPB_ExtFlags=0x0\nBPB_FSVer=0x0\nBPB_RootClus=2\nBPB_FSInfo=1\nBPB_BkBootSec=6\nBS_DrvNum=0x0\n"
    "BS_BootSig=0x29\nBS_VolID=0x0\nBS_FilSysType=\"FAT32   \"\nSignature_word=0xAA55\n";

// The boot sector's fields but those of Reference::fields.
std::string fixed_boot_fields(const std::vector<std::uint8_t>& area) {
  FatBootSector boot;
  std::memcpy(&boot, area.data(), sizeof boot);
  std::istringstream lines(test::fat32_boot_fields(boot));
  std::string text;
  for (std::string line; std::getline(lines, line);) {
    const std::string name = line.substr(0, line.find('='));
    if (name != "BPB_SecPerClus" && name != "BPB_TotSec16" && name != "BPB_TotSec32" && name != "BPB_FATSz32" &&
        name != "BS_VolLab") {
      text += line + "\n";
    }
  }
  return text;
}

// The outline of every volume: the boot sector and its copy in sector 6, the
// FSInfo sector; the media byte and end-of-chain marks in FAT entries 0 and
// 1, the root directory's one cluster (entry 2) a chain of its own, both FATs
// the same; and in the root directory only the label's entry, stamped with
// the test clock (2010-02-07 14:30:10), when there is a label.
std::string outline(const Reference& r) {
  std::string text = "reserved: 0=BOOT 1=FSINFO 6=boot\nFAT: 0=0ffffff8 1=0fffffff 2=0ffffff8 (second FAT the same)\nroot:";
  if (*r.label) {
    std::string name = std::string(r.label).substr(0, 11);
    name.resize(11, ' ');
    text += " \"" + name + "\" attr=0x08 wrt=15431/29637 cluster=0 size=0";
  }
  return text;
}

class FatReference : public ::testing::TestWithParam<Reference> {
 protected:
  void SetUp() override {
    test::set_environment("TZ", "UTC");  // the label entry's timestamps are in local time
    tzset();
  }
};

TEST_P(FatReference, SameBytesAsBeforeApartFromTheVolumeId) {
  const Reference& r = GetParam();
  const std::uint64_t disk = kAt + r.length + 1 * MiB;
  MemoryDevice device(disk, 512, true, MemoryDevice::Background::Pattern);
  ASSERT_TRUE(write_primary_table(device, {{kAt, r.length}}));
  FaultScript script;
  const DiskSource served = test::served_disk(device, script);
  test::RecordingHost host;
  ASSERT_TRUE(format_fat32(host, served, 0, 0, r.label, {Clock::fixed_at(kMoment), UuidSource(), {}}));

  std::vector<std::uint8_t> boot(512);
  device.peek(kAt, boot.data(), boot.size());
  const std::uint64_t written = (std::uint64_t{load_le16(boot.data() + 0x0E)} +
                                 std::uint64_t{boot[0x10]} * load_le32(boot.data() + 0x24) + boot[0x0D]) *
                                512;
  std::vector<std::uint8_t> area(written);
  device.peek(kAt, area.data(), area.size());
  for (std::uint64_t sector : {0, 6}) store_le32(area.data() + sector * 512 + 0x43, 0);
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(fnv1a(area)));
  EXPECT_EQ(layout_fields(area), r.fields);
  EXPECT_EQ(fixed_boot_fields(area), kFixedBootFields);
  EXPECT_EQ(area_outline(area), outline(r));
  EXPECT_EQ(fnv1a(area), r.checksum) << "checksum " << hex << " over " << written << " bytes";
  EXPECT_EQ(device.first_changed(kAt + written, disk), disk) << "nothing after the root directory's cluster";
  EXPECT_EQ(device.first_changed(512, kAt), kAt) << "nothing between the table and the partition";
}

// Checksums of the volumes as the formatter made them before the change, and
// the fields that follow from their sizes and labels as text.
INSTANTIATE_TEST_SUITE_P(
    Sizes, FatReference,
    ::testing::Values(
        Reference{49 * KiB, "DATA", 0x73e4c56f6bb12e80,
                  R"(BPB_SecPerClus=1 BPB_TotSec16=98 BPB_TotSec32=0 BPB_FATSz32=1)"
                  R"( BS_VolLab="DATA       " FSI_Free_Count=63)"},
        Reference{31 * MiB, "", 0x598459a643237841,
                  R"(BPB_SecPerClus=1 BPB_TotSec16=63488 BPB_TotSec32=0 BPB_FATSz32=489)"
                  R"( BS_VolLab="NO NAME    " FSI_Free_Count=62477)"},
        Reference{100 * MiB, "lower", 0x68c6901956152019,
                  R"(BPB_SecPerClus=1 BPB_TotSec16=0 BPB_TotSec32=204800 BPB_FATSz32=1576)"
                  R"( BS_VolLab="lower      " FSI_Free_Count=201615)"},
        Reference{256 * MiB - KiB, "SWAP", 0x01b6667575194526,
                  R"(BPB_SecPerClus=8 BPB_TotSec16=0 BPB_TotSec32=524286 BPB_FATSz32=511)"
                  R"( BS_VolLab="SWAP       " FSI_Free_Count=65403)"},
        Reference{1 * GiB + 512, "ABCDEFGHIJKL", 0x8e2162abf5cad19b,
                  R"(BPB_SecPerClus=8 BPB_TotSec16=0 BPB_TotSec32=2097152 BPB_FATSz32=2044)"
                  R"( BS_VolLab="ABCDEFGHIJK" FSI_Free_Count=261628)"},
        Reference{8 * GiB - KiB, "BIG", 0x8bfa81041ad96802,
                  R"(BPB_SecPerClus=16 BPB_TotSec16=0 BPB_TotSec32=16777214 BPB_FATSz32=8184)"
                  R"( BS_VolLab="BIG        " FSI_Free_Count=1047549)"},
        Reference{20 * GiB, "HUGE", 0x1956504abb64426a,
                  R"(BPB_SecPerClus=32 BPB_TotSec16=0 BPB_TotSec32=41943040 BPB_FATSz32=10236)"
                  R"( BS_VolLab="HUGE       " FSI_Free_Count=1310078)"}));

}  // namespace
}  // namespace kelvorn
