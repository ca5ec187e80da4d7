// SPDX-License-Identifier: GPL-3.0-or-later
// The layout builder, the slot mapping and the fit check. The layouts are
// checked as the system's layout request carries them (table/drive_layout.h),
// which also holds each entry's hidden sectors.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "disk/disk.h"
#include "disk/partition_table.h"
#include "registry/file_systems.h"
#include "table/drive_layout.h"

namespace kelvorn {
namespace {

// Runs partition plans through the layout builder and compares the resulting drive layout, entry
// by entry, with offsets worked out by hand. Each disk has 255 tracks per cylinder and 63 sectors
// per track, so only the cylinder count and the sector size vary. The helper build turns the
// plan's types into MBR type bytes and hands them to build_layout with the cylinder counts, and
// expect_layout checks what comes back. The slot mapping, the fit check and the equal split are
// called directly, without a layout.
DiskGeometry geometry_of(std::int64_t cylinders, std::uint32_t sector_size = 512) {
  return DiskGeometry{cylinders, RemovableMedia, 255, 63, sector_size};
}

// One used entry: o is its zero-based index in PartitionEntry, offset and length are in bytes, and
// hidden is a sector count. The extended partition and the links to further logicals are listed
// too, with recognized false.
struct Expected {
  std::uint32_t o;
  std::uint8_t type;
  std::int64_t offset, length;
  std::uint32_t hidden;
  bool recognized;
};

// Every entry of the layout is as listed; entries not listed are empty.
void expect_layout(const DriveLayoutInformationEx& layout, std::uint32_t count, std::initializer_list<Expected> used) {
  EXPECT_EQ(layout.PartitionStyle, PARTITION_STYLE_MBR);
  EXPECT_EQ(layout.PartitionCount, count);
  EXPECT_EQ(layout.Signature, 0xA4B57300u);
  EXPECT_EQ(layout.CheckSum, 0u);
  for (std::uint32_t o = 0; o < kLayoutEntries; ++o) {
    const PartitionInformationEx& e = layout.PartitionEntry[o];
    SCOPED_TRACE("entry " + std::to_string(o));
    // Past the count the whole entry must be zero bytes, its number included. Inside the count
    // even an unused entry carries its number and the rewrite flag.
    if (o >= count) {
      PartitionInformationEx zero{};
      EXPECT_EQ(std::memcmp(&e, &zero, sizeof e), 0);
      continue;
    }
    EXPECT_EQ(e.PartitionNumber, o + 1);
    EXPECT_EQ(e.RewritePartition, 1);
    // Stays null when the caller did not list this index, which means the entry must be empty.
    const Expected* x = nullptr;
    for (const Expected& candidate : used) {
      if (candidate.o == o) x = &candidate;
    }
    if (!x) {
      EXPECT_EQ(e.Mbr.PartitionType, 0);
      EXPECT_EQ(e.StartingOffset, 0);
      EXPECT_EQ(e.PartitionLength, 0);
      EXPECT_EQ(e.Mbr.HiddenSectors, 0u);
      EXPECT_EQ(e.Mbr.RecognizedPartition, 0);
      continue;
    }
    EXPECT_EQ(e.Mbr.PartitionType, x->type);
    EXPECT_EQ(e.StartingOffset, x->offset);
    EXPECT_EQ(e.PartitionLength, x->length);
    EXPECT_EQ(e.Mbr.HiddenSectors, x->hidden);
    EXPECT_EQ(e.Mbr.RecognizedPartition, x->recognized ? 1 : 0);
    EXPECT_EQ(e.Mbr.BootIndicator, 0);
    EXPECT_EQ(e.PartitionStyle, PARTITION_STYLE_MBR);
  }
}

// The layout of `n` partitions, as the request that sends it with its signature.
void build(int n, const std::int32_t (&cylinders)[8], const DiskGeometry& g, DriveLayoutInformationEx* layout,
           const PartitionType (&types)[8] = {0, 1, 1, 1, 1, 1, 1, 1}) {
  PartitionPlan plan;
  plan.count = n;
  std::copy(std::begin(types), std::end(types), plan.types);
  std::uint8_t mbr_types[8];
  slot_mbr_types(plan, mbr_types);
  PartitionLayout built;
  build_layout(n, mbr_types, cylinders, g, &built);
  EXPECT_EQ(built.signature, disk_signature);
  EXPECT_EQ(drive_layout_request(built, built.signature, layout), layout_request_bytes(built.entry_count));
}

// A cylinder is 255 * 63 * 512 = 8225280 bytes, and 243 / 5 gives 48 cylinders per partition.
// Entry 3 is the extended partition: it starts at cylinder 144 and runs to the disk's end, 99
// cylinders, so it also covers the 3 left over. Each logical starts one track into its region and
// is one track shorter. The link in entry 5 counts its hidden sectors from the extended start: 48
// cylinders are 771120 sectors.
TEST(BuildLayout, WorkedExampleOfFivePartitions) {
  DiskGeometry g = geometry_of(243);
  EXPECT_EQ(bytes_per_track(g), 32256u);
  EXPECT_EQ(bytes_per_cylinder(g), 8225280u);
  std::int32_t split = equal_split(243, 5);
  EXPECT_EQ(split, 48);
  DriveLayoutInformationEx layout;
  build(5, {split, split, split, split, split, 0, 0, 0}, g, &layout);
  expect_layout(layout, 12,
                {{0, 0x0B, 32256, 394781184, 63, true},
                 {1, 0x83, 394813440, 394813440, 771120, true},
                 {2, 0x83, 789626880, 394813440, 1542240, true},
                 {3, 0x05, 1184440320, 814302720, 2313360, false},
                 {4, 0x83, 1184472576, 394781184, 63, true},
                 {5, 0x05, 1579253760, 394813440, 771120, false},
                 {8, 0x83, 1579286016, 394781184, 63, true}});
  // The last logical ends at cylinder 240, not 243: the remainder of the split belongs to no data
  // partition.
  EXPECT_EQ(layout.PartitionEntry[8].StartingOffset + layout.PartitionEntry[8].PartitionLength, 1974067200);
}

TEST(BuildLayout, OneToFourPartitionsArePrimary) {
  DiskGeometry g = geometry_of(243);
  const std::int64_t Y = 8225280, T = 32256;
  DriveLayoutInformationEx layout;
  build(1, {243}, g, &layout);
  expect_layout(layout, 4, {{0, 0x0B, T, 243 * Y - T, 63, true}});

  // FAT32 is not tied to the first slot: the type byte follows the slot's own type. Only the
  // partition at cylinder 0 gives up its first track; the others start on a cylinder boundary.
  build(3, {81, 81, 81}, g, &layout, {1, 0, 1});
  expect_layout(layout, 4,
                {{0, 0x83, T, 81 * Y - T, 63, true},
                 {1, 0x0B, 81 * Y, 81 * Y, 81 * Y / 512, true},
                 {2, 0x83, 162 * Y, 81 * Y, 162 * Y / 512, true}});

  build(4, {60, 60, 60, 60}, g, &layout, {7, 1, 1, 1});  // a stored type other than 1 is FAT32
  expect_layout(layout, 4,
                {{0, 0x0B, T, 60 * Y - T, 63, true},
                 {1, 0x83, 60 * Y, 60 * Y, 60 * Y / 512, true},
                 {2, 0x83, 120 * Y, 60 * Y, 120 * Y / 512, true},
                 {3, 0x83, 180 * Y, 60 * Y, 180 * Y / 512, true}});
}

// With more than four partitions the first three stay primary and the rest become logicals inside
// the extended partition, here from cylinder 90 for 153 cylinders.
TEST(BuildLayout, EightPartitionsChainFiveLogicals) {
  DiskGeometry g = geometry_of(243);
  const std::int64_t Y = 8225280, T = 32256;
  std::int32_t c = equal_split(243, 8);  // 30, remainder 3
  DriveLayoutInformationEx layout;
  build(8, {c, c, c, c, c, c, c, c}, g, &layout);
  std::vector<Expected> used = {{0, 0x0B, T, 30 * Y - T, 63, true},
                                {1, 0x83, 30 * Y, 30 * Y, 30 * Y / 512, true},
                                {2, 0x83, 60 * Y, 30 * Y, 60 * Y / 512, true},
                                {3, 0x05, 90 * Y, 153 * Y, 90 * Y / 512, false}};
  for (int k = 3; k < 8; ++k) {
    // Each logical owns a group of four entries, the first for its data and the second for the
    // link to the next: slot 3 gives entry 4, slot 7 gives entry 20.
    std::uint32_t o = 4 * k - 8;
    std::int64_t region = 30 * Y * k;
    used.push_back({o, 0x83, region + T, 30 * Y - T, 63, true});
    // The last logical has no successor, so its link entry stays empty. For k = 3 the link points
    // to cylinder 120, 30 cylinders past the extended start, which makes 481950 hidden sectors.
    if (k < 7) {
      auto hidden = static_cast<std::uint32_t>((region + 30 * Y - 90 * Y) / 512);
      used.push_back({o + 1, 0x05, region + 30 * Y, 30 * Y, hidden, false});
    }
  }
  for (const Expected& x : used) {
    const PartitionInformationEx& e = layout.PartitionEntry[x.o];
    EXPECT_EQ(e.Mbr.PartitionType, x.type) << x.o;
    EXPECT_EQ(e.StartingOffset, x.offset) << x.o;
    EXPECT_EQ(e.PartitionLength, x.length) << x.o;
    EXPECT_EQ(e.Mbr.HiddenSectors, x.hidden) << x.o;
  }
  EXPECT_EQ(layout.PartitionCount, 24u);
  for (std::uint32_t o : {5u, 9u, 13u, 17u}) EXPECT_EQ(layout.PartitionEntry[o].Mbr.PartitionType, 0x05) << o;
  // The unused entries of each group are type 0 but still numbered; 21 is the link the last
  // logical does not need.
  for (std::uint32_t o : {6u, 7u, 10u, 11u, 14u, 15u, 18u, 19u, 21u, 22u, 23u}) {
    EXPECT_EQ(layout.PartitionEntry[o].Mbr.PartitionType, 0) << o;
    EXPECT_EQ(layout.PartitionEntry[o].PartitionNumber, o + 1);
  }
}

TEST(BuildLayout, EntryCountsAndSlotIndexes) {
  // Four entries serve up to four partitions. Beyond that, each of the n - 3 logicals adds a group
  // of four to the first four: 4 + 4 * 2 = 12 for five partitions, 4 + 4 * 5 = 24 for eight.
  const std::uint32_t counts[] = {4, 4, 4, 4, 12, 16, 20, 24};
  for (int n = 1; n <= 8; ++n) EXPECT_EQ(layout_entry_count(n), counts[n - 1]) << n;
  // The fourth slot moves with the count: with four partitions it is entry 3, with five that entry
  // holds the extended partition and the slot's data goes to entry 4.
  EXPECT_EQ(slot_entry_index(3, 4), 3);
  EXPECT_EQ(slot_entry_index(3, 5), 4);
  const int eight[] = {0, 1, 2, 4, 8, 12, 16, 20};
  for (int slot = 0; slot < 8; ++slot) EXPECT_EQ(slot_entry_index(slot, 8), eight[slot]);
  EXPECT_EQ(slot_entry_index(2, 8), 2);
}

TEST(BuildLayout, FourKSectorsKeepByteOffsets) {
  DiskGeometry g = geometry_of(40, 4096);
  // A track is now 258048 bytes and a cylinder 65802240. The expected hidden counts of entries on
  // a cylinder boundary are still byte distances divided by 512, while entries one track in keep
  // 63.
  const std::int64_t T = 63 * 4096, Y = 255 * T;
  DriveLayoutInformationEx layout;
  build(5, {8, 8, 8, 8, 8}, g, &layout);
  expect_layout(layout, 12,
                {{0, 0x0B, T, 8 * Y - T, 63, true},
                 {1, 0x83, 8 * Y, 8 * Y, static_cast<std::uint32_t>(8 * Y / 512), true},
                 {2, 0x83, 16 * Y, 8 * Y, static_cast<std::uint32_t>(16 * Y / 512), true},
                 {3, 0x05, 24 * Y, 16 * Y, static_cast<std::uint32_t>(24 * Y / 512), false},
                 {4, 0x83, 24 * Y + T, 8 * Y - T, 63, true},
                 {5, 0x05, 32 * Y, 8 * Y, static_cast<std::uint32_t>(8 * Y / 512), false},
                 {8, 0x83, 32 * Y + T, 8 * Y - T, 63, true}});
}

TEST(CheckLayoutFits, RefusesWhatTheDiskCannotHold) {
  struct Case {
    const char* what;
    std::int32_t count;
    std::int32_t cylinders[8];
    std::int64_t disk_cylinders;
    std::uint32_t sector_size;
    bool fits;
    const char* reason_part;
  } cases[] = {
      {"equal split", 5, {48, 48, 48, 48, 48}, 243, 512, true, ""},
      {"exactly full", 2, {100, 143}, 243, 512, true, ""},
      {"one cylinder each", 8, {1, 1, 1, 1, 1, 1, 1, 1}, 8, 512, true, ""},
      {"fewer cylinders than partitions", 8, {0, 0, 0, 0, 0, 0, 0, 0}, 7, 512, false, "too small for 8"},
      {"a slot of 0", 3, {10, 0, 10}, 243, 512, false, "Partition 2 has no size"},
      {"a negative slot", 2, {-5, 10}, 243, 512, false, "Partition 1 has no size"},
      {"more than the disk", 3, {100, 100, 44}, 243, 512, false, "need 244 cylinders, but the disk has only 243"},
      {"count 0", 0, {}, 243, 512, false, "1 to 8 partitions"},
      {"count 9", 9, {1, 1, 1, 1, 1, 1, 1, 1}, 243, 512, false, "1 to 8 partitions"},
      // 2 TiB = 267349 cylinders and a bit at 512 bytes per sector.
      {"ends at 2 TiB", 1, {267349}, 267349, 512, true, ""},
      {"beyond 2 TiB", 2, {200000, 67350}, 300000, 512, false, "first 2 TiB"},
      {"extended runs past 2 TiB", 5, {1, 1, 1, 1, 1}, 300000, 512, false, "first 2 TiB"},
      {"small plan on a big disk", 4, {1, 1, 1, 1}, 300000, 512, true, ""},
      {"4k sectors reach 16 TiB", 5, {1, 1, 1, 1, 1}, 267349, 4096, true, ""},
      {"beyond 16 TiB", 5, {1, 1, 1, 1, 1}, 267350, 4096, false, "first 16 TiB"},
  };
  for (const Case& c : cases) {
    const Outcome refusal = check_layout_fits(c.count, c.cylinders, geometry_of(c.disk_cylinders, c.sector_size));
    const std::string reason = refusal ? refusal->message() : std::string();
    EXPECT_EQ(!refusal, c.fits) << c.what;
    if (!c.fits) {
      EXPECT_NE(reason.find(c.reason_part), std::string::npos) << c.what << ": " << reason;
    }
  }
}

TEST(EqualSplit, LeavesTheRemainderFree) {
  EXPECT_EQ(equal_split(243, 5), 48);
  // Fewer cylinders than partitions round down to 0, a size check_layout_fits refuses. A count of
  // 0 also gives 0 instead of a division by zero.
  EXPECT_EQ(equal_split(7, 8), 0);
  EXPECT_EQ(equal_split(0, 1), 0);
  EXPECT_EQ(equal_split(243, 0), 0);
}

}  // namespace
}  // namespace kelvorn
