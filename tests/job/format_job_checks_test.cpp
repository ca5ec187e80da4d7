// SPDX-License-Identifier: GPL-3.0-or-later
// The Format command's checks on the partitions before anything is written: a
// label its file system cannot take (from the stored plan or the sizes
// dialog), and a FAT32 partition that would get fewer than 65,525 clusters, in
// both sizing modes. A refused run writes nothing, asks nothing and calls no
// formatter.
#include <gtest/gtest.h>

#include "disk/partition_table.h"
#include "registry/file_systems.h"
#include "job/check_before_write.h"
#include "job/prepared_run.h"
#include "tests/job/job_fixture.h"

namespace kelvorn {
namespace {

using test::JobFixture;
using test::kGiB;

constexpr std::uint64_t kMiB = 1ull << 20;
constexpr std::uint64_t k4kCylinder = 255ull * 63 * 4096;  // 65,802,240 bytes

void expect_refused(JobFixture& f, const std::string& message) {
  EXPECT_EQ(f.host.message_texts(), std::vector<std::string>{message});
  EXPECT_TRUE(f.host.questions().empty());
  EXPECT_TRUE(f.script.writes().empty());
  EXPECT_EQ(f.script.count(DeviceOp::ZeroRange), 0);
  EXPECT_TRUE(f.recorder.calls().empty());
  EXPECT_EQ(f.result.outcome, JobOutcome::Stopped);
  EXPECT_EQ(f.host.wait_depth(), 0);
}

void expect_formatted(JobFixture& f, std::size_t partitions) {
  EXPECT_EQ(f.result.outcome, JobOutcome::Formatted) << testing::PrintToString(f.host.message_texts());
  EXPECT_EQ(f.recorder.calls().size(), partitions);
}

TEST(FormatJobChecks, StoredLabelsTheFileSystemCannotTake) {
  const std::string forbidden = "is not valid: a FAT32 label has none of \" * + , . / : ; < = > ? [ \\ ] |";
  struct Case {
    int slot;
    PartitionType type;
    std::string label;
    std::string message;  // after "Label of Partition N "; empty: formatted
  } cases[] = {
      {0, kTypeFat32, "a/b", forbidden},
      {0, kTypeFat32, "a*?<>|", forbidden},
      {0, kTypeFat32, "TWELVE_CHARS", "is too long: a FAT32 label has at most 11 characters!"},
      {0, kTypeFat32, "Gr\xC3\xBC\xC3\x9F" "e", "is not valid: a FAT32 label has printable ASCII characters only!"},
      {0, 7, "a:b", forbidden},  // an unknown type code is FAT32
      {2, kTypeExt2, "a\x1b", "is not valid: an ext2 label has no control characters!"},
      {3, kTypeExt2, "\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4",
       "is too long: an ext2 label has at most 16 bytes of UTF-8!"},
      {0, kTypeFat32, "lower", ""},
      {1, kTypeExt2, "a/b:c", ""},
      {4, kTypeFat32, "a/b", ""},  // beyond the count
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    JobFixture f;
    f.plan.types[c.slot] = c.type;
    f.plan.labels[c.slot] = c.label;
    f.run();
    if (c.message.empty()) {
      expect_formatted(f, 4);
      continue;
    }
    expect_refused(f, "Label of Partition " + std::to_string(c.slot + 1) + " " + c.message);
  }
}

// A label changed in the sizes dialog is checked as well.
TEST(FormatJobChecks, LabelsFromTheSizesDialog) {
  JobFixture f;
  f.plan.different_sizes = true;
  f.host.sizes_dialog = [](SizesRequest& r) {
    r.labels[0] = "a.b";
    return true;
  };
  f.run();
  expect_refused(f, "Label of Partition 1 is not valid: a FAT32 label has none of \" * + , . / : ; < = > ? [ \\ ] |");
}

// Equal shares: a 96 MiB stick gives four partitions of 3 cylinders (about
// 47,000 clusters each); 40 MiB partitions (5 cylinders) are enough. An ext2
// slot has no such limit. On 4096-byte sectors a cylinder holds 62.75 MiB and
// a cluster at least 4 KiB: four cylinders (251 MiB) are too few.
TEST(FormatJobChecks, SmallFat32PartitionsOfEqualShares) {
  struct Case {
    const char* name;
    std::uint64_t disk;
    std::uint32_t sector;
    std::vector<PartitionType> types;
    int refused_slot;  // -1: formatted
  } cases[] = {
      {"96 MiB, 4 x FAT32", 96 * kMiB, 512, {0, 0, 0, 0}, 0},
      {"96 MiB, ext2 then FAT32", 96 * kMiB, 512, {1, 1, 0, 1}, 2},
      {"96 MiB, all ext2", 96 * kMiB, 512, {1, 1, 1, 1}, -1},
      {"160 MiB, 4 x FAT32 of 5 cylinders", 160 * kMiB, 512, {0, 0, 0, 0}, -1},
      {"4K, 4 cylinders of FAT32", 4 * k4kCylinder, 4096, {0}, 0},
      {"4K, 5 cylinders of FAT32", 5 * k4kCylinder, 4096, {0}, -1},
      {"4K, default plan on 1 GiB", kGiB, 4096, {0, 1, 1, 1}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    JobFixture f(c.disk, MemoryDevice::Background::Zero, c.sector);
    f.plan.count = static_cast<std::int32_t>(c.types.size());
    for (std::size_t k = 0; k < c.types.size(); ++k) f.plan.types[k] = c.types[k];
    f.run();
    if (c.refused_slot < 0) {
      expect_formatted(f, c.types.size());
      continue;
    }
    expect_refused(f, "Size must be at least 32 MB!");
  }
}

// Size mode: sizes the dialog lets through (at least 32 MB) that still give
// too few clusters, on 4096-byte sectors.
TEST(FormatJobChecks, SmallFat32PartitionsOfEnteredSizes) {
  for (int cylinders : {4, 5}) {
    SCOPED_TRACE(std::to_string(cylinders) + " cylinders");
    JobFixture f(16 * k4kCylinder, MemoryDevice::Background::Zero, 4096);
    f.plan.different_sizes = true;
    f.host.sizes_dialog = [cylinders](SizesRequest& r) {
      EXPECT_EQ(fewest_of_type(r.fewest_cylinders, kTypeFat32), 5);  // the dialog is told what FAT32 needs here
      const int sizes[] = {5, cylinders, 4, 7 - cylinders};  // of 16 cylinders; the first is FAT32 too
      for (int k = 0; k < 4; ++k) r.sizes[k] = sizes[k];
      r.types[1] = kTypeFat32;
      return true;
    };
    f.run();
    if (cylinders == 5) {
      expect_formatted(f, 4);
    } else {
      expect_refused(f, "Size must be at least 32 MB!");
    }
  }
}

// The fewest cylinders the sizes dialog asks of a FAT32 row are exactly what
// the checks before the first write let through, wherever the row lies: the
// first partition, and a logical one (each loses a track to the table).
TEST(FormatJobChecks, FewestFat32CylindersAreWhatTheChecksTake) {
  struct Case {
    std::uint32_t heads, sectors, sector_size;
    std::int64_t fewest;
  } cases[] = {{255, 63, 512, 5}, {255, 63, 4096, 5}, {64, 32, 512, 33}, {16, 63, 4096, 66}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.heads) + "/" + std::to_string(c.sectors) + " of " + std::to_string(c.sector_size));
    DiskGeometryEx geometry{};
    geometry.Geometry = {400, RemovableMedia, c.heads, c.sectors, c.sector_size};
    geometry.DiskSize = 400ll * c.heads * c.sectors * c.sector_size;
    const std::int64_t fewest = fewest_of_type(fewest_cylinders_by_type(geometry.Geometry), kTypeFat32);
    EXPECT_EQ(fewest, c.fewest);
    for (const int slot : {0, 4}) {
      for (const std::int64_t size : {fewest - 1, fewest}) {
        PartitionPlan plan;
        plan.count = 5;
        for (int k = 0; k < kMaxPartitions; ++k) plan.types[k] = k == slot ? kTypeFat32 : kTypeExt2;
        RunSizes sizes;
        slot_mbr_types(plan, sizes.mbr_types);
        for (int k = 0; k < plan.count; ++k) sizes.cylinders[k] = 80;
        sizes.cylinders[slot] = static_cast<std::int32_t>(size);
        const Preparation preparation = prepare(plan, sizes, geometry, 1);
        EXPECT_EQ(preparation.run == nullptr, size < fewest)
            << "slot " << slot << ", " << size << ": " << (preparation.refusal ? preparation.refusal->message() : "");
      }
    }
  }
}

}  // namespace
}  // namespace kelvorn
