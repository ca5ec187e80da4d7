// SPDX-License-Identifier: GPL-3.0-or-later
// kelvorn-cli format with a GUID partition table on image files: a 3 TiB disk
// of eight mixed partitions judged by sgdisk, by its fields and by every
// partition's checker; a 4 TiB disk that gets a GPT unasked and refuses an
// MBR; the GUIDs of two disks of one run and of two runs; MBR, GPT and MBR
// again over one image with only the newest table seen; the bad arguments;
// an MBR on 1 MiB boundaries.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "tests/cli/image_checks.h"
#include "tests/support/gpt_fields.h"
#include "tests/support/image_partitions.h"
#include "tests/support/system_tools.h"
#include "tests/support/test_needs.h"

namespace kelvorn {
namespace {

// Puts the subcommand in front of the caller's arguments and the confirmation and settings path
// behind them. Every call with the same dir shares one s.ini, so what an earlier run or plan
// stored there can reach a later one. BadTableArgumentsAndAStoredGptPlan depends on that.
test::CliRun format(const test::TempDir& dir, std::vector<std::string> args) {
  args.insert(args.begin(), "format");
  args.insert(args.end(), {"--yes", "--settings", dir.path() + "/s.ini"});
  return test::run_cli(args);
}

// Only the text comes back and the exit status is dropped, so callers must search it for "No
// problems found".
std::string sgdisk_verdict(const std::string& image) {
  return test::run_command({"sgdisk", "-v", image}).output;
}

// Uses the file's length, not its allocated blocks, so a sparse image counts in full: 3 TiB at 512
// bytes gives 6442450944 sectors. A trailing part of a sector is dropped.
std::uint64_t sectors_of(const std::string& image, std::uint32_t sector) {
  return std::filesystem::file_size(image) / sector;
}

// Whether the file holds no data at all (every byte a hole).
bool only_holes(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY);
  // SEEK_DATA from offset 0 fails with ENXIO when no data follows. Another error, such as EBADF
  // after a failed open, gives false, so a missing file does not pass as untouched.
  const off_t data = lseek(fd, 0, SEEK_DATA);
  // errno is read before close, which may overwrite it.
  const bool none = data < 0 && errno == ENXIO;
  close(fd);
  return none;
}

// Holds SOURCE_DATE_EPOCH for one scope. The destructor sets the empty string and does not bring
// back an earlier value, so an inner scope would end the setting of an outer one.
class ScopedEpoch {
 public:
  explicit ScopedEpoch(const char* value) { test::set_environment("SOURCE_DATE_EPOCH", value); }
  ~ScopedEpoch() { test::set_environment("SOURCE_DATE_EPOCH", ""); }
};

TEST(CliGpt, ThreeTebibytesOfEightMixedPartitions) {
  KELVORN_SKIP_UNLESS(test::needs_tools({"sgdisk", "sfdisk", "fsck.fat", "e2fsck", "blkid"}));
  test::TempDir dir("gpt3t");
  const std::string image = dir.path() + "/big.img";
  const std::string labels[8] = {"A1", "B2", "C3", "D4", "E5", "F6", "G7", "H8"};
  const test::CliRun run = format(dir, {"--image", image, "--size", "3T", "--table", "gpt", "--partitions",
                                        "fat32:A1,ext2:B2,fat32:C3,ext2:D4,ext2:E5,fat32:F6,ext2:G7,fat32:H8"});
  ASSERT_EQ(run.status, 0) << run.err << run.out;
  EXPECT_NE(run.err.find("Partition table: GPT"), std::string::npos) << run.err;

  const std::string verdict = sgdisk_verdict(image);
  EXPECT_NE(verdict.find("No problems found"), std::string::npos) << verdict;
  // Follows the order of the --partitions list above. The type GUIDs expected here and the type
  // bytes checked at the end both come from it, so the list, labels and this array must change
  // together.
  const bool ext2[8] = {false, true, false, true, true, false, true, false};
  std::vector<test::ExpectedGptPartition> expected;
  for (int k = 0; k < 8; ++k) {
    // The label is widened one char at a time to UTF-16, which is right only for ASCII labels.
    expected.push_back({ext2[k] ? kGptTypeLinuxData : kGptTypeBasicData, std::u16string(labels[k].begin(), labels[k].end())});
  }
  const test::SeenGpt seen = test::expect_gpt_fields(test::file_reader(image), 512, sectors_of(image, 512), expected);
  // The seed's equal cylinder shares, each rounded down to whole MiB.
  const std::uint64_t cylinders = (3ull << 40) / (255 * 63 * 512);
  // Dividing by 8 first drops the cylinders that cannot be shared equally. Here 401024 cylinders
  // give 50128 each, or 412316835840 bytes; that is just short of 393216 MiB, so it rounds down to
  // 393215 MiB, and at 2048 sectors per MiB the share is 805304320 sectors.
  const std::uint64_t share = cylinders / 8 * (255 * 63 * 512) / (1 << 20) * 2048;
  ASSERT_EQ(seen.spans.size(), 8u);
  // last_lba is the partition's last sector, not the one after it, hence the + 1.
  for (const GptSpan& span : seen.spans) EXPECT_EQ(span.last_lba - span.first_lba + 1, share);

  const std::vector<test::CheckedPartition> checked = test::check_partitions(image, 512);
  ASSERT_EQ(checked.size(), 8u);
  for (std::size_t k = 0; k < checked.size(); ++k) {
    EXPECT_EQ(checked[k].checker_exit, 0) << "partition " << k + 1 << ": " << checked[k].checker_output;
    EXPECT_EQ(checked[k].label, labels[k]);
    // The type is compared as an MBR type byte although the table is a GPT: 0x83 for ext2 and 0x0B
    // for FAT32.
    EXPECT_EQ(checked[k].table.type, ext2[k] ? 0x83 : 0x0B);
  }
}

// exFAT on a GPT: basic data partitions on 1 MiB boundaries, judged by
// sgdisk, by the entries' fields and by fsck.exfat beside FAT32 and ext2
// volumes.
TEST(CliGpt, ExfatPartitionsBesideFat32AndExt2) {
  KELVORN_SKIP_UNLESS(test::needs_tools({"sgdisk", "sfdisk", "fsck.fat", "fsck.exfat", "e2fsck", "blkid"}));
  test::TempDir dir("gptexfat");
  const std::string image = dir.path() + "/disk.img";
  const test::CliRun run =
      format(dir, {"--image", image, "--size", "2G", "--table", "gpt", "--partitions", "exfat:A,fat32:B,exfat:C,ext2:D"});
  ASSERT_EQ(run.status, 0) << run.err << run.out;
  const std::string verdict = sgdisk_verdict(image);
  EXPECT_NE(verdict.find("No problems found"), std::string::npos) << verdict;
  // FAT32 and exFAT share the basic data GUID, so these fields cannot tell A from B. The checker
  // names compared further down make that distinction.
  const std::vector<test::ExpectedGptPartition> expected = {
      {kGptTypeBasicData, u"A"}, {kGptTypeBasicData, u"B"}, {kGptTypeBasicData, u"C"}, {kGptTypeLinuxData, u"D"}};
  const test::SeenGpt seen = test::expect_gpt_fields(test::file_reader(image), 512, sectors_of(image, 512), expected);
  ASSERT_EQ(seen.spans.size(), 4u);
  // 2048 sectors of 512 bytes are 1 MiB.
  for (const GptSpan& span : seen.spans) EXPECT_EQ(span.first_lba % 2048, 0u) << span.first_lba;

  const std::vector<test::CheckedPartition> checked = test::check_partitions(image, 512);
  ASSERT_EQ(checked.size(), 4u);
  // Text looked for in each checker's output, in partition order. It shows which checker ran, so
  // an exFAT partition taken for FAT32 fails even if the exit status is 0. fsck.exfat is
  // recognised by its package name, exfatprogs.
  const char* const checkers[4] = {"exfatprogs", "fsck.fat", "exfatprogs", "e2fsck"};
  const std::string labels[4] = {"A", "B", "C", "D"};
  for (std::size_t k = 0; k < checked.size(); ++k) {
    EXPECT_EQ(checked[k].checker_exit, 0) << "partition " << k + 1 << ": " << checked[k].checker_output;
    EXPECT_NE(checked[k].checker_output.find(checkers[k]), std::string::npos) << checked[k].checker_output;
    EXPECT_EQ(checked[k].label, labels[k]);
  }
}

// The table regions of an image: its first and last 64 KiB.
std::string table_bytes(const std::string& image) {
  // Reading both ends avoids going through a 4 TiB file. With the usual 128 entries of 128 bytes,
  // the primary GPT and its protective MBR take 34 sectors (17 KiB) and the backup 33, so 64 KiB
  // covers either. The image must be at least 64 KiB long for the seek from the end to work.
  std::ifstream in(image, std::ios::binary);
  std::string head(64 << 10, '\0'), tail(64 << 10, '\0');
  in.read(head.data(), static_cast<std::streamsize>(head.size()));
  in.seekg(-static_cast<std::streamoff>(tail.size()), std::ios::end);
  in.read(tail.data(), static_cast<std::streamsize>(tail.size()));
  return head + tail;
}

TEST(CliGpt, FourTebibytesGetAGptUnaskedAndRefuseAnMbr) {
  KELVORN_SKIP_UNLESS(test::needs_tools({"sgdisk", "sfdisk"}));
  test::TempDir dir("gpt4t");
  test::TempImage image(4ull << 40, "gpt4t");
  // The refusal comes first, while the image is still one hole, so that any write would show. An
  // MBR holds 32-bit sector numbers: 2^32 sectors of 512 bytes are 2 TiB, and this disk has 2^33.
  test::CliRun run = format(dir, {"--image", image.path(), "--table", "mbr", "--partitions", "fat32:A,ext2:B"});
  EXPECT_EQ(run.status, 1) << run.err << run.out;
  EXPECT_TRUE(only_holes(image.path())) << "the refused run wrote to the image";

  run = format(dir, {"--image", image.path(), "--partitions", "fat32:A,ext2:B"});
  ASSERT_EQ(run.status, 0) << run.err << run.out;
  EXPECT_NE(run.err.find("The disk gets a GPT partition table."), std::string::npos) << run.err;
  std::string dump;
  EXPECT_EQ(test::sfdisk_partitions(image.path(), 512, &dump).size(), 2u) << dump;
  EXPECT_NE(dump.find("label: gpt"), std::string::npos) << dump;
  const std::string verdict = sgdisk_verdict(image.path());
  EXPECT_NE(verdict.find("No problems found"), std::string::npos) << verdict;

  // The same image with --table mbr: refused with the reason and the way out, its table as it was.
  const std::string before = table_bytes(image.path());
  run = format(dir, {"--image", image.path(), "--table", "mbr", "--partitions", "fat32:A,ext2:B"});
  EXPECT_EQ(run.status, 1) << run.err << run.out;
  EXPECT_NE(run.err.find("The disk is too large for an MBR partition table: with 512-byte sectors an MBR "
                         "addresses only its first 2 TiB.\n--table gpt writes a GPT partition table"),
            std::string::npos)
      << run.err;
  // Compared inside EXPECT_TRUE so that a failure does not print 128 KiB of binary data.
  EXPECT_TRUE(table_bytes(image.path()) == before) << "the refused run changed the table";
}

std::string dump_of(const std::string& image) {
  std::string dump;
  test::sfdisk_partitions(image, 512, &dump);
  return dump;
}

// The disk's GUID and its partitions' GUIDs as sfdisk shows them.
std::vector<std::string> guids_of(const std::string& image) {
  const std::string dump = dump_of(image);
  std::vector<std::string> guids;
  for (const char* key : {"label-id: ", "uuid="}) {
    // The label-id line gives the disk's GUID and each uuid= field a partition's, so a disk of
    // three partitions yields four strings, the disk's first. A GUID is 36 characters long: 32 hex
    // digits and 4 hyphens.
    for (std::size_t at = dump.find(key); at != std::string::npos; at = dump.find(key, at + 1)) {
      guids.push_back(dump.substr(at + std::strlen(key), 36));
    }
  }
  return guids;
}

TEST(CliGpt, EveryDiskGetsGuidsOfItsOwnAndRunsRepeatUnderSourceDateEpoch) {
  KELVORN_SKIP_UNLESS(test::needs_tools({"sfdisk", "cmp"}));
  test::TempDir dir("gptguids");
  const std::string a = dir.path() + "/a.img", b = dir.path() + "/b.img";
  const std::vector<std::string> common = {"--size", "256M", "--table", "gpt", "--partitions", "fat32:A,ext2:B,ext2:C"};
  auto run = [&](std::vector<std::string> images) {
    std::vector<std::string> args;
    for (const std::string& image : images) args.insert(args.end(), {"--image", image});
    args.insert(args.end(), common.begin(), common.end());
    const test::CliRun done = format(dir, args);
    EXPECT_EQ(done.status, 0) << done.err << done.out;
  };
  for (const char* epoch : {"", "1767225600"}) {
    SCOPED_TRACE(*epoch ? "under SOURCE_DATE_EPOCH" : "random");
    ScopedEpoch scoped(epoch);
    // Each pass starts without the images of the one before. On the first pass there is nothing to
    // remove, which is not an error.
    std::filesystem::remove(a), std::filesystem::remove(b);
    run({a, b});
    std::set<std::string> all;
    for (const std::string& image : {a, b}) {
      const std::vector<std::string> guids = guids_of(image);
      EXPECT_EQ(guids.size(), 4u) << dump_of(image);
      all.insert(guids.begin(), guids.end());
    }
    // Each disk has one GUID of its own and three for its partitions, so two disks make eight. The
    // set drops duplicates, so a smaller size means a GUID was repeated, between the disks or
    // within one.
    EXPECT_EQ(all.size(), 8u) << "two disks of one run share a GUID: " << testing::PrintToString(all);
  }
  ScopedEpoch scoped("1767225600");
  // The images left by the loop's last pass, made under the same epoch, become the reference.
  // Moving them aside lets the new runs use the same paths.
  std::filesystem::rename(a, a + ".first");
  std::filesystem::rename(b, b + ".first");
  run({a});
  // b was the second disk of a two-disk run and is now alone in its run. Equality with b.img.first
  // therefore also shows that its bytes do not depend on its place among the disks of a run.
  run({b});
  for (const std::string& image : {a, b}) {
    const test::CommandResult same = test::run_command({"cmp", image, image + ".first"});
    EXPECT_EQ(same.exit_code, 0) << "two runs of one image differ: " << same.output;
  }
}

// What the readers see of an image's table.
struct Seen {
  std::string wipefs, blkid, gdisk;
};

Seen seen_by_readers(const std::string& image) {
  // The order must match the fields of Seen; all three are strings, so a swap would still compile.
  // The options keep the readers from changing the image: wipefs -n erases nothing and gdisk -l
  // only lists. blkid -p probes the image itself instead of using its cache.
  return {test::run_command({"wipefs", "-n", image}).output, test::run_command({"blkid", "-p", image}).output,
          test::run_command({"gdisk", "-l", image}).output};
}

TEST(CliGpt, MbrThenGptThenMbrLeavesOnlyTheNewestTable) {
  KELVORN_SKIP_UNLESS(test::needs_tools({"sfdisk", "wipefs", "blkid", "gdisk", "sgdisk"}));
  test::TempDir dir("tableswap");
  test::TempImage image(512ull << 20, "tableswap");
  const std::string five = "fat32:A,ext2:B,ext2:C,ext2:D,fat32:E";

  ASSERT_EQ(format(dir, {"--image", image.path(), "--partitions", five}).status, 0);
  // An MBR has four primary entries, so five partitions become three primaries, an extended one
  // and two logical ones, six entries in all. A GPT needs no extended partition and lists five.
  EXPECT_EQ(test::sfdisk_partitions(image.path(), 512).size(), 6u) << "five partitions and the extended one";

  ASSERT_EQ(format(dir, {"--image", image.path(), "--table", "gpt", "--partitions", five}).status, 0);
  Seen seen = seen_by_readers(image.path());
  // A GPT disk still carries a protective MBR, but wipefs reports that as PMBR, so "dos" would
  // mean the old table is still seen.
  EXPECT_EQ(seen.wipefs.find("dos"), std::string::npos) << seen.wipefs;
  EXPECT_NE(seen.wipefs.find("gpt"), std::string::npos) << seen.wipefs;
  EXPECT_NE(seen.blkid.find("PTTYPE=\"gpt\""), std::string::npos) << seen.blkid;
  EXPECT_NE(seen.gdisk.find("MBR: protective"), std::string::npos) << seen.gdisk;
  EXPECT_NE(seen.gdisk.find("GPT: present"), std::string::npos) << seen.gdisk;
  const std::vector<test::DumpedPartition> gpt = test::sfdisk_partitions(image.path(), 512);
  ASSERT_EQ(gpt.size(), 5u) << "an EBR of the old chain is still found";
  for (const test::DumpedPartition& part : gpt) EXPECT_FALSE(part.type_guid.empty());
  EXPECT_NE(sgdisk_verdict(image.path()).find("No problems found"), std::string::npos);

  ASSERT_EQ(format(dir, {"--image", image.path(), "--table", "mbr", "--partitions", five}).status, 0);
  seen = seen_by_readers(image.path());
  EXPECT_EQ(seen.wipefs.find("gpt"), std::string::npos) << seen.wipefs;
  EXPECT_EQ(seen.wipefs.find("PMBR"), std::string::npos) << seen.wipefs;
  EXPECT_NE(seen.wipefs.find("dos"), std::string::npos) << seen.wipefs;
  EXPECT_NE(seen.blkid.find("PTTYPE=\"dos\""), std::string::npos) << seen.blkid;
  EXPECT_EQ(seen.blkid.find("gpt"), std::string::npos) << seen.blkid;
  EXPECT_NE(seen.gdisk.find("MBR: MBR only"), std::string::npos) << seen.gdisk;
  // A GPT has a second header at the end of the disk, and gdisk reads both. "not present"
  // therefore needs the backup gone as well as the primary.
  EXPECT_NE(seen.gdisk.find("GPT: not present"), std::string::npos) << seen.gdisk;
  EXPECT_EQ(test::sfdisk_partitions(image.path(), 512).size(), 6u);
  for (const test::CheckedPartition& part : test::check_partitions(image.path(), 512)) {
    EXPECT_EQ(part.checker_exit, 0) << part.checker_output;
  }
}

TEST(CliGpt, BadTableArgumentsAndAStoredGptPlan) {
  test::TempDir dir("gptargs");
  const std::string image = dir.path() + "/x.img";
  // Exit status 2 marks arguments the command line rejects; the refused MBR on the 4 TiB disk and
  // the sizes that do not fit end with 1.
  test::CliRun run = format(dir, {"--image", image, "--size", "64M", "--table", "dos"});
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("--table takes mbr or gpt"), std::string::npos) << run.err;
  EXPECT_FALSE(std::filesystem::exists(image));
  run = test::run_cli({"plan", "--settings", dir.path() + "/s.ini", "--table", ""});
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("--table takes mbr or gpt"), std::string::npos) << run.err;

  run = test::run_cli({"plan", "--settings", dir.path() + "/s.ini", "--table", "GPT"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("Partition table: GPT\n"), std::string::npos) << run.out;
  std::ifstream stored(dir.path() + "/s.ini");
  EXPECT_NE(std::string(std::istreambuf_iterator<char>(stored), {}).find("Table=GPT"), std::string::npos);
  // Neither --table nor --partitions is given, so the GPT comes from the plan just stored in
  // s.ini.
  run = format(dir, {"--image", image, "--size", "256M"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(dump_of(image).find("label: gpt"), std::string::npos);

  run = test::run_cli({"plan", "--settings", dir.path() + "/s.ini", "--table", "mbr"});
  ASSERT_EQ(run.status, 0) << run.err;
  // The plan names the table only when it is not the plain MBR, so the missing line is the
  // expected sign of the switch back.
  EXPECT_EQ(run.out.find("Partition table"), std::string::npos) << run.out;
}

TEST(CliGpt, SizesInMebibytesAndTheRestForTheLast) {
  test::TempDir dir("gptsizes");
  test::TempImage image(1ull << 30, "gptsizes");
  const test::CliRun run =
      format(dir, {"--image", image.path(), "--table", "gpt", "--partitions", "fat32:A,ext2:B,ext2:C", "--sizes", "100,200"});
  ASSERT_EQ(run.status, 0) << run.err << run.out;
  const std::uint64_t n = (1ull << 30) / 512;
  const test::SeenGpt seen = test::expect_gpt_fields(
      test::file_reader(image.path()), 512, n,
      {{kGptTypeBasicData, u"A"}, {kGptTypeLinuxData, u"B"}, {kGptTypeLinuxData, u"C"}});
  ASSERT_EQ(seen.spans.size(), 3u);
  // The first MiB is kept for the table, so A starts at sector 2048 and its 100 MiB end at 206847.
  // B's 200 MiB follow at once, from 206848 to 616447.
  EXPECT_EQ(seen.spans[0], (GptSpan{2048, 2048 + 100 * 2048 - 1}));
  EXPECT_EQ(seen.spans[1], (GptSpan{2048 + 100 * 2048, 2048 + 300 * 2048 - 1}));
  // The backup GPT sits in the disk's last MiB, so C ends at sector 2095103, just below the 1023
  // MiB mark, and gets 722 MiB.
  EXPECT_EQ(seen.spans[2].last_lba, 1023 * 2048 - 1) << "the last takes the rest up to the last whole MiB";

  // Sizes whose cylinders add up but whose MiB do not fit the usable range: refused, nothing written.
  test::TempImage fresh(1ull << 30, "gptsizes");
  // A 1 GiB image has 130 whole cylinders of 8225280 bytes; 522 MiB holds 66 of them and 509 MiB
  // holds 64, exactly 130. In MiB they need 1031, while the first and the last MiB of the 1024 go
  // to the GPT, leaving 1022.
  const test::CliRun refused =
      format(dir, {"--image", fresh.path(), "--table", "gpt", "--partitions", "fat32:A,ext2:B", "--sizes", "522,509"});
  EXPECT_EQ(refused.status, 1) << refused.err;
  EXPECT_NE(refused.err.find("The partitions need 1031 MiB, but the GPT partition table leaves 1022 MiB of the disk "
                             "for them."),
            std::string::npos)
      << refused.err;
  EXPECT_TRUE(only_holes(fresh.path()));
}

TEST(CliAlignedMbr, EveryPartitionAndEbrStartsOnAMebibyte) {
  KELVORN_SKIP_UNLESS(test::needs_tools({"sfdisk", "fsck.fat", "e2fsck", "blkid"}));
  test::TempDir dir("alignedmbr");
  test::TempImage image(1ull << 30, "alignedmbr");
  const test::CliRun run = format(dir, {"--image", image.path(), "--align", "1M", "--partitions",
                                        "fat32:A,ext2:B,ext2:C,fat32:D,ext2:E,fat32:F"});
  ASSERT_EQ(run.status, 0) << run.err << run.out;
  EXPECT_NE(run.err.find("Partition table: MBR on 1 MiB boundaries"), std::string::npos) << run.err;
  std::string dump;
  const std::vector<test::DumpedPartition> parts = test::sfdisk_partitions(image.path(), 512, &dump);
  // Six partitions on an MBR are three primaries, the extended one and three logical ones.
  ASSERT_EQ(parts.size(), 7u) << dump;
  EXPECT_NE(dump.find("label: dos"), std::string::npos) << dump;
  for (const test::DumpedPartition& part : parts) {
    EXPECT_EQ(part.start % 2048, 0u) << "partition " << part.number << " of\n" << dump;
    // Type 0x05 is the extended partition, which is held only to an aligned start; its size is
    // left unchecked.
    if (part.type != 0x05) {
      EXPECT_EQ(part.size % 2048, 0u) << "partition " << part.number;
    }
  }
  EXPECT_EQ(test::run_command({"sfdisk", "-V", image.path()}).exit_code, 0);
  for (const test::CheckedPartition& part : test::check_partitions(image.path(), 512)) {
    EXPECT_EQ(part.checker_exit, 0) << part.table.number << ": " << part.checker_output;
  }
  const test::CliRun bad = format(dir, {"--image", image.path(), "--align", "2M"});
  EXPECT_EQ(bad.status, 2);
  EXPECT_NE(bad.err.find("--align takes 1M or cylinder"), std::string::npos) << bad.err;
}

}  // namespace
}  // namespace kelvorn
