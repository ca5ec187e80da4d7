// SPDX-License-Identifier: GPL-3.0-or-later
// The disk list: entry texts, the removable filter and the chosen entry.
#include <gtest/gtest.h>

#include <map>

#include "job/disk_list.h"
#include "os/disk_namespace.h"
#include "tests/support/memory_device.h"

namespace kelvorn {
namespace {

TEST(DiskList, EntryTexts) {
  // The unit is chosen from the byte count before rounding: 1073741823 bytes is one short of 1
  // GiB, so it stays in MB and rounds up to 1024.00. The 5242 extra bytes are just under 0.005 MB,
  // so 300.00 does not become 300.01.
  struct Case {
    std::uint64_t size;
    const char* text;
  } cases[] = {
      {1073741823ull, "Disk 3 (1024.00 MB)"},
      {1073741824ull, "Disk 3 (1.00 GB)"},  // 1 GiB and more in GB
      {1073741825ull, "Disk 3 (1.00 GB)"},
      {0, "Disk 3 (0.00 MB)"},
      {1048576ull * 300 + 5242, "Disk 3 (300.00 MB)"},
      {16008609792ull, "Disk 3 (14.91 GB)"},
      {2000398934016ull, "Disk 3 (1863.02 GB)"},
  };
  for (const Case& c : cases) EXPECT_EQ(disk_list_text(3, c.size), c.text) << c.size;
}

TEST(DiskList, EntryTextsWithIdentity) {
  // The third identity string, "4C53" in the first case, does not appear in the text. Empty parts
  // leave no stray space or comma, and "fixed" follows the dash directly when there is nothing
  // else to show.
  struct Case {
    DiskIdentity identity;
    bool removable;
    const char* text;
  } cases[] = {
      {{"SanDisk", "Ultra", "4C53", "/dev/sdb"}, true, "Disk 3 (14.91 GB) - SanDisk Ultra, /dev/sdb"},
      {{"ATA", "Samsung SSD 860", "", "/dev/sda"}, false, "Disk 3 (14.91 GB) - ATA Samsung SSD 860, /dev/sda, fixed"},
      {{"", "Samsung SSD 970 EVO", "", "/dev/nvme0n1"}, false,
       "Disk 3 (14.91 GB) - Samsung SSD 970 EVO, /dev/nvme0n1, fixed"},
      {{"", "", "", "/dev/vda"}, false, "Disk 3 (14.91 GB) - /dev/vda, fixed"},
      {{"", "", "", ""}, false, "Disk 3 (14.91 GB) - fixed"},  // a fixed image is marked too
      {{"", "", "", ""}, true, "Disk 3 (14.91 GB)"},
  };
  for (const Case& c : cases) EXPECT_EQ(disk_entry_text(3, 16008609792ull, c.identity, c.removable), c.text);
}

struct FakeDisk {
  std::uint64_t size;
  bool removable;
};

class DiskListOf : public ::testing::Test {
 protected:
  std::map<int, FakeDisk> disks;
  // The map is looked up on each call, so a test can assign new disks between listings. A number
  // that is not in the map yields null, meaning no such disk.
  DiskSource source{[this](int n, bool) -> std::unique_ptr<DiskDevice> {
    auto it = disks.find(n);
    if (it == disks.end()) return nullptr;
    return std::make_unique<MemoryDevice>(it->second.size, 512, it->second.removable);
  }};
};

TEST_F(DiskListOf, RemovableDisksUnlessAllAndTheFirstBelow33GiB) {
  // 33 * 1073741824 bytes, exactly 33 GiB. Disk 6 lies one 512-byte sector below it.
  const std::uint64_t limit = 35433480192ull;
  disks = {{1, {limit, true}}, {4, {8ull << 30, false}}, {6, {limit - 512, true}}, {19, {4ull << 30, true}}};
  // Neither an index nor the -1 for no choice, so a call that left it unset would show.
  int chosen = -2;
  std::vector<DiskListEntry> list = list_disks(source, false, &chosen);
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].drive_number, 1);
  EXPECT_EQ(list[1].drive_number, 6);
  EXPECT_EQ(list[2].drive_number, 19);
  EXPECT_EQ(list[2].text, "Disk 19 (4.00 GB)");
  // The value is a position in the list, not a drive number: index 1 is disk 6, which comes before
  // the equally eligible disk 19.
  EXPECT_EQ(chosen, 1) << "33 GiB exactly is not below the limit";

  list = list_disks(source, true, &chosen);
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(list[1].drive_number, 4);
  EXPECT_FALSE(list[1].removable);
  // Disk 4 now takes index 1 and moves disk 6 to index 2, so the same disk stays chosen.
  EXPECT_EQ(chosen, 2) << "a fixed disk is never chosen by itself, not even after Show All";

  // Both disks are listed, but neither is below the limit, so nothing is chosen.
  disks = {{0, {limit, true}}, {2, {64ull << 30, true}}};
  list = list_disks(source, false, &chosen);
  EXPECT_EQ(list.size(), 2u);
  EXPECT_EQ(chosen, -1);

  disks.clear();
  EXPECT_TRUE(list_disks(source, true, &chosen).empty());
  EXPECT_EQ(chosen, -1);
}

}  // namespace
}  // namespace kelvorn
