// SPDX-License-Identifier: GPL-3.0-or-later
// The layout picture's blocks: the partitions of real layouts (cylinders of an
// MBR, 1 MiB steps of a GPT; 1, 4 and 8 partitions) to scale, in order and edge
// to edge, each in its file system's colour, with texts that fit; tiny
// partitions at their least width while the rest stay to scale; free space;
// texts shortened as blocks narrow.
#include <gtest/gtest.h>

#include <set>
#include <tuple>

#include "base/size_text.h"
#include "job/prepared_run.h"
#include "registry/file_systems.h"
#include "ui/layout_picture.h"

namespace kelvorn {
namespace {

constexpr std::uint64_t kMiB = 1ull << 20;
constexpr std::uint64_t kGiB = 1ull << 30;

// 6 pixels a character, 12 a line.
int characters(const std::string& text) {
  int n = 0;
  for (unsigned char c : text) n += (c & 0xC0) != 0x80;
  return n;
}
const PictureFont kFont{[](const std::string& text) { return 6 * characters(text); }, 12};

// The warning's picture of `count` equal partitions on an 8 GiB stick (255
// heads, 63 sectors), as the run lays them out.
DiskPicture planned_on(int count, TableKind table) {
  DiskGeometryEx geometry{};
  geometry.Geometry = {1044, RemovableMedia, 255, 63, 512};
  geometry.DiskSize = static_cast<std::int64_t>(8 * kGiB);
  PartitionPlan plan;
  plan.count = count;
  plan.table = table;
  const RunSizes sizes = equal_sizes(plan, geometry.Geometry);
  const Preparation preparation = prepare(plan, sizes, geometry, 1);
  EXPECT_TRUE(preparation.run) << (preparation.refusal ? preparation.refusal->message() : "");
  FormatWarning warning;
  warning.disk_size = static_cast<std::uint64_t>(geometry.DiskSize);
  if (preparation.run) warning.planned = planned_partitions(plan, preparation.run->table);
  return planned_picture(warning);
}

void expect_edge_to_edge(const LayoutDrawing& drawing, int width, int height) {
  ASSERT_FALSE(drawing.blocks.empty());
  int x = 0;
  for (const PictureBlock& block : drawing.blocks) {
    EXPECT_EQ(block.rect.x, x);
    EXPECT_EQ(block.rect.y, 0);
    EXPECT_EQ(block.rect.height, height);
    x += block.rect.width;
  }
  EXPECT_EQ(x, width);
}

void expect_texts_fit(const LayoutDrawing& drawing) {
  for (const PictureBlock& block : drawing.blocks) {
    EXPECT_LE(static_cast<int>(block.lines.size()) * kFont.line_height, block.rect.height - 2 * drawing.padding);
    for (const std::string& line : block.lines) {
      EXPECT_LE(kFont.width(line), block.rect.width - 2 * drawing.padding) << line;
    }
  }
}

TEST(LayoutPicture, RealLayoutsAreDrawnToScaleInOrderWithTextsThatFit) {
  struct Case {
    int count;
    TableKind table;
    int width;
  } cases[] = {{1, TableKind::Mbr, 600}, {4, TableKind::Mbr, 600}, {8, TableKind::Mbr, 600},
               {1, TableKind::Gpt, 600}, {4, TableKind::Gpt, 600}, {8, TableKind::Gpt, 300}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.count) + (c.table == TableKind::Gpt ? " on a GPT" : " on an MBR"));
    const DiskPicture picture = planned_on(c.count, c.table);
    ASSERT_EQ(picture.partitions.size(), static_cast<std::size_t>(c.count));
    const LayoutDrawing drawing = layout_drawing(picture, c.width, 48, kFont);
    expect_edge_to_edge(drawing, c.width, 48);
    expect_texts_fit(drawing);
    // The track before each partition and the unused rest are too small to show.
    ASSERT_EQ(drawing.blocks.size(), static_cast<std::size_t>(c.count));
    const PartitionPlan plan;
    for (int k = 0; k < c.count; ++k) {
      const PictureBlock& block = drawing.blocks[k];
      const PicturedPartition& partition = picture.partitions[k];
      EXPECT_EQ(block.number, k + 1);
      const double at_scale = static_cast<double>(partition.length) * c.width / static_cast<double>(picture.disk_bytes);
      EXPECT_NEAR(block.rect.width, at_scale, 2.0) << k;
      EXPECT_EQ(block.fill, file_system_colour(plan.types[k])) << k;
      // 600 pixels hold "1 SWAP", "1.00 GB", "ext2" even eight times; 300 a shortened title.
      ASSERT_FALSE(block.lines.empty()) << k;
      EXPECT_EQ(block.lines[0].rfind(std::to_string(k + 1) + " ", 0), 0u) << block.lines[0];
      if (c.width == 600) {
        ASSERT_EQ(block.lines.size(), 3u);
        EXPECT_EQ(block.lines[0], std::to_string(k + 1) + " " + plan.labels[k]);
        EXPECT_EQ(block.lines[1], size_text(partition.length));
        EXPECT_EQ(block.lines[2], std::string(file_system(plan.types[k]).name()));
      }
    }
  }
}

