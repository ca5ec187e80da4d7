// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/layout_picture.h"

#include <algorithm>
#include <cmath>

#include "base/printable.h"
#include "base/size_text.h"
#include "registry/file_systems.h"

namespace kelvorn {

namespace {

// One colour per kind in the registry's order; a later kind takes them again from the start.
constexpr PictureColour kKindColours[] = {
    {0x5C, 0xB8, 0x5C},  // green
    {0x4A, 0x86, 0xE8},  // blue
    {0xF0, 0xA0, 0x3C},  // orange
    {0x9B, 0x6B, 0xCC},  // purple
    {0xD9, 0x5B, 0x5B},  // red
    {0x3C, 0xB0, 0xB0},  // teal
};
constexpr PictureColour kUnknownKind{0xA0, 0xA0, 0xA0};
constexpr PictureColour kFreeSpace{0xEC, 0xEC, 0xEC};
constexpr PictureColour kBackground{0xFF, 0xFF, 0xFF};
constexpr PictureColour kFrame{0x50, 0x50, 0x50};
constexpr PictureColour kDarkInk{0x10, 0x10, 0x10};
constexpr PictureColour kLightInk{0xFF, 0xFF, 0xFF};
constexpr int kPadding = 3;
constexpr const char* kEllipsis = "\xE2\x80\xA6";  // U+2026

// The weights add up to 1000, so luma stays within 0 to 255. The orange fill gives 172 and takes
// dark ink; the blue gives 127 and takes light ink.
PictureColour ink_on(PictureColour fill) {
  const int luma = (299 * fill.red + 587 * fill.green + 114 * fill.blue) / 1000;
  return luma < 140 ? kLightInk : kDarkInk;
}

// A stretch of the bar: a partition, or free space (null).
struct Segment {
  // Points into the DiskPicture the segments were made from, so that picture must outlive them.
  const PicturedPartition* partition = nullptr;
  std::uint64_t bytes = 0;
};

// The partitions in disk order with the gaps between them that are a block's width at scale.
std::vector<Segment> segments_of(const DiskPicture& picture, int width) {
  std::vector<const PicturedPartition*> order;
  for (const PicturedPartition& partition : picture.partitions) order.push_back(&partition);
  // The partitions may come in any order. Stable, so that those at the same offset (empty rows,
  // for example) keep the order they were given in.
  std::stable_sort(order.begin(), order.end(), [](const auto* a, const auto* b) { return a->offset < b->offset; });
  // Partitions that reach past the disk's stated size stretch the scale instead of running off the
  // bar.
  std::uint64_t end_of_all = picture.disk_bytes;
  for (const PicturedPartition* partition : order) end_of_all = std::max(end_of_all, partition->offset + partition->length);
  const auto shown_gap = [&](std::uint64_t gap) {
    // On a disk of 1000 MB in a bar 500 pixels wide, a gap of 20 MB is just 10 pixels and is
    // shown; one of 19 MB is not. A total of zero would divide by zero.
    return end_of_all > 0 && static_cast<double>(gap) * width / static_cast<double>(end_of_all) >= kMinBlock;
  };
  std::vector<Segment> segments;
  std::uint64_t at = 0;
  for (const PicturedPartition* partition : order) {
    if (partition->offset > at && shown_gap(partition->offset - at)) segments.push_back({nullptr, partition->offset - at});
    segments.push_back({partition, partition->length});
    // The larger of the two, so that a partition lying inside an earlier one doesn't move the
    // position back and make a false gap.
    at = std::max(at, partition->offset + partition->length);
  }
  if (end_of_all > at && shown_gap(end_of_all - at)) segments.push_back({nullptr, end_of_all - at});
  return segments;
}

// Widths that add up to `width`: every segment at least `least`, the others
// in proportion to their bytes (whole pixels by the largest remainders).
std::vector<int> segment_widths(const std::vector<Segment>& segments, int width, int least) {
  const std::size_t n = segments.size();
  std::vector<bool> at_least(n, false);
  std::vector<double> exact(n, 0.0);
  // Raising one segment to the least width leaves less room for the others, which may push another
  // below it, so the shares are worked out again until none changes. With width 100, least 10 and
  // bytes 1, 10 and 89, the first is fixed, the second then falls to 9.09 and is fixed too, and
  // the third gets 80. The caller keeps least times the count within the width, so room never goes
  // negative.
  for (bool changed = true; changed;) {
    changed = false;
    double room = width, bytes = 0;
    for (std::size_t k = 0; k < n; ++k) {
      if (at_least[k]) room -= least;
      else bytes += static_cast<double>(segments[k].bytes);
    }
    for (std::size_t k = 0; k < n; ++k) {
      if (at_least[k]) continue;
      exact[k] = bytes > 0 ? room * static_cast<double>(segments[k].bytes) / bytes : 0.0;
      if (exact[k] < least) at_least[k] = changed = true;
    }
  }
  std::vector<int> widths(n, least);
  int used = 0;
  for (std::size_t k = 0; k < n; ++k) {
    if (!at_least[k]) widths[k] = static_cast<int>(std::floor(exact[k]));
    used += widths[k];
  }
  std::vector<std::size_t> by_remainder;
  for (std::size_t k = 0; k < n; ++k) {
    if (!at_least[k]) by_remainder.push_back(k);
  }
  std::stable_sort(by_remainder.begin(), by_remainder.end(),
                   [&](std::size_t a, std::size_t b) { return exact[a] - widths[a] > exact[b] - widths[b]; });
  // Rounding down loses less than a pixel per segment, so one pass is enough. Three equal segments
  // in 100 pixels get 33 each, and the pixel left over goes to the first: 34, 33, 33.
  for (std::size_t k = 0; used < width && k < by_remainder.size(); ++k, ++used) ++widths[by_remainder[k]];
  // Only segments at their least width: the last takes what is over.
  if (used < width && n > 0) widths[n - 1] += width - used;
  return widths;
}

// The text cut at its last whole character before `bytes`.
std::size_t character_start(const std::string& text, std::size_t bytes) {
  while (bytes > 0 && bytes < text.size() && (static_cast<unsigned char>(text[bytes]) & 0xC0) == 0x80) --bytes;
  return bytes;
}

// "3 KOLU2", else the label shortened ("3 KO…"), else "3", else nothing.
std::string title_that_fits(int number, const std::string& label, int room, const PictureFont& font) {
  const std::string digits = std::to_string(number);
  const std::string whole = label.empty() ? digits : digits + " " + label;
  if (font.width(whole) <= room) return whole;
  // Drops one whole UTF-8 character per round, starting with the last, since a cut inside a
  // character would leave broken text.
  for (std::size_t keep = label.empty() ? 0 : character_start(label, label.size() - 1); keep > 0;
       keep = character_start(label, keep - 1)) {
    const std::string shortened = digits + " " + label.substr(0, keep) + kEllipsis;
    if (font.width(shortened) <= room) return shortened;
  }
  return font.width(digits) <= room ? digits : std::string();
}

std::vector<std::string> texts_of(const DiskPicture& picture, const PicturedPartition* partition,
                                  std::uint64_t bytes, PictureRect rect, const PictureFont& font) {
  const int room = rect.width - 2 * kPadding;
  // How many whole lines fit between the margins: a height of 40 and lines of 12 give 34 / 12 = 2.
  // Zero or less means no text at all.
  const int most = font.line_height > 0 ? (rect.height - 2 * kPadding) / font.line_height : 0;
  std::vector<std::string> wanted;
  if (partition) {
    // May be empty when not even the number fits; the loop below then stops at once and the block
    // stays without text.
    wanted.push_back(title_that_fits(partition->number, printable(partition->label), room, font));
    if (picture.sizes_known) wanted.push_back(size_text(partition->length));
    const FileSystem* kind = find_file_system(partition->type);
    if (kind) wanted.emplace_back(kind->name());
  } else {
    wanted = {"Free", size_text(bytes)};
  }
  std::vector<std::string> lines;
  for (const std::string& text : wanted) {
    if (static_cast<int>(lines.size()) >= most) break;
    if (text.empty() || font.width(text) > room) break;  // no line without the ones above it
    lines.push_back(text);
  }
  return lines;
}

std::string description_of(const DiskPicture& picture, const PicturedPartition* partition, std::uint64_t bytes) {
  if (!partition) return "Free space, " + size_text(bytes);
  const FileSystem* kind = find_file_system(partition->type);
  std::string text = std::to_string(partition->number) + ":";
  if (kind) text += " " + std::string(kind->name());
  if (!partition->label.empty()) text += " \"" + printable(partition->label) + "\"";
  if (picture.sizes_known) text += ", " + size_text(partition->length);
  return text;
}

}  // namespace

PictureColour file_system_colour(PartitionType type) {
  const auto kinds = file_systems();
  for (std::size_t k = 0; k < kinds.size(); ++k) {
    // The seventh kind (k = 6) gets the first colour again.
    if (kinds[k]->code() == type) return kKindColours[k % std::size(kKindColours)];
  }
  return kUnknownKind;
}

LayoutDrawing layout_drawing(const DiskPicture& picture, int width, int height, const PictureFont& font) {
  LayoutDrawing drawing{kBackground, kFrame, {}, kPadding};
  if (width <= 0 || height <= 0) return drawing;
  const std::vector<Segment> segments = segments_of(picture, width);
  if (segments.empty()) return drawing;
  // Lowered where the bar is too narrow: 8 segments in 50 pixels get at least 6 each. With more
  // segments than pixels it is 0. The check for no segments above also keeps this division from
  // dividing by zero.
  const int least = std::min(kMinBlock, width / static_cast<int>(segments.size()));
  const std::vector<int> widths = segment_widths(segments, width, least);
  int x = 0;
  for (std::size_t k = 0; k < segments.size(); ++k) {
    const PicturedPartition* partition = segments[k].partition;
    PictureBlock block;
    block.rect = {x, 0, widths[k], height};
    block.fill = partition ? file_system_colour(partition->type) : kFreeSpace;
    block.ink = ink_on(block.fill);
    block.number = partition ? partition->number : 0;
    // Needs the block's rect set above, as the texts are measured against it.
    block.lines = texts_of(picture, partition, segments[k].bytes, block.rect, font);
    block.description = description_of(picture, partition, segments[k].bytes);
    drawing.blocks.push_back(std::move(block));
    x += widths[k];
  }
  return drawing;
}

DiskPicture planned_picture(const FormatWarning& warning) {
  DiskPicture picture{warning.disk_size, {}, true};
  for (std::size_t slot = 0; slot < warning.planned.size(); ++slot) {
    const PlannedPartition& planned = warning.planned[slot];
    picture.partitions.push_back(
        {static_cast<int>(slot) + 1, planned.offset, planned.bytes, planned.type, planned.label});
  }
  return picture;
}

DiskPicture rows_picture(int count, const PartitionType* types, const std::string* labels,
                         const std::int64_t* cylinders, std::int64_t bytes_per_cylinder, std::int64_t total_cylinders) {
  // Without a usable cylinder size every length is zero; the rows then get the least width and the
  // last one takes the rest of the bar.
  const std::uint64_t per_cylinder = bytes_per_cylinder > 0 ? static_cast<std::uint64_t>(bytes_per_cylinder) : 0;
  DiskPicture picture{static_cast<std::uint64_t>(std::max<std::int64_t>(total_cylinders, 0)) * per_cylinder, {}, true};
  std::uint64_t at = 0;
  // The three arrays must hold `count` entries, or kMaxPartitions if that is fewer.
  for (int row = 0; row < count && row < kMaxPartitions; ++row) {
    const std::uint64_t bytes = static_cast<std::uint64_t>(std::max<std::int64_t>(cylinders[row], 0)) * per_cylinder;
    picture.partitions.push_back({row + 1, at, bytes, types[row], labels[row]});
    at += bytes;
  }
  return picture;
}

DiskPicture plan_picture(int count, const PartitionType* types, const std::string* labels) {
  // The unit here is one share, not a byte: 4 rows make a disk of length 4 with partitions of
  // length 1, so a bar of 200 pixels gives each 50. Marking the sizes as unknown keeps these
  // figures out of the texts.
  DiskPicture picture{static_cast<std::uint64_t>(std::clamp(count, 0, kMaxPartitions)), {}, false};
  for (int row = 0; row < count && row < kMaxPartitions; ++row) {
    picture.partitions.push_back({row + 1, static_cast<std::uint64_t>(row), 1, types[row], labels[row]});
  }
  return picture;
}

}  // namespace kelvorn
