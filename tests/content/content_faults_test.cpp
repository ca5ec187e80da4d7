// SPDX-License-Identifier: GPL-3.0-or-later
// The file writers on a memory disk: every byte they write lies inside the
// partition, and a failed write of the disk or a source file that changed
// after it was read ends the format with a message, never with success.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>

#include "ext2/format_ext2.h"
#include "fat32/format_fat32.h"
#include "tests/content/test_tree.h"
#include "tests/support/fault_device.h"
#include "tests/support/memory_device.h"
#include "tests/support/system_tools.h"

namespace kelvorn {
namespace {

constexpr std::uint64_t kDiskBytes = 200ull << 20;
constexpr std::uint64_t kOffset = 1ull << 20;
constexpr std::uint64_t kLength = 120ull << 20;

using FilesFormat = std::function<std::string(PartitionView&, const SourceTree&)>;

std::string message_of(const Outcome& failure) { return failure ? failure->message() : std::string(); }

struct Writer {
  const char* name;
  FilesFormat format;
};

const Writer kWriters[] = {
    {"fat32",
     [](PartitionView& view, const SourceTree& tree) {
       FatGeometry layout;
       if (Outcome refused = fat_compute_geometry(view.length(), test::image_geometry().Geometry, &layout)) {
         return refused->message();
       }
       return message_of(fat_format_partition_with_files(view, layout, "DATA", tree));
     }},
    {"ext2",
     [](PartitionView& view, const SourceTree& tree) {
       Ext2Geometry layout;
       if (Outcome refused = ext2_compute_geometry(view.length(), test::image_geometry(), &layout)) {
         return refused->message();
       }
       return message_of(ext2_format_partition_with_files(view, test::image_geometry(), layout, "ROOT", tree));
     }},
};

void PrintTo(const Writer& w, std::ostream* out) { *out << w.name; }

class ContentFaults : public ::testing::TestWithParam<Writer> {
 protected:
  void SetUp() override {
    test::make_test_tree(source.path(), false);
    std::string message;
    ASSERT_TRUE(scan_source_tree(source.path(), {}, &tree, &message)) << message;
  }

  // One format on a fresh disk through a fault script; the message.
  std::string format(FaultScript& script, MemoryDevice& memory) {
    FaultDevice device(memory, script);
    PartitionView view(device, kOffset, kLength, 512);
    return GetParam().format(view, tree);
  }

  test::TempDir source{"tree"};
  SourceTree tree;
};

TEST_P(ContentFaults, WritesOnlyInsideThePartition) {
  MemoryDevice memory(kDiskBytes, 512, true, MemoryDevice::Background::Pattern);
  FaultScript script;
  EXPECT_EQ(format(script, memory), "");
  EXPECT_EQ(memory.first_changed(0, kOffset), kOffset);
  EXPECT_EQ(memory.first_changed(kOffset + kLength, kDiskBytes), kDiskBytes);
}

TEST_P(ContentFaults, AFailedWriteEndsTheFormatWithAMessage) {
  FaultScript clean;
  {
    MemoryDevice memory(kDiskBytes);
    ASSERT_EQ(format(clean, memory), "");
  }
  const int writes = clean.count(DeviceOp::Write);
  for (const int nth : {writes, writes - 1, writes / 2}) {
    for (const Fault fault : {Fault::Error, Fault::Short}) {
      MemoryDevice memory(kDiskBytes);
      FaultScript script;
      script.fail(DeviceOp::Write, nth, fault);
      EXPECT_NE(format(script, memory), "") << "write " << nth << " of " << writes;
    }
  }
}

TEST_P(ContentFaults, AFileThatShrankAfterTheScanIsNamed) {
  // In a transfer of its own, then gathered with others (written before whole.bin).
  for (const char* name : {"whole.bin", "block4097"}) {
    const std::string path = source.path() + "/" + name;
    ASSERT_EQ(::truncate(path.c_str(), 100), 0);
    MemoryDevice memory(kDiskBytes);
    FaultScript script;
    EXPECT_EQ(format(script, memory), path + ": the file became shorter while it was copied");
  }
}

// A mid-run failure names the file escaped: its folder's name and its own
// may hold any byte but '/' and NUL (here ESC, and U+009B, a C1 control FAT
// names may hold).
TEST_P(ContentFaults, AMidRunFailureNamesTheFileEscaped) {
  const std::string folder = source.path() + "/clear\x1b[2J";
  ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
  const std::string path = folder + "/csi\xC2\x9B" "31m.bin";
  {
    std::ofstream out(path, std::ios::binary);
    out << std::string((3u << 20) + 1, 'c');
  }
  SourceTree hostile;
  std::string message;
  ASSERT_TRUE(scan_source_tree(folder, {}, &hostile, &message)) << message;
  ASSERT_EQ(::truncate(path.c_str(), 100), 0);
  MemoryDevice memory(kDiskBytes);
  FaultScript script;
  FaultDevice device(memory, script);
  PartitionView view(device, kOffset, kLength, 512);
  EXPECT_EQ(GetParam().format(view, hostile),
            source.path() + "/clear\\x1b[2J/csi\\u009b31m.bin: the file became shorter while it was copied");
}

INSTANTIATE_TEST_SUITE_P(Writers, ContentFaults, ::testing::ValuesIn(kWriters),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kelvorn
