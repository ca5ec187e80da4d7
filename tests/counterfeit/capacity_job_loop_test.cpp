// SPDX-License-Identifier: GPL-3.0-or-later
// "Check capacity..." on a real block device (a loop device, as root): the
// disk is let go, checked and handed back, and its bytes are as before.
#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <iterator>
#include <random>

#include "job/capacity_job.h"
#include "os/linux/block_device.h"
#include "tests/support/recording_host.h"
#include "tests/support/system_tools.h"

namespace kelvorn {
namespace {

std::string file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(CapacityJobLoop, AGenuineDiskIsCheckedAndLeftAsFound) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root for a loop device";
  test::TempDir dir("capacity-job");
  const std::string image = dir.path() + "/disk.img";
  {
    std::mt19937_64 random(7);
    std::string bytes(64u << 20, '\0');
    for (char& byte : bytes) byte = static_cast<char>(random());
    std::ofstream(image, std::ios::binary) << bytes;
  }
  const std::string before = file_bytes(image);
  {
    test::LoopDevice loop(image);
    if (loop.device().empty()) GTEST_SKIP() << "no free loop device";
    test::RecordingHost host;
    host.allow_all = true;  // a loop device is not removable
    const DiskTarget target{DiskSource::system().pinned(9, loop.name()), 9};
    EXPECT_EQ(run_capacity_job(host, target), CapacityOutcome::Genuine);
    const auto messages = host.message_texts();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].substr(0, messages[0].find('\n')), "Disk 9 holds the capacity it reports.");
    EXPECT_NE(messages[0].find("Reported capacity: 64.00 MB\nReal capacity: 64.00 MB"), std::string::npos)
        << messages[0];
  }
  EXPECT_TRUE(file_bytes(image) == before) << "the check changed the disk";
}

}  // namespace
}  // namespace kelvorn
