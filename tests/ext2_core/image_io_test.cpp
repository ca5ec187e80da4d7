// SPDX-License-Identifier: GPL-3.0-or-later
// The same transfers on disk image files of 512- and 4096-byte sectors: the
// read-modify-write of part of a sector keeps the rest of it, and an image that
// ends inside the partition gives a real short read that fails the transfer.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <memory>
#include <vector>

#include "ext2_test_fs.h"
#include "tests/support/fault_device.h"
#include "os/image_device.h"
#include "tests/support/system_tools.h"

namespace kelvorn::test {
namespace {

constexpr std::uint64_t kWindow = 65536;
constexpr std::uint64_t kPartition = 256 * 1024;
constexpr std::uint64_t kImage = kWindow + kPartition + kWindow;

std::uint8_t pattern_at(std::uint64_t position) { return static_cast<std::uint8_t>(position * 7 + (position >> 9)); }

class ImageIo : public ::testing::TestWithParam<std::uint32_t> {
 protected:
  void SetUp() override {
    sector_ = GetParam();
    image_ = std::make_unique<TempImage>(kImage, "ext2-io");
    std::vector<std::uint8_t> fill(kImage);
    for (std::uint64_t i = 0; i < kImage; ++i) fill[i] = pattern_at(i);
    write_file(0, fill);
    device_ = ImageDevice::open(image_->path(), true, sector_).value_or(nullptr);
    ASSERT_NE(device_, nullptr);
    faults_ = std::make_unique<FaultDevice>(*device_, script_);
    t_.fs.partition_length = kPartition;
    t_.attach(*faults_, sector_, kWindow);
  }
  void write_file(std::uint64_t at, const std::vector<std::uint8_t>& bytes) const {
    int fd = open(image_->path().c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(at)), static_cast<ssize_t>(bytes.size()));
    close(fd);
  }
  std::vector<std::uint8_t> file_bytes() const {
    std::vector<std::uint8_t> out(kImage);
    int fd = open(image_->path().c_str(), O_RDONLY);
    EXPECT_EQ(pread(fd, out.data(), out.size(), 0), static_cast<ssize_t>(kImage));
    close(fd);
    return out;
  }

  std::uint32_t sector_ = 512;
  std::unique_ptr<TempImage> image_;
  std::unique_ptr<ImageDevice> device_;
  FaultScript script_;
  std::unique_ptr<FaultDevice> faults_;
  TestFs t_;
};

TEST_P(ImageIo, PartialSectorWritesKeepTheRestOfTheSector) {
  std::vector<std::uint8_t> expected = file_bytes();
  const std::pair<std::uint64_t, std::uint32_t> ranges[] = {{1024, 1024}, {100, 100}, {4000, 200}, {8192, 4096}};
  for (auto [offset, length] : ranges) {
    std::vector<std::uint8_t> data(length, static_cast<std::uint8_t>(0xC0 + offset % 61));
    ASSERT_TRUE(ext2_write(t_.fs, offset, length, data.data())) << offset;
    std::copy(data.begin(), data.end(), expected.begin() + static_cast<std::ptrdiff_t>(kWindow + offset));
    std::vector<std::uint8_t> back(length);
    ASSERT_TRUE(ext2_read(t_.fs, offset, length, back.data()));
    EXPECT_EQ(back, data);
  }
  device_->flush();
  EXPECT_EQ(file_bytes(), expected);
  // Four read-backs, plus a read before every write that is not whole sectors
  // (1024 bytes at 1024 are whole sectors only on a 512-byte-sector disk).
  EXPECT_EQ(script_.count(DeviceOp::Read), 4 + (sector_ == 512 ? 2 : 3));
}

TEST_P(ImageIo, ImageEndingInsideThePartitionGivesAShortRead) {
  // The file ends one sector before the partition does.
  faults_.reset();
  device_.reset();
  ASSERT_EQ(truncate(image_->path().c_str(), static_cast<off_t>(kWindow + kPartition - sector_)), 0);
  device_ = ImageDevice::open(image_->path(), true, sector_).value_or(nullptr);
  ASSERT_NE(device_, nullptr);
  faults_ = std::make_unique<FaultDevice>(*device_, script_);
  t_.reattach(*faults_);
  const std::vector<std::uint8_t> before = [&] {
    std::vector<std::uint8_t> out(kWindow + kPartition - sector_);
    int fd = open(image_->path().c_str(), O_RDONLY);
    EXPECT_EQ(pread(fd, out.data(), out.size(), 0), static_cast<ssize_t>(out.size()));
    close(fd);
    return out;
  }();
  std::vector<std::uint8_t> buffer(2 * sector_, 0x44);
  // Reads that reach the missing sector come back short and fail.
  EXPECT_FALSE(ext2_read(t_.fs, kPartition - 2 * sector_, 2 * sector_, buffer.data()));
  EXPECT_FALSE(ext2_read(t_.fs, kPartition - sector_ - 10, 20, buffer.data()));
  // A write that must read first fails without writing.
  EXPECT_FALSE(ext2_write(t_.fs, kPartition - sector_ - 10, 20, buffer.data()));
  EXPECT_EQ(script_.count(DeviceOp::Write), 0);
  // A scripted short read on the intact part fails the same way.
  script_.fail(DeviceOp::Read, script_.count(DeviceOp::Read) + 1, Fault::Short);
  EXPECT_FALSE(ext2_read(t_.fs, 0, sector_, buffer.data()));
  std::vector<std::uint8_t> after(before.size());
  int fd = open(image_->path().c_str(), O_RDONLY);
  ASSERT_EQ(pread(fd, after.data(), after.size(), 0), static_cast<ssize_t>(after.size()));
  close(fd);
  EXPECT_EQ(after, before);
}

INSTANTIATE_TEST_SUITE_P(SectorSizes, ImageIo, ::testing::Values(512u, 4096u),
                         [](const auto& info) { return "Sector" + std::to_string(info.param); });

}  // namespace
}  // namespace kelvorn::test
