// SPDX-License-Identifier: GPL-3.0-or-later
// One disk, one size: every place that shows a size words it as the disk list
// does, for disks from 1 GiB to 2 TiB and for a stick sold as 16 GB.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "base/size_text.h"
#include "cli/command_line_sizes.h"
#include "job/capacity_check.h"
#include "job/capacity_job.h"
#include "job/content_check.h"
#include "job/disk_list.h"
#include "tests/support/system_tools.h"
#include "ui/folder_summary.h"
#include "ui/size_texts.h"
#include "ui/warning_details.h"

namespace kelvorn {
namespace {

struct SizeCase {
  const char* name;
  std::uint64_t bytes;
  std::int32_t cylinders, bytes_per_cylinder;  // the same bytes as whole cylinders
  const char* text;
};

constexpr std::int32_t k2MiB = 2 << 20;
const SizeCase kSizes[] = {
    {"1 GiB", 1ull << 30, 512, k2MiB, "1.00 GB"},
    {"64 GiB", 64ull << 30, 32768, k2MiB, "64.00 GB"},
    {"16 GB as sold", 16000000000ull, 2000, 8000000, "14.90 GB"},
    {"2 TiB", 2ull << 40, 1 << 20, k2MiB, "2048.00 GB"},
};

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(SizeTextEverywhere, OneDiskReadsTheSameInEveryPlace) {
  for (const SizeCase& c : kSizes) {
    SCOPED_TRACE(c.name);
    const std::string size = c.text;
    EXPECT_EQ(size_text(c.bytes), size);
    ASSERT_EQ(static_cast<std::uint64_t>(c.cylinders) * static_cast<std::uint32_t>(c.bytes_per_cylinder), c.bytes);

    // The list, and what names the disk in the warning and in messages.
    EXPECT_EQ(disk_list_text(3, c.bytes), "Disk 3 (" + size + ")");
    DiskListEntry entry;
    entry.drive_number = 3;
    entry.disk_size = c.bytes;
    entry.identity = {"SanDisk", "Ultra", "4C53", "/dev/sdb"};
    EXPECT_EQ(disk_named(entry), "Disk 3 (SanDisk Ultra, " + size + ", /dev/sdb)");

    // The warning's partitions, now and after formatting.
    FormatWarning warning{"", true, c.bytes, true, {{1, c.bytes, 0x0C, "vfat", "", "", ""}}, {{c.bytes, kTypeFat32, ""}}};
    const std::string details = warning_details(warning);
    EXPECT_TRUE(has(details, "  1: vfat, " + size + "\n")) << details;
    EXPECT_TRUE(has(details, "  1: FAT32, " + size)) << details;

    // The sizes dialog: the totals line and the messages' details.
    const SizeUnit cylinder{c.bytes_per_cylinder, false};
    EXPECT_EQ(sizes_totals_line({cylinder, c.cylinders, c.cylinders}, 2).substr(0, size.size() + 4), size + " of ");
    EXPECT_EQ(sizes_totals_line({cylinder, c.cylinders, 0}, 1), "All " + size + " to Partition 1");
    EXPECT_TRUE(has(too_big_detail("Partition 1", c.cylinders, cylinder), "(" + size + ")"));
    EXPECT_TRUE(has(wrong_sizes_detail(c.cylinders, c.cylinders, cylinder), "(" + size + ")"));
    // In MB, where the table lies on 1 MiB boundaries.
    const SizeUnit megabyte{1 << 20, true};
    EXPECT_TRUE(has(too_big_detail("Partition 1", static_cast<std::int64_t>(c.bytes >> 20), megabyte), "(" + size + ")"));

    // The command line's sizes message.
    SizesRequest request;
    request.count = 1;
    request.bytes_per_cylinder = c.bytes_per_cylinder;
    request.types[0] = kTypeExt2;
    request.sizes[0] = c.cylinders;
    const std::int64_t sizes[kMaxPartitions] = {c.cylinders};
    EXPECT_TRUE(has(cli::size_message_with_detail(SizeMessage::WrongSizes, request, sizes), "(" + size + ")"));

    // The capacity check: the report, and the refusal with the label's figure once.
    CapacityReport report;
    report.checked = true;
    report.reported = c.bytes;
    report.real = c.bytes / 2;
    const std::string checked = capacity_report_text(3, report, 0.5);
    EXPECT_TRUE(has(checked, "\nReported capacity: " + size + "\n")) << checked;
    EXPECT_TRUE(has(checked, "Disk 3 reports " + size + " (")) << checked;
    EXPECT_EQ(reported_size_text(c.bytes).rfind(size + " (", 0), 0u);

    // A folder's row (its file's bytes), and the room a partition holds.
    test::TempDir dir("sizes");
    std::filesystem::create_directory(dir.path() + "/files");
    std::ofstream(dir.path() + "/files/big").close();
    // Sparse where the file system can hold a file that large (not every one
    // can: Wine's folders, for one, stop short of 2 TiB).
    std::error_code error;
    std::filesystem::resize_file(dir.path() + "/files/big", c.bytes, error);
    if (!error) {
      EXPECT_EQ(folder_summary(dir.path() + "/files"), "files, " + size);
    }
    EXPECT_TRUE(has(need_and_room_text(c.bytes + (1 << 20), c.bytes), ", it holds " + size));
  }
}

// The label's decimal figure, and the refusal's figures: a need one byte over
// its room reads as more, in one unit.
TEST(SizeTextEverywhere, AsSoldAndNeedOverRoom) {
  EXPECT_EQ(reported_size_text(16ull << 30), "16.00 GB (17.18 GB as sold)");
  EXPECT_EQ(reported_size_text(16000000000ull), "14.90 GB (16.00 GB as sold)");
  const std::pair<std::uint64_t, const char*> rooms[] = {
      {150ull << 20, " need 150.01 MB, it holds 150.00 MB"},
      {(1ull << 30) - 1, " need 1.00 GB, it holds 0.99 GB"},
      {(2ull << 40) + 12345, " need 2048.01 GB, it holds 2048.00 GB"},
      {1000, " need 0.98 KB, it holds 0.97 KB"},
  };
  for (const auto& [room, text] : rooms) EXPECT_EQ(need_and_room_text(room + 1, room), text) << room;
  EXPECT_EQ(size_text(0), "0.00 MB");
  EXPECT_EQ(size_text(1536), "1.50 KB");
}

}  // namespace
}  // namespace kelvorn