TEST(LayoutPicture, TinyPartitionsGetTheLeastWidthAndTheRestStayToScale) {
  // 64 GiB: 1 MiB, 40 GiB, 2 MiB, then 24 GiB less 3 MiB free.
  const std::uint64_t disk = 64 * kGiB;
  const DiskPicture picture{disk,
                            {{1, 0, kMiB, kTypeFat32, "BOOT"},
                             {2, kMiB, 40 * kGiB, kTypeExt2, "DATA"},
                             {3, kMiB + 40 * kGiB, 2 * kMiB, kTypeExfat, "X"}},
                            true};
  const LayoutDrawing drawing = layout_drawing(picture, 640, 48, kFont);
  expect_edge_to_edge(drawing, 640, 48);
  expect_texts_fit(drawing);
  ASSERT_EQ(drawing.blocks.size(), 4u);
  EXPECT_EQ(drawing.blocks[0].rect.width, kMinBlock);
  EXPECT_EQ(drawing.blocks[2].rect.width, kMinBlock);
  // The two large ones share what is left in proportion: 40 to 24 less 3 MiB.
  const double room = 640 - 2 * kMinBlock, rest = static_cast<double>(disk - 3 * kMiB);
  EXPECT_NEAR(drawing.blocks[1].rect.width, room * 40 * kGiB / rest, 1.0);
  EXPECT_NEAR(drawing.blocks[3].rect.width, room * (24 * kGiB - 3 * kMiB) / rest, 1.0);
  EXPECT_EQ(drawing.blocks[3].number, 0);
  EXPECT_EQ(drawing.blocks[3].lines, (std::vector<std::string>{"Free", size_text(24 * kGiB - 3 * kMiB)}));
  EXPECT_NE(drawing.blocks[3].fill, drawing.blocks[1].fill);
  // Ten pixels hold no text; the block's tip says it all.
  EXPECT_TRUE(drawing.blocks[0].lines.empty());
  EXPECT_EQ(drawing.blocks[0].description, "1: FAT32 \"BOOT\", 1.00 MB");
  EXPECT_EQ(drawing.blocks[3].description, "Free space, " + size_text(24 * kGiB - 3 * kMiB));

  // A bar narrower than every block's least width gives each an equal share.
  const LayoutDrawing narrow = layout_drawing(picture, 20, 48, kFont);
  expect_edge_to_edge(narrow, 20, 48);
  for (const PictureBlock& block : narrow.blocks) EXPECT_GE(block.rect.width, 5);
}

