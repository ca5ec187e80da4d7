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
#include "content/source_file.h"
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

// Whatever takes an entry's place after the scan is not copied: the writer
// opens each folder and file through its folder without following a link or
// waiting on a FIFO, and holds it to what the scan saw.
TEST_P(ContentFaults, AnEntryChangedAfterTheScanIsNamedNotCopied) {
  struct Case {
    const char* name;     // the entry changed
    const char* command;  // how, in the folder ($0 the entry)
  };
  // whole.bin goes in a transfer of its own, block4097 gathered with others.
  const Case cases[] = {
      {"whole.bin", "truncate -s 100 \"$0\""},
      {"block4097", "printf more >> \"$0\""},
      {"block4097", "head -c 4097 /dev/zero > \"$0\""},  // the same size, other bytes
      {"whole.bin", "cp \"$0\" new && mv new \"$0\""},    // the same bytes under a new inode
      {"whole.bin", "rm \"$0\" && ln -s /etc/passwd \"$0\""},
      {"block4097", "rm \"$0\" && mkfifo \"$0\""},
      {"deep", "rm -r \"$0\" && ln -s /etc \"$0\""},
      {"modes", "mv \"$0\" old && cp -a old \"$0\""},
  };
  for (const Case& c : cases) {
    test::TempDir folder("changed");
    test::make_test_tree(folder.path(), false);
    SourceTree scanned;
    std::string message;
    ASSERT_TRUE(scan_source_tree(folder.path(), {}, &scanned, &message)) << message;
    ASSERT_EQ(test::run_command({"sh", "-c", std::string("cd \"$1\" && ") + c.command, c.name, folder.path()}).exit_code, 0)
        << c.command;
    MemoryDevice memory(kDiskBytes);
    FaultScript script;
    FaultDevice device(memory, script);
    PartitionView view(device, kOffset, kLength, 512);
    const std::string expected_prefix = folder.path() + "/" + c.name;
    const std::string got = GetParam().format(view, scanned);
    EXPECT_EQ(got.substr(0, expected_prefix.size()), expected_prefix) << c.command;
    EXPECT_NE(got.find(": changed while it was copied"), std::string::npos) << c.command << ": " << got;
  }
}

// A read of the copy finds the file other than the scan saw it once its bytes are read.
TEST(SourceFiles, AFileRewrittenWhileItIsReadIsNotOneVersion) {
  test::TempDir folder("rewritten");
  const std::string path = folder.path() + "/f";
  for (const char* rewrite : {"printf 'new bytes!' > f", "printf x >> f", "truncate -s 3 f", "touch f", "chmod 600 f"}) {
    ASSERT_EQ(test::run_command({"sh", "-c", "printf 'old bytes!' > \"$0\"", path}).exit_code, 0);
    SourceTree tree;
    std::string message;
    ASSERT_TRUE(scan_source_tree(folder.path(), {}, &tree, &message)) << message;
    SourceOpener sources(tree);
    SourceFile file;
    ASSERT_TRUE(sources.open(1, &file, &message)) << message;
    char bytes[10];
    ASSERT_TRUE(file.read_at(0, bytes, sizeof bytes, &message)) << message;
    EXPECT_TRUE(file.unchanged(&message)) << message;
    ASSERT_EQ(test::run_command({"sh", "-c", std::string("cd \"$0\" && ") + rewrite, folder.path()}).exit_code, 0);
    EXPECT_FALSE(file.unchanged(&message)) << rewrite;
    EXPECT_EQ(message, path + ": changed while it was copied");
    EXPECT_FALSE(sources.check_tree(&message)) << rewrite;
  }
}

// A failure during the copy (here a file cut short after the scan) names the
// file escaped: its folder's name and its own may hold any byte but '/' and
// NUL (here ESC, and U+009B, a C1 control FAT names may hold).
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
            source.path() + "/clear\\x1b[2J/csi\\u009b31m.bin: changed while it was copied");
}

INSTANTIATE_TEST_SUITE_P(Writers, ContentFaults, ::testing::ValuesIn(kWriters),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kelvorn
