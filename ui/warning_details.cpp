// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/warning_details.h"

#include <cstdio>

#include "base/printable.h"
#include "base/size_text.h"
#include "registry/file_systems.h"

namespace kelvorn {

namespace {

// Builds the text that goes below a format warning: what the disk holds now, what it will hold
// afterwards, and a caution if it is not removable. warning_details puts a blank line before each
// block and gets one line per partition from current_line or planned_line. Labels, paths and names
// carried in as strings pass through printable before they are shown.
constexpr const char* kBlankLine = "\n\n";
constexpr const char* kLine = "\n";

// Brings its own leading space, so callers append it directly and an empty label leaves neither a
// gap nor empty quotes.
std::string quoted(const std::string& label) { return label.empty() ? std::string() : " \"" + printable(label) + "\""; }

std::string current_line(const CurrentPartition& partition) {
  // The name falls back in steps: the filesystem, else type_name, else the type code. With both
  // strings empty, type 0x07 reads "NTFS or exFAT".
  const std::string table_name =
      partition.type_name.empty() ? table_type_name(partition.table_type) : printable(partition.type_name);
  const std::string filesystem = partition.filesystem.empty() ? table_name : printable(partition.filesystem);
  std::string line = "  " + std::to_string(partition.number) + ": " + filesystem + quoted(partition.label) + ", " +
                     size_text(partition.bytes);
  if (!partition.mount_point.empty()) line += ", mounted at " + printable(partition.mount_point);
  return line;
}

std::string planned_line(int slot, const PlannedPartition& partition) {
  // `slot` counts from 0, so slot 0 is shown as 1; current_line prints its partition's number
  // unchanged.
  std::string line = "  " + std::to_string(slot + 1) + ": " + std::string(file_system(partition.type).name()) +
                     quoted(partition.label) + ", " + size_text(partition.bytes);
  if (!partition.folder.empty()) {
    line += ", with the files of " + printable(partition.folder) + " (" + size_text(partition.folder_bytes) + ")";
  }
  return line;
}

}  // namespace

std::string table_type_name(std::uint8_t type) {
  switch (type) {
    case 0x01: return "FAT12";
    case 0x04: case 0x06: case 0x0E: return "FAT16";
    case 0x07: return "NTFS or exFAT";
    case 0x0B: case 0x0C: return "FAT32";
    case 0x82: return "Linux swap";
    case 0x83: return "Linux";
    case 0xEE: return "GPT";
    default: break;
  }
  // The type is one byte, so the longest text is "type 0xFF", nine characters and the terminator.
  char text[16];
  std::snprintf(text, sizeof text, "type 0x%02X", type);
  return text;
}

std::string warning_details(const FormatWarning& warning) {
  std::string text = kBlankLine;
  // Tested before the empty list, so that a failed read is not reported as a disk without
  // partitions.
  if (!warning.table_read) {
    text += "Its partition table could not be read.";
  } else if (warning.current.empty()) {
    text += "It holds no partitions now.";
  } else {
    text += "On it now:";
    for (const CurrentPartition& partition : warning.current) text += kLine + current_line(partition);
  }
  text += kBlankLine;
  text += warning.table == TableKind::Gpt ? "After formatting, on a GPT partition table:" : "After formatting:";
  for (std::size_t slot = 0; slot < warning.planned.size(); ++slot) {
    text += kLine + planned_line(static_cast<int>(slot), warning.planned[slot]);
  }
  if (!warning.removable) {
    text += kBlankLine;
    text += "This disk is not removable: it may hold the system or other data you need.";
  }
  return text;
}

}  // namespace kelvorn
