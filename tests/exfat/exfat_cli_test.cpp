// SPDX-License-Identifier: GPL-3.0-or-later
// exFAT through kelvorn-cli on image files: a partition filled from a folder
// that fits to the last cluster is clean under fsck.exfat; one cluster more,
// a name exFAT cannot hold, two names equal but for case and a label too long
// are refused before anything is written (the image's checksum is what it
// was); two runs under SOURCE_DATE_EPOCH give the same bytes.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "exfat/exfat_content.h"
#include "exfat/exfat_geometry.h"
#include "tests/cli/image_checks.h"
#include "tests/exfat/exfat_test_volume.h"
#include "tests/support/system_tools.h"
#include "tests/support/test_needs.h"

namespace kelvorn {
namespace {

using test::MiB;
using test::run_command;

constexpr std::uint64_t kImageBytes = 200 * MiB;

void sized_file(const std::string& path, std::uint64_t size) {
  const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
  (void)!::pwrite(fd, "data", 4, 0);
  (void)!::ftruncate(fd, static_cast<off_t>(size));
  ::close(fd);
}

std::string checksum(const std::string& path) { return run_command({"sha256sum", path}).output.substr(0, 64); }

// The VolumeSerialNumber of each exFAT partition of `image`, in table order.
std::vector<std::string> serials(const std::string& image) {
  std::vector<std::string> out;
  std::ifstream in(image, std::ios::binary);
  for (const test::DumpedPartition& p : test::sfdisk_partitions(image, 512)) {
    std::string serial(4, '\0');
    in.seekg(static_cast<std::streamoff>(p.start * 512 + 100));
    in.read(serial.data(), 4);
    out.push_back(serial);
  }
  return out;
}

struct Stick {
  test::TempDir work{"exfat-cli"};
  std::string image = work.path() + "/stick.img";
  std::string source = work.path() + "/files";

  Stick() {
    std::filesystem::create_directory(source);
    std::ofstream(image).close();
    std::filesystem::resize_file(image, kImageBytes);
  }

  test::CliRun format(const std::string& partitions = "exfat:STICK") const {
    return test::run_cli({"format", "--image", image, "--settings", work.path() + "/kelvorn.ini", "--partitions",
                          partitions, "--content", "1=" + source, "--yes"});
  }

  // The one partition's place, as sfdisk reads it.
  test::DumpedPartition partition() const {
    const std::vector<test::DumpedPartition> table = test::sfdisk_partitions(image, 512);
    return table.empty() ? test::DumpedPartition{} : table.front();
  }

  std::string partition_file() const {
    const test::DumpedPartition p = partition();
    const std::string file = work.path() + "/part.img";
    EXPECT_TRUE(test::extract_sparse_range(image, p.start * 512, p.size * 512, file));
    return file;
  }
};

// The folder's one file sized to fill the partition to its last cluster, then one cluster more.
TEST(ExfatCli, FillsToTheLastClusterAndNoFurther) {
  KELVORN_SKIP_UNLESS(test::needs_tools({"sfdisk", "fsck.exfat", "sha256sum"}));
  Stick stick;
  sized_file(stick.source + "/fill.bin", 0);
  ASSERT_EQ(stick.format().status, 0);
  const test::DumpedPartition p = stick.partition();
  ExfatGeometry geometry;
  ASSERT_FALSE(exfat_compute_geometry(p.start * 512, p.size * 512, 512, &geometry));
  SourceTree tree;
  std::string why;
  ASSERT_TRUE(scan_source_tree(stick.source, {}, &tree, &why)) << why;
  const ExfatContentRoom room = exfat_content_room(geometry, tree);
  const std::uint64_t full = room.room_bytes - room.needed_bytes;

  sized_file(stick.source + "/fill.bin", full + 1);
  const std::string before = checksum(stick.image);
  const test::CliRun refused = stick.format();
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("Files for Partition 1 need"), std::string::npos) << refused.err;
  EXPECT_EQ(checksum(stick.image), before);

