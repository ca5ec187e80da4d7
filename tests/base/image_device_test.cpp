// SPDX-License-Identifier: GPL-3.0-or-later
// An image file as a disk: positioned transfers, the end of the image, hole punching.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <vector>

#include "platform/image_device.h"
#include "tests/support/system_tools.h"

namespace kelvorn {
namespace {

TEST(ImageDevice, TransfersStopAtTheEndAndNeverGrowTheFile) {
  test::TempImage image(1 << 20);
  std::unique_ptr<ImageDevice> device = ImageDevice::open(image.path(), true, 512, false);
  ASSERT_NE(device, nullptr);
  std::vector<std::uint8_t> data(4096, 0xA5), back(4096);
  std::size_t moved = 0;
  ASSERT_TRUE(device->seek((1 << 20) - 1024));
  ASSERT_TRUE(device->write(data.data(), data.size(), &moved));
  EXPECT_EQ(moved, 1024u) << "a write past the end is cut short";
  ASSERT_TRUE(device->seek((1 << 20) - 1024));
  ASSERT_TRUE(device->read(back.data(), back.size(), &moved));
  EXPECT_EQ(moved, 1024u);
  EXPECT_EQ(back[1023], 0xA5);
  struct stat st {};
  ASSERT_EQ(stat(image.path().c_str(), &st), 0);
  EXPECT_EQ(st.st_size, 1 << 20);

  ASSERT_TRUE(device->seek(8192));
  ASSERT_TRUE(device->write(data.data(), data.size(), &moved));
  if (device->zero_range(8192 + 512, 1024)) {
    ASSERT_TRUE(device->seek(8192));
    ASSERT_TRUE(device->read(back.data(), back.size(), &moved));
    for (std::size_t i = 0; i < back.size(); ++i) {
      ASSERT_EQ(back[i], i >= 512 && i < 1536 ? 0 : 0xA5) << i;
    }
  }
  EXPECT_FALSE(device->zero_range((1 << 20) - 512, 1024)) << "beyond the end";
  EXPECT_TRUE(device->flush());
  DeviceInfo info;
  ASSERT_TRUE(device->info(&info));
  EXPECT_FALSE(info.removable);
  EXPECT_EQ(info.size_bytes, 1u << 20);
}

TEST(ImageDevice, RefusesWhatIsNoImage) {
  test::TempDir folder("notimage");
  EXPECT_EQ(ImageDevice::open(folder.path(), false), nullptr) << "a folder";
  EXPECT_EQ(ImageDevice::open(folder.path() + "/missing.img", false), nullptr);
  test::TempImage image(1 << 20);
  EXPECT_EQ(ImageDevice::open(image.path(), false, 1000), nullptr) << "sector size";
  std::unique_ptr<ImageDevice> reader = ImageDevice::open(image.path(), false);
  ASSERT_NE(reader, nullptr);
  std::uint8_t byte = 1;
  std::size_t moved = 0;
  EXPECT_FALSE(reader->write(&byte, 1, &moved)) << "opened for reading only";
}

}  // namespace
}  // namespace kelvorn