TEST(LayoutPicture, TextsAreShortenedAsTheBlockNarrows) {
  struct Case {
    int width;  // of the one block; 6 pixels a character and 3 of margin each side
    std::vector<std::string> lines;
  } cases[] = {
      {6 * 8 + 6, {"1 KOLU1", "14.91 GB", "ext2"}},
      {6 * 6 + 6, {"1 KOL\xE2\x80\xA6"}},  // the size no longer fits: nothing below the title
      {6 * 4 + 6, {"1 K\xE2\x80\xA6"}},
      {6 * 2 + 6, {"1"}},
      {5, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    const std::uint64_t bytes = 16008609792ull;
    const DiskPicture picture{bytes, {{1, 0, bytes, kTypeExt2, "KOLU1"}}, true};
    EXPECT_EQ(layout_drawing(picture, c.width, 48, kFont).blocks.at(0).lines, c.lines);
  }
  // Two lines' height holds two; a label is cut between whole characters.
  const std::string umlauts = "\xC3\x84\xC3\x96\xC3\x9C\xC3\x84\xC3\x96\xC3\x9C\xC3\x84\xC3\x96";  // 8 of them
  const DiskPicture picture{10 * kGiB, {{2, 0, 10 * kGiB, kTypeFat32, umlauts}}, true};
  EXPECT_EQ(layout_drawing(picture, 6 * 8 + 6, 30, kFont).blocks.at(0).lines,
            (std::vector<std::string>{"2 " + umlauts.substr(0, 10) + "\xE2\x80\xA6", "10.00 GB"}));
}

TEST(LayoutPicture, TheDialogsPicturesFollowTheirRows) {
  const PartitionType types[8] = {kTypeFat32, kTypeExt2, kTypeExfat};
  const std::string labels[8] = {"A", "B", "C"};
  // The sizes dialog: the rows one after the other; an empty row still shows.
  const std::int64_t cylinders[8] = {100, -1, 300};
  const DiskPicture rows = rows_picture(3, types, labels, cylinders, 8225280, 500);
  EXPECT_EQ(rows.disk_bytes, 500ull * 8225280);
  ASSERT_EQ(rows.partitions.size(), 3u);
  EXPECT_EQ(rows.partitions[2].offset, 100ull * 8225280);
  const LayoutDrawing sized = layout_drawing(rows, 500, 48, kFont);
  expect_edge_to_edge(sized, 500, 48);
  ASSERT_EQ(sized.blocks.size(), 4u);  // the 100 cylinders not given out are free
  EXPECT_EQ(sized.blocks[1].rect.width, kMinBlock);
  EXPECT_EQ(sized.blocks[3].number, 0);

  // The plan alone: equal shares and no sizes.
  const LayoutDrawing plan = layout_drawing(plan_picture(3, types, labels), 300, 48, kFont);
  expect_edge_to_edge(plan, 300, 48);
  ASSERT_EQ(plan.blocks.size(), 3u);
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(plan.blocks[k].rect.width, 100);
    EXPECT_EQ(plan.blocks[k].description,
              std::to_string(k + 1) + ": " + std::string(file_system(types[k]).name()) + " \"" + labels[k] + "\"");
    EXPECT_EQ(plan.blocks[k].lines,
              (std::vector<std::string>{std::to_string(k + 1) + " " + labels[k],
                                        std::string(file_system(types[k]).name())}));
  }
}

TEST(LayoutPicture, EachFileSystemHasAColourOfItsOwn) {
  std::set<std::tuple<int, int, int>> seen;
  for (const FileSystem* kind : file_systems()) {
    const PictureColour colour = file_system_colour(kind->code());
    EXPECT_TRUE(seen.insert({colour.red, colour.green, colour.blue}).second) << kind->name();
  }
  const PictureColour unknown = file_system_colour(77);
  EXPECT_FALSE(seen.count({unknown.red, unknown.green, unknown.blue}));
}

}  // namespace
}  // namespace kelvorn
