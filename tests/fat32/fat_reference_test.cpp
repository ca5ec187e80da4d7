// SPDX-License-Identifier: GPL-3.0-or-later
// FAT32 volumes on 512-byte-sector disks keep their exact bytes: each partition
// size of the table is formatted with the test clock in UTC and its written
// area compared, through a checksum, with the volume the formatter made before
// volume ids told partitions apart; the fields that follow from the size and
// the label are compared as text too, so that a change names them. Only the
// volume id (boot sector and its backup) may differ; everything after the root
// directory's cluster stays as the background.
#include <gtest/gtest.h>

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

// FNV-1a 64 from its offset basis (not the other tests' kDigestSeed).
std::uint64_t fnv1a(const std::vector<std::uint8_t>& bytes) {
  constexpr std::uint64_t kFnvOffsetBasis = 0xCBF29CE484222325ull;
  return test::fnv1a(bytes.data(), bytes.size(), kFnvOffsetBasis);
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
