// SPDX-License-Identifier: GPL-3.0-or-later
// The lines below the warning before formatting: what is on it now (as the
// system knows it, else by its table type) and what the run makes of it, on
// which kind of table.
#include <gtest/gtest.h>

#include "ui/warning_details.h"

namespace kelvorn {
namespace {

// Gives warning_details a disk's facts plus the text naming it, and compares the whole answer,
// line ends and blank lines included. The cases vary what is known about the disk: its partitions,
// a blank or unreadable table, a fixed disk. The planned partitions and the closing lines about
// them are shared by the cases.
constexpr std::uint64_t kMiB = 1ull << 20;
constexpr std::uint64_t kGiB = 1ull << 30;

TEST(WarningDetails, SayWhatIsLostAndWhatComes) {
  const std::vector<PlannedPartition> planned = {{3 * kGiB, kTypeFat32, "SWAP"}, {12 * kGiB, kTypeExt2, "KOLU1"}};
  const std::string after = "After formatting:\n  1: FAT32 \"SWAP\", 3.00 GB\n  2: ext2 \"KOLU1\", 12.00 GB";
  struct Case {
    const char* name;
    FormatWarning warning;
    std::string details;
  } cases[] = {
      {"a stick with a mounted partition and a logical one",
       {"", true, 15 * kGiB, true,
        {{1, 14 * kGiB, 0x0C, "vfat", "STICK", "/media/ann/STICK", ""}, {5, 512 * kMiB, 0x83, "", "", "", ""}}, planned},
       "\n\nOn it now:\n"
       "  1: vfat \"STICK\", 14.00 GB, mounted at /media/ann/STICK\n  5: Linux, 512.00 MB\n\n" + after},
      {"a blank disk", {"", true, 15 * kGiB, true, {}, planned},
       "\n\nIt holds no partitions now.\n\n" + after},
      {"a table that cannot be read", {"", true, 15 * kGiB, false, {}, planned},
       "\n\nIts partition table could not be read.\n\n" + after},
      {"a fixed disk with an unknown type and a label to escape",
       {"", false, 15 * kGiB, true, {{2, 8 * kMiB, 0xDA, "", "a\nb", "", ""}}, planned},
       "\n\nOn it now:\n"
       "  2: type 0xDA \"a\\nb\", 8.00 MB\n\n" + after +
           "\n\nThis disk is not removable: it may hold the system or other data you need."},
      {"a GPT disk that gets a GPT",
       {"", true, 3072 * kGiB, true,
        {{1, 3 * kGiB, 0xEE, "", "", "", "Microsoft basic data"},
         {2, 12 * kGiB, 0xEE, "ext2", "DATA", "", "Linux filesystem data"}},
        planned, TableKind::Gpt},
       "\n\nOn it now:\n  1: Microsoft basic data, 3.00 GB\n  2: ext2 \"DATA\", 12.00 GB"
       "\n\nAfter formatting, on a GPT partition table:" +
           after.substr(after.find("\n"))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(warning_details(c.warning), c.details);
  }
}

// An exFAT slot is named as such, and so is an exFAT volume the system finds.
TEST(WarningDetails, NameExfat) {
  const FormatWarning warning{"", true, 64 * kGiB, true,
                              {{1, 64 * kGiB, 0x07, "exfat", "VIDEOS", "", ""}},
                              {{32 * kGiB, kTypeExfat, "FILMS"}, {32 * kGiB, kTypeFat32, "DATA"}}};
  EXPECT_EQ(warning_details(warning),
            "\n\nOn it now:\n  1: exfat \"VIDEOS\", 64.00 GB\n\n"
            "After formatting:\n  1: exFAT \"FILMS\", 32.00 GB\n  2: FAT32 \"DATA\", 32.00 GB");
}

}  // namespace
}  // namespace kelvorn
