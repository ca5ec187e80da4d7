// SPDX-License-Identifier: GPL-3.0-or-later
// An image file as a disk: positioned transfers, the end of the image, hole punching.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <vector>

#include "os/image_device.h"
#include "content/source_file.h"
#include "tests/support/answered.h"
#include "tests/support/device_calls.h"
#include "tests/support/system_tools.h"

namespace kelvorn {
namespace {

TEST(ImageDevice, TransfersStopAtTheEndAndNeverGrowTheFile) {
  test::TempImage image(1 << 20);
  std::unique_ptr<ImageDevice> device = ImageDevice::open(image.path(), true, 512, false).value_or(nullptr);
  ASSERT_NE(device, nullptr);
  std::vector<std::uint8_t> data(4096, 0xA5), back(4096);
  std::size_t moved = 0;
  ASSERT_TRUE(ok(device->seek((1 << 20) - 1024)));
  ASSERT_TRUE(test::device_write(*device, data.data(), data.size(), &moved));
  EXPECT_EQ(moved, 1024u) << "a write past the end is cut short";
  ASSERT_TRUE(ok(device->seek((1 << 20) - 1024)));
  ASSERT_TRUE(test::device_read(*device, back.data(), back.size(), &moved));
  EXPECT_EQ(moved, 1024u);
  EXPECT_EQ(back[1023], 0xA5);
  struct stat st {};
  ASSERT_EQ(stat(image.path().c_str(), &st), 0);
  EXPECT_EQ(st.st_size, 1 << 20);

  ASSERT_TRUE(ok(device->seek(8192)));
  ASSERT_TRUE(test::device_write(*device, data.data(), data.size(), &moved));
  if (device->zero_range(8192 + 512, 1024)) {
    ASSERT_TRUE(ok(device->seek(8192)));
    ASSERT_TRUE(test::device_read(*device, back.data(), back.size(), &moved));
    for (std::size_t i = 0; i < back.size(); ++i) {
      ASSERT_EQ(back[i], i >= 512 && i < 1536 ? 0 : 0xA5) << i;
    }
  }
  // A range whose data starts past its beginning is zeroed too; one that is a hole stays one.
  ASSERT_TRUE(ok(device->seek(65536 + 3072)));
  ASSERT_TRUE(test::device_write(*device, data.data(), 1024, &moved));
#ifndef _WIN32  // a Windows image may have no zeroing request at all
  EXPECT_TRUE(device->zero_range(131072, 65536)) << "a range that is a hole already";
#endif
  if (device->zero_range(65536, 8192)) {
    ASSERT_TRUE(ok(device->seek(65536)));
    back.assign(4096, 0xEE);
    ASSERT_TRUE(test::device_read(*device, back.data(), back.size(), &moved));
    EXPECT_EQ(back, std::vector<std::uint8_t>(4096, 0));
  }
  EXPECT_FALSE(device->zero_range((1 << 20) - 512, 1024)) << "beyond the end";
  EXPECT_TRUE(ok(device->flush()));
  DeviceInfo info;
  ASSERT_TRUE(test::device_info(*device, &info));
  EXPECT_FALSE(info.removable);
  EXPECT_EQ(info.size_bytes, 1u << 20);
}

#ifndef _WIN32
// A hole found once serves the zeroing requests after it, until a write puts
// data in it: then a request over that data zeroes it.
TEST(ImageDevice, AWriteEndsWhatIsKnownToBeAHole) {
  test::TempImage image(4 << 20);
  std::unique_ptr<ImageDevice> device = ImageDevice::open(image.path(), true).value_or(nullptr);
  ASSERT_NE(device, nullptr);
  EXPECT_TRUE(device->zero_range(1 << 20, 4096)) << "a hole already";
  std::vector<std::uint8_t> data(4096, 0x77), back(4096, 0xEE);
  std::size_t moved = 0;
  ASSERT_TRUE(ok(device->seek((2 << 20) + 4096)));
  ASSERT_TRUE(test::device_write(*device, data.data(), data.size(), &moved));
  ASSERT_TRUE(device->zero_range(2 << 20, 3 * 4096));
  ASSERT_TRUE(ok(device->seek((2 << 20) + 4096)));
  ASSERT_TRUE(test::device_read(*device, back.data(), back.size(), &moved));
  EXPECT_EQ(back, std::vector<std::uint8_t>(4096, 0));
}

// What reads as zeros already: the hole left past a write, not the bytes written.
TEST(ImageDevice, AHolePastAWriteStillReadsAsZeros) {
  test::TempImage image(4 << 20);
  std::unique_ptr<ImageDevice> device = ImageDevice::open(image.path(), true).value_or(nullptr);
  ASSERT_NE(device, nullptr);
  EXPECT_TRUE(device->reads_as_zeros(1 << 20, 4096));
  std::vector<std::uint8_t> data(4096, 0x77);
  std::size_t moved = 0;
  ASSERT_TRUE(ok(device->seek(1 << 20)));
  ASSERT_TRUE(test::device_write(*device, data.data(), data.size(), &moved));
  struct Case {
    std::uint64_t position, length;
    bool zeros;
  };
  const Case cases[] = {
      {(1 << 20) + 4096, 4096, true},    // right past the write
      {(3 << 20), 1 << 20, true},        // up to the end
      {(1 << 20), 4096, false},          // the bytes written
      {(1 << 20) + 2048, 4096, false},   // half of them
      {(1 << 20) - 4096, 4096, true},    // before the write
      {(4 << 20) - 4096, 8192, false},   // past the end
  };
  for (const Case& c : cases) {
    EXPECT_EQ(device->reads_as_zeros(c.position, c.length), c.zeros) << c.position << " +" << c.length;
  }
}
#endif

// A file's bytes copied in: the source's bytes then zeros, at aligned places
// (past the page cache) and at an odd one (the usual way), nothing past the image.
TEST(ImageDevice, CopiesAFileAndNothingPastItsEnd) {
  constexpr std::uint64_t kImage = 40ull << 20;
  test::TempDir folder("copy");
  std::string bytes(20u << 20, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 131 >> 9);
  std::ofstream(folder.path() + "/source", std::ios::binary) << bytes;
  test::TempImage image(kImage);
  std::unique_ptr<ImageDevice> device = ImageDevice::open(image.path(), true).value_or(nullptr);
  ASSERT_NE(device, nullptr);
  SourceFile source;
  std::string why;
  ASSERT_TRUE(source.open(folder.path() + "/source", &why)) << why;
  struct Case {
    std::uint64_t position, source_offset, data, length;
  };
  const Case cases[] = {
      {1 << 20, 0, bytes.size() - 7, bytes.size() + 4096},  // straight from the file, page-aligned
      {22 << 20, 512, (16 << 20) + 100, (16 << 20) + 512},  // through the buffers: the file's place is off a page
      {(39 << 20) + 3, 5, 1000, 3000},                       // off a sector: the usual way
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(test::succeeded(device->write_from(source, c.source_offset, c.data, c.length, c.position)));
    std::vector<char> back(c.length + 2);
    std::size_t moved = 0;
    ASSERT_TRUE(ok(device->seek(c.position - 1)));
    ASSERT_TRUE(test::device_read(*device, back.data(), back.size(), &moved));
    ASSERT_EQ(moved, back.size());
    EXPECT_EQ(back.front(), 0);
    EXPECT_EQ(std::string(back.data() + 1, c.data), bytes.substr(c.source_offset, c.data));
    EXPECT_EQ(std::string(back.data() + 1 + c.data, c.length - c.data + 1), std::string(c.length - c.data + 1, '\0'));
  }
  const Outcome past_end = device->write_from(source, 0, 4096, 8192, kImage - 4096);
  ASSERT_TRUE(past_end) << "past the end";
  EXPECT_TRUE(past_end->what.empty()) << "the disk's failure, not the source's: " << past_end->what;
#ifndef _WIN32  // the image's reasons are the Linux device's
  EXPECT_NE(past_end->reason.find("beyond the end of the disk"), std::string::npos);
#endif
  struct stat st {};
  ASSERT_EQ(stat(image.path().c_str(), &st), 0);
  EXPECT_EQ(static_cast<std::uint64_t>(st.st_size), kImage);
  std::vector<char> tail(4096, 1);
  std::size_t moved = 0;
  ASSERT_TRUE(ok(device->seek(kImage - 4096)));
  ASSERT_TRUE(test::device_read(*device, tail.data(), tail.size(), &moved));
  EXPECT_EQ(std::string(tail.data(), tail.size()), std::string(4096, '\0')) << "nothing written";
}

TEST(ImageDevice, RefusesWhatIsNoImage) {
  test::TempDir folder("notimage");
  EXPECT_FALSE(ImageDevice::open(folder.path(), false).ok()) << "a folder";
  EXPECT_FALSE(ImageDevice::open(folder.path() + "/missing.img", false).ok());
  test::TempImage image(1 << 20);
  EXPECT_FALSE(ImageDevice::open(image.path(), false, 1000).ok()) << "sector size";
  std::unique_ptr<ImageDevice> reader = ImageDevice::open(image.path(), false).value_or(nullptr);
  ASSERT_NE(reader, nullptr);
  std::uint8_t byte = 1;
  std::size_t moved = 0;
  EXPECT_FALSE(test::device_write(*reader, &byte, 1, &moved)) << "opened for reading only";
}

}  // namespace
}  // namespace kelvorn