  sized_file(stick.source + "/fill.bin", full);
  const test::CliRun filled = stick.format();
  ASSERT_EQ(filled.status, 0) << filled.err;
  const std::string partition = stick.partition_file();
  EXPECT_TRUE(test::fsck_clean(partition));
  const test::CommandResult dump = run_command({"dump.exfat", partition});
  EXPECT_EQ(test::dump_field(dump.output, "Free Clusters"), "0") << dump.output;
}

TEST(ExfatCli, WhatItCannotHoldIsRefusedUnwritten) {
  KELVORN_SKIP_UNLESS(test::needs_tools({"sha256sum"}));
  struct Case {
    std::vector<const char*> names;
    std::string message;  // SRC stands for the folder
    const char* partitions = "exfat:STICK";
    int status = 1;
  } cases[] = {
      {{"Notes.txt", "NOTES.TXT"},
       "Files for Partition 1: SRC/NOTES.TXT and SRC/Notes.txt: exFAT can't hold both names (exFAT does not tell letter case apart)"},
      {{"straße", "STRASSE", "STRAßE"},
       "SRC/STRAßE and SRC/straße: exFAT can't hold both names (exFAT does not tell letter case apart)"},
      {{"a:b"}, "Files for Partition 1: SRC/a:b: exFAT can't hold this name (contains ':')"},
      {{"a\\b"}, "SRC/a\\b: exFAT can't hold this name (contains '\\')"},
      {{"caf\xE9"}, "SRC/caf\\xe9: exFAT can't hold this name (is not UTF-8 text)"},
      {{"fine.txt"}, "Label of Partition 1 is too long: an exFAT label has at most 11 UTF-16 code units",
       "exfat:TWELVE CHARS", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    Stick stick;
    for (const char* name : c.names) std::ofstream(stick.source + "/" + name) << name;
    const std::string before = checksum(stick.image);
    const test::CliRun run = stick.format(c.partitions);
    std::string message = c.message;
    for (std::size_t at; (at = message.find("SRC")) != std::string::npos;) message.replace(at, 3, stick.source);
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_NE(run.err.find(message), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("WARNING"), std::string::npos) << "refused before the warning";
    EXPECT_EQ(checksum(stick.image), before);
  }
}

// Two runs under SOURCE_DATE_EPOCH give the same bytes, the two partitions of
// a run different serial numbers; two runs without it differ in them.
TEST(ExfatCli, SameBytesUnderSourceDateEpoch) {
  KELVORN_SKIP_UNLESS(test::needs_tools({"cmp", "sfdisk"}));
  Stick one, two;
  for (Stick* stick : {&one, &two}) {
    std::ofstream(stick->source + "/hello.txt") << "hello\n";
    std::filesystem::create_directory(stick->source + "/folder");
    std::ofstream(stick->source + "/folder/inner.txt") << "inner\n";
    std::filesystem::last_write_time(stick->source + "/hello.txt",
                                     std::filesystem::file_time_type::clock::now() - std::chrono::hours(24));
  }
  test::set_environment("SOURCE_DATE_EPOCH", "1700000000");
  const test::CliRun a = one.format("exfat:SAME,exfat:SAME");
  const test::CliRun b = two.format("exfat:SAME,exfat:SAME");
  test::set_environment("SOURCE_DATE_EPOCH", "");
  ASSERT_EQ(a.status, 0) << a.err;
  ASSERT_EQ(b.status, 0) << b.err;
  // Alike but for the disk signature (bytes 440 to 443).
  EXPECT_EQ(run_command({"cmp", "-n", "440", one.image, two.image}).exit_code, 0);
  EXPECT_EQ(run_command({"cmp", "-i", "444", one.image, two.image}).exit_code, 0);
  const std::vector<std::string> fixed = serials(one.image);
  ASSERT_EQ(fixed.size(), 2u);
  EXPECT_NE(fixed[0], fixed[1]) << "each partition of a run its own serial number";

  ASSERT_EQ(one.format("exfat:SAME,exfat:SAME").status, 0);
  ASSERT_EQ(two.format("exfat:SAME,exfat:SAME").status, 0);
  const std::vector<std::string> first = serials(one.image), second = serials(two.image);
  ASSERT_EQ(first.size(), 2u);
  ASSERT_EQ(second.size(), 2u);
  EXPECT_NE(first[0], second[0]) << "runs at different times, different serial numbers";
  EXPECT_NE(first[0], fixed[0]);
}

// The plan keeps an exFAT slot as type 2 and shows it by name.
TEST(ExfatCli, PlanStoresExfatAsTypeTwo) {
  test::TempDir work("exfat-plan");
  const std::string settings = work.path() + "/kelvorn.ini";
  const test::CliRun stored = test::run_cli({"plan", "--settings", settings, "--partitions", "EXFAT:Grüße,fat32:A"});
  ASSERT_EQ(stored.status, 0) << stored.err;
  EXPECT_NE(stored.out.find("Partition 1: exFAT  Grüße\n"), std::string::npos) << stored.out;
  std::ifstream in(settings);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("Type1=2\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Type2=0\n"), std::string::npos) << text;
  const test::CliRun shown = test::run_cli({"plan", "--settings", settings});
  EXPECT_NE(shown.out.find("Partition 1: exFAT  Grüße\n"), std::string::npos) << shown.out;
}

}  // namespace
}  // namespace kelvorn
