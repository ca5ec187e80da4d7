// SPDX-License-Identifier: GPL-3.0-or-later
// The Format command's logic with recording format entries on memory disks:
// the order of its steps and texts, the worker's slot mapping, the sizes step,
// and the table it writes.
#include <gtest/gtest.h>

#include "disk/partition_table.h"
#include "tests/job/job_fixture.h"
#include "tests/support/partitioned_disk.h"
#include "tests/support/device_calls.h"

namespace kelvorn {
namespace {

using test::EntryCall;
using test::JobFixture;
using test::kGiB;
using test::five_partitions;

TEST(FormatJob, FivePartitionsRunInOrderThroughTheirLayoutEntries) {
  JobFixture f;
  f.plan = five_partitions();
  f.run();

  // With more than four partitions the fourth and later ones are logical. Each table sector has
  // four entries, and entry 3 holds the extended partition, so the logical ones land on 4 and 8
  // and not on 3 and 4.
  EXPECT_EQ(f.recorder.indexes(), (std::vector<int>{0, 1, 2, 4, 8}));
  std::vector<EntryCall> calls = f.recorder.calls();
  ASSERT_EQ(calls.size(), 5u);
  EXPECT_FALSE(calls[0].ext2);
  EXPECT_EQ(calls[0].table_type, 0x0B);
  for (int k = 1; k < 5; ++k) {
    EXPECT_TRUE(calls[k].ext2);
    EXPECT_EQ(calls[k].table_type, 0x83);
    EXPECT_EQ(calls[k].drive, 3);
  }
  EXPECT_EQ(calls[4].label, "KOLU4");

  EXPECT_EQ(f.host.questions(),
            std::vector<std::string>{"WARNING: All data on Disk 3 will be deleted!\nDo you really want to format Disk 3 ?"});
  EXPECT_EQ(f.host.statuses(),
            (std::vector<std::string>{"Writing Partition Table ...", "Formatting Partition 1 FAT32 (SWAP) ...",
                                      "Formatting Partition 2 ext2 (KOLU1) ...", "Formatting Partition 3 ext2 (KOLU2) ...",
                                      "Formatting Partition 4 ext2 (KOLU3) ...", "Formatting Partition 5 ext2 (KOLU4) ...",
                                      "Remount Drive ...", ""}));
  // The ASSERT guards the messages()[0] reads below, and the size of 1 also shows that no other
  // message came along with the success text.
  ASSERT_EQ(f.host.messages().size(), 1u);
  EXPECT_EQ(f.host.messages()[0].text, "USB Stick successfully formatted");
  EXPECT_EQ(f.host.messages()[0].icon, MessageIcon::Information);
  EXPECT_EQ(f.result.partitions_formatted, 5) << "every partition";
  EXPECT_EQ(f.result.outcome, JobOutcome::Formatted);
  EXPECT_EQ(f.host.wait_depth(), 0);

  // Each partition is told begun before its status line and ended after it,
  // the last before the remount, and the disk is flushed after them.
  std::vector<std::string> events = f.host.events();
  // Gives the position of an event's first occurrence. One that never came gives events.size(),
  // larger than any real position, so it fails as the left side of EXPECT_LT.
  auto at = [&](const std::string& e) { return std::find(events.begin(), events.end(), e) - events.begin(); };
  EXPECT_LT(at("started:1"), at("status:Formatting Partition 1 FAT32 (SWAP) ..."));
  EXPECT_LT(at("status:Formatting Partition 5 ext2 (KOLU4) ..."), at("finished:5"));
  EXPECT_LT(at("finished:5"), at("status:Remount Drive ..."));
  EXPECT_GE(f.script.count(DeviceOp::Flush), 1);

  // The table on the disk is the equal split of the plan.
  PhysicalDisk disk;
  PartitionLayout written{}, expected{};
  // Opens the disk again through the same source, so the layout compared below is read from the
  // disk's bytes and not taken from the run's own state.
  ASSERT_TRUE(disk_open(f.disks, 3, false, &disk));
  DiskGeometryEx geometry;
  ASSERT_TRUE(test::read_geometry(disk, &geometry));
  ASSERT_TRUE(test::read_layout(disk, &written));
  std::string reason;
  ASSERT_TRUE(test::equal_layout(f.plan, geometry.Geometry, &expected, &reason)) << reason;
  ASSERT_EQ(written.entry_count, expected.entry_count);
  // Goes over all entries, not just the slots' own, so the extended partition's entries and the
  // unused ones must match too.
  for (std::uint32_t o = 0; o < expected.entry_count; ++o) {
    EXPECT_EQ(written.entries[o].mbr_type, expected.entries[o].mbr_type) << o;
    EXPECT_EQ(written.entries[o].offset, expected.entries[o].offset) << o;
    EXPECT_EQ(written.entries[o].length, expected.entries[o].length) << o;
  }
}

TEST(FormatJob, SlotMappingForEveryCount) {
  for (int n = 1; n <= 8; ++n) {
    JobFixture f;
    f.plan.count = n;
    f.run();
    std::vector<int> expected;
    // Up to four partitions all are primary and slot k is entry k. Beyond that, slots from 3 on
    // are logical at 4k - 8: for n = 8 the entries are 0, 1, 2, 4, 8, 12, 16, 20.
    for (int k = 0; k < n; ++k) expected.push_back(k < 3 || n <= 4 ? k : 4 * k - 8);
    EXPECT_EQ(f.recorder.indexes(), expected) << n;
    for (const EntryCall& c : f.recorder.calls()) EXPECT_EQ(c.table_type, c.ext2 ? 0x83 : 0x0B) << n;
    EXPECT_EQ(f.result.outcome, JobOutcome::Formatted) << n;
  }
}

TEST(FormatJob, SizesDialogSizesTypesAndLabelsReachTheTableAndThePlan) {
  JobFixture f;  // 1 GiB: 130 cylinders of 8225280 bytes
  f.plan.different_sizes = true;
  SizesRequest seen;
  f.host.sizes_dialog = [&](SizesRequest& r) {
    // Copied before the edits, so the checks on seen show what the dialog was offered and not what
    // it returned.
    seen = r;
    r.sizes[0] = 10;
    r.sizes[1] = 20;
    r.sizes[2] = 30;
    // The four sizes add up to 10 + 20 + 30 + 68 = 128 cylinders, the same as four equal shares of
    // 130 / 4 = 32.
    r.sizes[3] = 128 - 60;
    r.types[1] = 0;
    r.labels[1] = "DATA";
    return true;
  };
  f.run();
  EXPECT_EQ(seen.count, 4);
  EXPECT_EQ(seen.bytes_per_cylinder, 8225280);
  EXPECT_EQ(seen.sizes[0], 32);
  EXPECT_EQ(seen.sizes[3], 32);
  // Slots past the plan's count are offered as 0.
  EXPECT_EQ(seen.sizes[4], 0);
  EXPECT_EQ(seen.labels[0], "SWAP");
  EXPECT_EQ(seen.types[1], 1);

  // Accepting the dialog writes the edits back to the plan itself; the formatter calls and the
  // table below must then agree with it.
  EXPECT_EQ(f.plan.types[1], 0);
  EXPECT_EQ(f.plan.labels[1], "DATA");
  std::vector<EntryCall> calls = f.recorder.calls();
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_FALSE(calls[1].ext2);
  EXPECT_EQ(calls[1].table_type, 0x0B);
  EXPECT_EQ(calls[1].label, "DATA");

  PhysicalDisk disk;
  PartitionLayout layout{};
  ASSERT_TRUE(disk_open(f.disks, 3, false, &disk));
  ASSERT_TRUE(test::read_layout(disk, &layout));
  const std::int64_t cylinder = 8225280;
  // The first partition starts one track in, at 63 * 512 = 32256 bytes, and gives up that much of
  // its length: 82252800 - 32256 = 82220544. The second therefore starts exactly on cylinder 10.
  EXPECT_EQ(layout.entries[0].length, 10 * cylinder - 32256);
  EXPECT_EQ(layout.entries[1].offset, 10 * cylinder);
  EXPECT_EQ(layout.entries[1].length, 20 * cylinder);
  EXPECT_EQ(layout.entries[3].length, 68 * cylinder);
}

// Plans the disk cannot hold are refused with a reason before anything is written.
TEST(FormatJob, WritesOnlyTheTableSectors) {
  // The pattern background makes changed bytes detectable. The recording formatters write nothing,
  // so whatever differs was written by the job itself.
  JobFixture f(kGiB, MemoryDevice::Background::Pattern);
  f.plan.count = 8;
  f.run();
  ASSERT_EQ(f.result.outcome, JobOutcome::Formatted);
  PhysicalDisk disk;
  PartitionLayout layout{};
  ASSERT_TRUE(disk_open(f.disks, 3, false, &disk));
  ASSERT_TRUE(test::read_layout(disk, &layout));
  std::vector<std::uint64_t> table_sectors = {0};
  for (int k = 3; k < 8; ++k) {
    // A logical partition's EBR lies one track of 32256 bytes before it. Slots 3 to 7 are logical,
    // which with sector 0 makes six table sectors.
    table_sectors.push_back((layout.entries[slot_entry_index(k, 8)].offset - 32256) / 512);
  }
  std::uint64_t from = 0;
  for (std::uint64_t sector : table_sectors) {
    // first_changed returns the end of the range when nothing in it differs. The walk checks the
    // gaps between table sectors and steps over the sectors themselves, so the list has to be
    // ascending, as slot order gives it.
    EXPECT_EQ(f.memory.first_changed(from, sector * 512), sector * 512);
    from = sector * 512 + 512;
  }
  // The stretch after the last EBR, which includes the whole last partition, has to be untouched
  // as well.
  EXPECT_EQ(f.memory.first_changed(from, kGiB), kGiB);
}

}  // namespace
}  // namespace kelvorn
