// SPDX-License-Identifier: GPL-3.0-or-later
// FAT32 volumes made by the format entry on disk image files, judged by the
// standard checkers and readers: fsck.fat, and mtools reading the geometry and
// label back and copying a file in and out.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <ostream>
#include <random>
#include <regex>
#include <string>

#include "job/format_entries.h"
#include "fat32/fat_formatter.h"
#include "fat32/format_fat32.h"
#include "tests/support/primary_table.h"
#include "base/clock.h"
#include "os/disk_namespace.h"
#include "os/image_device.h"
#include "tests/support/image_partitions.h"
#include "tests/support/recording_host.h"
#include "tests/support/system_tools.h"

namespace kelvorn {
namespace {

using test::run_command;

constexpr std::uint64_t KiB = 1024, MiB = 1024 * KiB, GiB = 1024 * MiB;
constexpr std::uint64_t kOffset = 1 * MiB;

struct Volume {
  std::uint64_t length;  // partition length in bytes
  const char* label;
  std::uint64_t file_bytes;  // size of the file copied in and back
};

void PrintTo(const Volume& v, std::ostream* out) {
  *out << v.length << " bytes, label \"" << v.label << "\"";
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A number from minfo's report: `pattern` is the field's name as a regular
// expression, e.g. "cluster size" for "cluster size: 8 sectors".
std::uint64_t minfo_field(const std::string& report, const std::string& pattern) {
  std::smatch m;
  if (!std::regex_search(report, m, std::regex("\\n" + pattern + "[:=] *([0-9]+)"))) return ~0ull;
  return std::stoull(m[1]);
}

// The layout the formatter computes for a partition of this length.
FatFormatter expected_layout(std::uint64_t length) {
  FatFormatter fat;
  fat.size_kib = length / 1024;
  fat_establish_params(fat, DiskGeometry{0, RemovableMedia, 255, 63, 512});
  EXPECT_TRUE(fat_compute_layout(fat));
  return fat;
}

// A value of `blkid -o export`, e.g. LABEL; empty when absent.
std::string blkid_value(const std::string& report, const std::string& key) {
  std::smatch m;
  if (!std::regex_search(report, m, std::regex("(^|\\n)" + key + "=([^\\n]*)"))) return {};
  return m[2];
}

std::string trimmed_label(const char* label) {
  return std::regex_replace(std::string(label).substr(0, 11), std::regex(" +$"), "");
}

class FatCheckers : public ::testing::TestWithParam<Volume> {
 protected:
  void SetUp() override {
    for (const char* tool : {"fsck.fat", "minfo", "mlabel", "mcopy", "blkid"}) {
      if (!test::have_tool(tool)) GTEST_SKIP() << tool << " is not installed";
    }
  }

  // Formats the partition of a fresh disk image through the format entry.
  void format_image(const Volume& v) {
    image_ = std::make_unique<test::TempImage>(kOffset + v.length + 1 * MiB, "fat32-disk");
    {
      auto device = ImageDevice::open(image_->path(), true).value_or(nullptr);
      ASSERT_TRUE(device);
      ASSERT_TRUE(write_primary_table(*device, {{kOffset, v.length}}));
    }
    const std::string path = image_->path();
    const DiskSource disks([path](int, bool write) { return ImageDevice::open(path, write).value_or(nullptr); });
    test::RecordingHost host;
    ASSERT_TRUE(format_fat32(host, disks, 0, 0, v.label, {Clock::fixed_at(0x4B6ECE72), UuidSource(), {}}))
        << host.message_texts().at(0);
  }

  // fsck.fat -n on the partition, copied out of the disk image.
  void expect_fsck_clean(const Volume& v, const std::string& when) {
    const std::string partition = dir_.path() + "/partition.img";
    ASSERT_TRUE(test::extract_sparse_range(image_->path(), kOffset, v.length, partition));
    expect_partition_clean(partition, v, when);
  }

  void expect_partition_clean(const std::string& partition, const Volume&, const std::string& when) {
    test::CommandResult fsck = run_command({"fsck.fat", "-n", partition});
    EXPECT_EQ(fsck.exit_code, 0) << when << ":\n" << fsck.output;
    EXPECT_EQ(fsck.output.find("rror"), std::string::npos) << when << ":\n" << fsck.output;
  }

  std::string random_file(std::uint64_t length, const std::string& name) const {
    std::string bytes(length, '\0');
    std::mt19937 random(static_cast<unsigned>(length));
    for (char& c : bytes) c = static_cast<char>(random());
    write_file(dir_.path() + "/" + name, bytes);
    return bytes;
  }

  std::string mtools_target() const { return image_->path() + "@@" + std::to_string(kOffset); }

  std::unique_ptr<test::TempImage> image_;
  test::TempDir dir_{"fat32"};
};

// Every size: fsck.fat, the geometry through minfo, the label and serial through blkid.
TEST_P(FatCheckers, AcceptTheVolume) {
  const Volume& v = GetParam();
  ASSERT_NO_FATAL_FAILURE(format_image(v));
  expect_fsck_clean(v, "after the format");

  const FatFormatter fat = expected_layout(v.length);
  test::CommandResult info = run_command({"minfo", "-i", mtools_target(), "::"});
  ASSERT_EQ(info.exit_code, 0) << info.output;
  EXPECT_EQ(minfo_field(info.output, "cluster size"), fat.sectors_per_cluster) << info.output;
  EXPECT_EQ(minfo_field(info.output, "reserved \\(boot\\) sectors"), 32u) << info.output;
  EXPECT_EQ(minfo_field(info.output, "fats"), 2u) << info.output;
  EXPECT_EQ(minfo_field(info.output, "Big fatlen"), fat.fat_sectors) << info.output;
  EXPECT_EQ(minfo_field(info.output, "free clusters"), fat.cluster_count - 1) << info.output;
  const std::uint64_t total = fat.total_sectors < 65536 ? minfo_field(info.output, "small size")
                                                        : minfo_field(info.output, "big size");
  EXPECT_EQ(total, fat.total_sectors) << info.output;
  // The clock's 0x4B6ECE72 seconds as 1/65536 seconds, plus the start sector 2048.
  EXPECT_NE(info.output.find("serial number: CE720800"), std::string::npos) << info.output;

  test::CommandResult probe =
      run_command({"blkid", "-p", "-o", "export", "-O", std::to_string(kOffset), image_->path()});
  EXPECT_EQ(blkid_value(probe.output, "TYPE"), "vfat") << probe.output;
  EXPECT_EQ(blkid_value(probe.output, "VERSION"), "FAT32") << probe.output;
  EXPECT_EQ(blkid_value(probe.output, "UUID"), "CE72-0800") << probe.output;
  EXPECT_EQ(blkid_value(probe.output, "LABEL"), trimmed_label(v.label)) << probe.output;
}

// A file copied in reads back identical and fsck.fat stays clean. mtools reads
// FAT32 only from 65,525 clusters on (and then reads the label back too); the
// smaller volumes go to the kernel's own FAT driver where this machine has one.
TEST_P(FatCheckers, HoldAFile) {
  const Volume& v = GetParam();
  const bool small = expected_layout(v.length).cluster_count < 65525;
  if (small && !(test::is_root() && test::have_loop_devices())) {
    GTEST_SKIP() << "a FAT32 volume this small needs the kernel's driver: root and loop devices";
  }
  ASSERT_NO_FATAL_FAILURE(format_image(v));
  const std::string bytes = random_file(v.file_bytes, "in.bin");
  const std::string in = dir_.path() + "/in.bin", out = dir_.path() + "/out.bin";
  if (small) {
    const std::string partition = dir_.path() + "/partition.img";
    ASSERT_TRUE(test::extract_sparse_range(image_->path(), kOffset, v.length, partition));
    test::LoopDevice loop(partition);
    ASSERT_FALSE(loop.device().empty());
    test::TempDir mount_point("fat32-mount");
    test::CommandResult mount = run_command({"mount", "-t", "vfat", loop.device(), mount_point.path()});
    if (mount.exit_code != 0) GTEST_SKIP() << "the kernel mounts no vfat here";
    write_file(mount_point.path() + "/DATA.BIN", bytes);
    ASSERT_EQ(run_command({"umount", mount_point.path()}).exit_code, 0);
    ASSERT_EQ(run_command({"mount", "-t", "vfat", "-o", "ro", loop.device(), mount_point.path()}).exit_code,
              0);
    EXPECT_TRUE(read_file(mount_point.path() + "/DATA.BIN") == bytes) << "the file reads back identical";
    ASSERT_EQ(run_command({"umount", mount_point.path()}).exit_code, 0);
    expect_partition_clean(partition, v, "after the kernel wrote a file");
    return;
  }

  test::CommandResult label = run_command({"mlabel", "-s", "-i", mtools_target(), "::"});
  ASSERT_EQ(label.exit_code, 0) << label.output;
  const std::string trimmed = trimmed_label(v.label);
  EXPECT_NE(label.output.find(trimmed.empty() ? "has no label" : "Volume label is " + trimmed),
            std::string::npos)
      << label.output;
  test::CommandResult copy = run_command({"mcopy", "-i", mtools_target(), in, "::/DATA.BIN"});
  ASSERT_EQ(copy.exit_code, 0) << copy.output;
  copy = run_command({"mcopy", "-n", "-i", mtools_target(), "::/DATA.BIN", out});
  ASSERT_EQ(copy.exit_code, 0) << copy.output;
  EXPECT_TRUE(read_file(out) == bytes) << "the file reads back identical";
  expect_fsck_clean(v, "after copying a file in");
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, FatCheckers,
    ::testing::Values(Volume{49 * KiB, "TINY", 8 * KiB}, Volume{1 * MiB, "", 100 * KiB},
                      Volume{31 * MiB, "Data", 1 * MiB}, Volume{32 * MiB, "DATA", 1 * MiB},
                      Volume{100 * MiB, "ABCDEFGHIJKL", 3 * MiB}, Volume{200 * MiB, "", 3 * MiB},
                      Volume{256 * MiB - KiB, "EDGE", 3 * MiB}, Volume{1 * GiB + 512, "DATA", 3 * MiB},
                      Volume{8 * GiB, "EIGHT", 3 * MiB}, Volume{64 * GiB, "BIG", 3 * MiB}),
    [](const ::testing::TestParamInfo<Volume>& info) {
      return "kib_" + std::to_string(info.param.length / KiB);
    });

}  // namespace
}  // namespace kelvorn
