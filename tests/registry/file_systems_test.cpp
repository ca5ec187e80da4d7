// SPDX-License-Identifier: GPL-3.0-or-later
// The registry's kinds as the rest of the program sees them: each described
// once (names, table types, sizes, label rules), found by its stored code and
// by its name, and writing only inside its own partition, with only a
// geometry of its own.
#include "registry/file_systems.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/memory_device.h"

namespace kelvorn {
namespace {

// Checks the registry of file system kinds against a table of expected values and against what
// each kind writes to an in-memory disk. The first two tests need no disk: they look kinds up by
// code and name and turn partition types into smallest sizes and MBR type bytes. The write test
// follows the real order of calls, compute_geometry and then write through a PartitionView, and
// compares the device with its background pattern to see which bytes changed. The last test ties
// the cylinder count to the size limits. Stored code 7 recurs as a code no kind has, which must be
// handled as FAT32.
constexpr std::uint64_t kMiB = 1ull << 20;

struct Described {
  std::string name;
  PartitionType code;
  std::uint8_t mbr_type;
  std::string gpt_type_guid;
  std::uint64_t smallest_bytes;
  LabelProblem dotted;  // what the kind's label rules say of "A.B"
};

// Row order matters: the test compares row k with entry k of file_systems(), so a kind added or
// moved in the registry needs the same change here.
const Described kKinds[] = {
    {"FAT32", kTypeFat32, 0x0B, "EBD0A0A2-B9E5-4433-87C0-68B6B72699C7", 32 * kMiB, LabelProblem::Fat32Forbidden},
    {"ext2", kTypeExt2, 0x83, "0FC63DAF-8483-4772-8E79-3D69D8477DE4", 0, LabelProblem::None},
    {"exFAT", kTypeExfat, 0x07, "EBD0A0A2-B9E5-4433-87C0-68B6B72699C7", 0, LabelProblem::None},
};

TEST(FileSystems, EachKindIsDescribedOnceAndFoundByCodeAndName) {
  // An assertion rather than an expectation, because the loop below indexes both lists with the
  // same k.
  ASSERT_EQ(file_systems().size(), std::size(kKinds));
  for (std::size_t k = 0; k < std::size(kKinds); ++k) {
    const Described& d = kKinds[k];
    SCOPED_TRACE(d.name);
    const FileSystem& kind = *file_systems()[k];
    EXPECT_EQ(kind.name(), d.name);
    EXPECT_EQ(kind.code(), d.code);
    EXPECT_EQ(kind.mbr_type(), d.mbr_type);
    EXPECT_EQ(kind.gpt_type_guid(), d.gpt_type_guid);
    EXPECT_EQ(kind.smallest_bytes(), d.smallest_bytes);
    // An MBR entry counts sectors in 32 bits, so the bound is 4294967295 sectors of 512 bytes, one
    // sector short of 2 TiB.
    EXPECT_GE(kind.largest_bytes(512), 0xFFFFFFFFull * 512) << "at least what an MBR addresses";
    EXPECT_EQ(find_file_system(d.code), &kind);
    EXPECT_EQ(&file_system(d.code), &kind);
    std::string upper = d.name, lower = d.name;
    // The cast to unsigned char comes first because toupper is undefined for negative values other
    // than EOF.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_EQ(file_system_named(upper), &kind);
    EXPECT_EQ(file_system_named(lower), &kind);
    EXPECT_EQ(kind.label_problem("A.B"), d.dotted);
    EXPECT_EQ(label_problem(d.code, "A.B"), d.dotted);
  }
  EXPECT_EQ(find_file_system(7), nullptr);
  EXPECT_EQ(&file_system(7), file_systems().front()) << "an unknown stored code is read as FAT32";
  // The sizes step's smallest size of each row, by its kind: FAT32's for an unknown code too.
  const PartitionType types[] = {kTypeExt2, 7, kTypeExfat, kTypeFat32};
  std::uint64_t smallest[kMaxPartitions];
  // The count of 3 leaves out the fourth type on purpose: FAT32 there would give 32 MiB if it were
  // read, so the 0 expected in smallest[3] shows that the count is respected.
  smallest_sizes(3, types, smallest);
  EXPECT_EQ(smallest[0], 0u);
  EXPECT_EQ(smallest[1], 32u << 20);
  EXPECT_EQ(smallest[2], 0u);
  EXPECT_EQ(smallest[3], 0u) << "rows after the count";
  EXPECT_EQ(file_system_named("ntfs"), nullptr);
  EXPECT_EQ(file_system_named("fat"), nullptr);
}

TEST(FileSystems, SlotsGetTheirKindsTableTypes) {
  PartitionPlan plan;
  plan.count = 3;
  // Code 7 is a stored code, not the MBR byte 0x07 of exFAT, so its slot gets FAT32's 0x0B; slots
  // from plan.count on get 0.
  plan.types[0] = kTypeExt2, plan.types[1] = kTypeFat32, plan.types[2] = 7;
  std::uint8_t types[kMaxPartitions];
  slot_mbr_types(plan, types);
  const std::uint8_t expected[kMaxPartitions] = {0x83, 0x0B, 0x0B, 0, 0, 0, 0, 0};
  for (int k = 0; k < kMaxPartitions; ++k) EXPECT_EQ(types[k], expected[k]) << "slot " << k;
}

// The cylinder count rounds down while DiskSize keeps every byte: 160 MiB gives 20 cylinders of
// 8225280 bytes, with 3266560 bytes left over.
DiskGeometryEx disk_of(std::uint64_t bytes) {
  DiskGeometryEx geometry{};
  geometry.Geometry = {static_cast<std::int64_t>(bytes / (255ull * 63 * 512)), RemovableMedia, 255, 63, 512};
  geometry.DiskSize = static_cast<std::int64_t>(bytes);
  return geometry;
}

// Each kind writes inside its partition only; handed another kind's geometry,
// or none, it refuses with its own message and writes nothing at all.
TEST(FileSystems, WriteOnlyInsideThePartitionAndOnlyOwnGeometry) {
  // The partition covers 3 MiB to 131 MiB, which leaves untouched space on both sides where a
  // stray write would show.
  constexpr std::uint64_t kDisk = 160 * kMiB, kOffset = 3 * kMiB, kLength = 128 * kMiB;
  const DiskGeometryEx disk = disk_of(kDisk);
  for (const FileSystem* kind : file_systems()) {
    SCOPED_TRACE(std::string(kind->name()));
    std::shared_ptr<const PreparedGeometry> own;
    ASSERT_FALSE(kind->compute_geometry(kOffset, kLength, disk, &own));
    ASSERT_TRUE(own);
    EXPECT_EQ(own->length(), kLength);
    EXPECT_FALSE(kind->too_small(*own));
    for (const FileSystem* other : file_systems()) {
      if (other == kind) continue;
      std::shared_ptr<const PreparedGeometry> foreign;
      ASSERT_FALSE(other->compute_geometry(kOffset, kLength, disk, &foreign));
      MemoryDevice device(kDisk, 512, true, MemoryDevice::Background::Pattern);
      PartitionView view(device, kOffset, kLength, 512);
      const Outcome refused = kind->write(view, foreign.get(), "X", nullptr, {});
      ASSERT_TRUE(refused) << "a geometry of " << other->name();
      EXPECT_EQ(kind->write(view, nullptr, "X", nullptr, {})->what, refused->what) << "no geometry";
      // first_changed gives the end of the range when nothing in it differs, so equality with
      // kDisk means no change.
      EXPECT_EQ(device.first_changed(0, kDisk), kDisk) << "nothing written";
    }
    MemoryDevice device(kDisk, 512, true, MemoryDevice::Background::Pattern);
    PartitionView view(device, kOffset, kLength, 512);
    const Outcome written = kind->write(view, own.get(), "X", nullptr, {});
    ASSERT_FALSE(written) << written->message();
    EXPECT_EQ(device.first_changed(0, kOffset), kOffset) << "nothing before the partition";
    EXPECT_EQ(device.first_changed(kOffset + kLength, kDisk), kDisk) << "nothing after it";
    // Without this, a write that did nothing would pass the two checks above.
    EXPECT_LT(device.first_changed(kOffset, kOffset + kLength), kOffset + kLength);
  }
}

TEST(FileSystems, FewestCylindersMakeAKindLargeEnough) {
  const DiskGeometryEx disk = disk_of(4ull << 30);
  const FileSystem& fat32 = file_system(kTypeFat32);
  const std::int64_t fewest = fewest_cylinders(fat32, disk.Geometry);
  const std::uint64_t cylinder = 255ull * 63 * 512, track = 63ull * 512;
  ASSERT_GT(fewest, 0);
  EXPECT_GE(static_cast<std::uint64_t>(fewest) * cylinder, fat32.smallest_bytes());
  // One track is taken off for the space ahead of the partition. FAT32's 32 MiB needs at least 5
  // cylinders, as 4 hold only 32901120 bytes.
  EXPECT_TRUE(fat32.large_enough(fewest * cylinder - track, 512));
  // One cylinder fewer must fail either large_enough or the smallest size. The fewest > 1 test
  // comes first because zero cylinders less a track would wrap around in unsigned arithmetic.
  EXPECT_FALSE(fewest > 1 && fat32.large_enough((fewest - 1) * cylinder - track, 512) &&
               (fewest - 1) * cylinder >= fat32.smallest_bytes())
      << "one cylinder fewer is not enough";
}

}  // namespace
}  // namespace kelvorn
