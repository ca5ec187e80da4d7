// SPDX-License-Identifier: GPL-3.0-or-later
// The default plan on a 512 MiB image under a fixed SOURCE_DATE_EPOCH, as the
// written fields (the MBR entries, the FAT32 boot sector and FSInfo, every
// ext2 superblock and first group descriptor) compared as text, so that a
// change shows the fields it moved; beside them the checksum of every byte.
// The disk signature, which depends on the image's identity, is left out.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

#include "job/format_job.h"
#include "os/image_device.h"
#include "tests/support/content_digest.h"
#include "tests/support/image_partitions.h"
#include "tests/support/recording_host.h"
#include "tests/support/system_tools.h"
#include "tests/support/test_needs.h"
#include "tests/support/written_fields.h"

namespace kelvorn {
namespace {

constexpr std::uint64_t kMiB = 1 << 20;
constexpr const char* kEpoch = "1767225600";  // 2026-01-01 00:00 UTC

// The record at byte `offset` of the image; zeros where the file has none.
template <class Record>
Record record_at(const std::string& path, std::uint64_t offset) {
  Record record{};
  std::ifstream in(path, std::ios::binary);
  in.seekg(static_cast<std::streamoff>(offset));
  in.read(reinterpret_cast<char*>(&record), sizeof record);
  return record;
}

std::string fat32_fields(const std::string& path, std::uint64_t start) {
  const auto boot = record_at<FatBootSector>(path, start);
  const auto info = record_at<FatFsInfo>(path, start + std::uint64_t{boot.BPB_FSInfo} * 512);
  return test::fat32_boot_fields(boot) + test::fat32_fsinfo_fields(info);
}

// An ext2 file system's fields: the lines that tell it apart from the others
// of the disk (its UUID, its label and the mount count the UUID spreads) into
// *identity, the rest, with the first group descriptor, into *rest.
void ext2_fields(const std::string& path, std::uint64_t start, std::string* identity, std::string* rest) {
  const auto super = record_at<Ext2SuperBlock>(path, start + 1024);
  const std::uint64_t block = std::uint64_t{1024} << super.s_log_block_size;
  const auto group = record_at<Ext2GroupDesc>(path, start + (super.s_first_data_block + 1) * block);
  std::istringstream lines(test::ext2_superblock_fields(super));
  for (std::string line; std::getline(lines, line);) {
    const bool tells_apart = line.starts_with("s_uuid=") || line.starts_with("s_volume_name=") ||
                             line.starts_with("s_max_mnt_count=");
    (tells_apart ? *identity : *rest) += line + "\n";
  }
  *rest += "[group 0]\n" + test::ext2_group_fields(group);
}

// What the default plan writes at kEpoch: the table,
// the FAT32 volume, and what tells the ext2 file systems apart ...
constexpr const char* kDefaultPlanFields = R"([mbr]
disk_signature=0x0
boot_signature=0xAA55
partition[0]: boot_indicator=0x0 start_chs=010100 partition_type=0xB end_chs=fe3f0f start_lba=63 sector_count=256977
partition[1]: boot_indicator=0x0 start_chs=000110 partition_type=0x83 end_chs=fe3f1f start_lba=257040 sector_count=257040
partition[2]: boot_indicator=0x0 start_chs=000120 partition_type=0x83 end_chs=fe3f2f start_lba=514080 sector_count=257040
partition[3]: boot_indicator=0x0 start_chs=000130 partition_type=0x83 end_chs=fe3f3f start_lba=771120 sector_count=257040
[partition 1]
BS_jmpBoot=eb5890
BS_OEMName="mkdosfs"
BPB_BytsPerSec=512
BPB_SecPerClus=1
BPB_RsvdSecCnt=32
BPB_NumFATs=2
BPB_RootEntCnt=0
BPB_TotSec16=0
BPB_Media=0xF8
BPB_FATSz16=0
BPB_SecPerTrk=63
BPB_NumHeads=255
BPB_HiddSec=0
BPB_TotSec32=256976
BPB_FATSz32=1977
BPB_ExtFlags=0x0
BPB_FSVer=0x0
BPB_RootClus=2
BPB_FSInfo=1
BPB_BkBootSec=6
BS_DrvNum=0x0
BS_BootSig=0x29
BS_VolID=0xB900003F
BS_VolLab="SWAP       "
BS_FilSysType="FAT32   "
Signature_word=0xAA55
FSI_LeadSig=0x41615252
FSI_StrucSig=0x61417272
FSI_Free_Count=252989
FSI_Nxt_Free=2
FSI_TrailSig=0xAA550000
[partition 2]
s_max_mnt_count=31
s_uuid=8905f4023ea243e385d3380a57b8f23e
s_volume_name="KOLU1"
[partition 3]
s_max_mnt_count=31
s_uuid=77b2e5044c6142e48563e1db6376c8a1
s_volume_name="KOLU2"
[partition 4]
s_max_mnt_count=20
s_uuid=0c32505adca44194bad1c6d46570b647
s_volume_name="KOLU3"
)";

// ... and the rest of each ext2 file system, the same for the three of them.
constexpr const char* kExt2Fields = R"(s_inodes_count=32160
s_blocks_count=32130
s_r_blocks_count=1606
s_free_blocks_count=31116
s_free_inodes_count=32149
s_first_data_block=0
s_log_block_size=2
s_log_frag_size=2
s_blocks_per_group=32768
s_frags_per_group=32768
s_inodes_per_group=32160
s_mtime=1767225600
s_wtime=1767225600
s_mnt_count=0
s_magic=0xEF53
s_state=1
s_errors=1
s_minor_rev_level=0
s_lastcheck=1767225600
s_checkinterval=0
s_creator_os=5
s_rev_level=1
s_def_resuid=0
s_def_resgid=0
s_first_ino=11
s_inode_size=128
s_block_group_nr=0
s_feature_compat=0x0
s_feature_incompat=0x2
s_feature_ro_compat=0x3
s_last_mounted=""
s_algorithm_usage_bitmap=0
s_prealloc_blocks=0
s_prealloc_dir_blocks=0
s_journal_uuid=00000000000000000000000000000000
s_journal_inum=0
s_journal_dev=0
s_last_orphan=0
s_hash_seed[0]=0x0
s_hash_seed[1]=0x0
s_hash_seed[2]=0x0
s_hash_seed[3]=0x0
s_def_hash_version=0
s_default_mount_opts=0x0
s_first_meta_bg=0
[group 0]
bg_block_bitmap=2
bg_inode_bitmap=3
bg_inode_table=4
bg_free_blocks_count=31116
bg_free_inodes_count=32149
bg_used_dirs_count=2
)";
constexpr const char* kDefaultPlanDigest = "b557731a906928dd/536870912";

