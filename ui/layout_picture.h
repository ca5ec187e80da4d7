// SPDX-License-Identifier: GPL-3.0-or-later
// The picture of a disk's layout: a bar with each partition drawn to scale,
// filled in its file system's colour, with its number, label, size and file
// system where they fit, and the free space between. This is the one place
// that computes it; the Qt widget and the Win32 owner-drawn control only paint
// the blocks it returns.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "disk/plan.h"
#include "job/format_warning.h"

namespace kelvorn {

// A partition as the picture shows it, `offset` and `length` in bytes.
struct PicturedPartition {
  int number = 0;
  std::uint64_t offset = 0;
  std::uint64_t length = 0;
  PartitionType type = kTypeFat32;
  std::string label;
  bool operator==(const PicturedPartition&) const = default;
};

// What a picture is drawn of: the disk and its partitions. Without sizes (the
// plan before a disk is chosen) the partitions are equal shares and no size
// texts are shown.
struct DiskPicture {
  std::uint64_t disk_bytes = 0;
  std::vector<PicturedPartition> partitions;
  bool sizes_known = true;
  bool operator==(const DiskPicture&) const = default;
};

struct PictureColour {
  std::uint8_t red = 0, green = 0, blue = 0;
  bool operator==(const PictureColour&) const = default;
};

struct PictureRect {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const PictureRect&) const = default;
};

// One block of the bar: a partition (`number` 1 to 8) or free space (0).
struct PictureBlock {
  PictureRect rect;
  PictureColour fill;
  PictureColour ink;                // the texts' colour, readable on the fill
  int number = 0;
  std::vector<std::string> lines;   // UTF-8, top to bottom, each as wide as the block takes
  // All of it on one line, for a tip over the block however narrow it is:
  // "2: ext2 \"KOLU1\", 4.00 GB", "Free space, 3.23 GB".
  std::string description;
};

// What the picture's font measures: the width of a UTF-8 text, and a line's height (pixels).
struct PictureFont {
  std::function<int(const std::string&)> width;
  int line_height = 1;
};

struct LayoutDrawing {
  PictureColour background;  // behind the bar
  PictureColour frame;       // each block's outline
  std::vector<PictureBlock> blocks;
  // The inner margin of a block's texts (pixels), as the fit was measured.
  int padding = 0;
};

// The blocks of `picture` in a bar of `width` by `height` pixels, left to
// right in disk order, edge to edge. Every partition is at least `kMinBlock`
// pixels wide (less only where the bar has no room for that); the rest share
// the width in proportion to their bytes. Free space is shown where it is as
// wide as that at scale; smaller gaps (a table's track, the alignment) are not.
constexpr int kMinBlock = 10;
LayoutDrawing layout_drawing(const DiskPicture& picture, int width, int height, const PictureFont& font);

// The colour of a file system: one per kind, by its place in the registry;
// grey for a code no kind has.
PictureColour file_system_colour(PartitionType type);

// The warning's new layout.
DiskPicture planned_picture(const FormatWarning& warning);
// The sizes dialog's rows laid out one after the other from the disk's start,
// `cylinders` each (a row that holds no number counts as empty), on a disk of
// `total_cylinders` (or more, where the rows add up to more).
DiskPicture rows_picture(int count, const PartitionType* types, const std::string* labels,
                         const std::int64_t* cylinders, std::int64_t bytes_per_cylinder, std::int64_t total_cylinders);
// The plan alone: `count` equal shares, without sizes.
DiskPicture plan_picture(int count, const PartitionType* types, const std::string* labels);

}  // namespace kelvorn