TEST(DefaultPlanGolden, WrittenFieldsAndBytesStayAsTheyWere) {
  KELVORN_SKIP_UNLESS(test::needs_tools({"sfdisk"}));
  test::TempImage image(512 * kMiB, "golden");
  DiskTarget disk{DiskSource::image_file(image.path(), 512), 0};
  disk.seams = read_run_context([](const char* name) {
                 return std::string(name) == kSourceDateEpochVariable ? kEpoch : nullptr;
               }).seams;
  test::RecordingHost host;
  RunResult result;
  PartitionPlan plan;  // the default plan: FAT32 SWAP, ext2 KOLU1 to KOLU3
  result = run_format_job(host, plan, disk);
  ASSERT_EQ(result.outcome, JobOutcome::Formatted);
  {
    std::fstream file(image.path(), std::ios::binary | std::ios::in | std::ios::out);
    file.seekp(offsetof(MasterBootRecord, disk_signature));
    file.write("\0\0\0\0", 4);
  }
  std::string fields = "[mbr]\n" + test::mbr_fields(record_at<MasterBootRecord>(image.path(), 0));
  std::vector<std::string> ext2_rests;
  for (const test::DumpedPartition& partition : test::sfdisk_partitions(image.path(), 512)) {
    if (is_extended_type(static_cast<std::uint8_t>(partition.type))) continue;
    fields += "[partition " + std::to_string(partition.number) + "]\n";
    if (partition.type != kMbrTypeLinux) {
      fields += fat32_fields(image.path(), partition.start * 512);
      continue;
    }
    ext2_fields(image.path(), partition.start * 512, &fields, &ext2_rests.emplace_back());
  }
  EXPECT_EQ(fields, kDefaultPlanFields);
  ASSERT_EQ(ext2_rests.size(), 3u);
  for (std::size_t i = 0; i < ext2_rests.size(); ++i) {
    EXPECT_EQ(ext2_rests[i], kExt2Fields) << "ext2 partition " << i + 2;
  }
  EXPECT_EQ(test::content_digest(image.path()), kDefaultPlanDigest);
}

}  // namespace
}  // namespace kelvorn
