// SPDX-License-Identifier: GPL-3.0-or-later
// The directory clusters of a placed source tree.
#include <cstring>

#include "fat32/fat_content.h"
#include "base/utf8_text.h"

namespace kelvorn {
namespace {

// Builds the bytes of one folder's clusters from a finished placement. fat_folder_image starts
// with the label or dot entries, adds each kept child's long-name and short entries, and pads to
// the folder's run. Cluster numbers, parents and short names come from FatContent, so the
// placement must be complete before it is called.
constexpr std::uint32_t kEntryBytes = 32;

FatDirEntry short_entry(const Clock& clock, const ShortName& name, const SourceEntry& entry,
                        std::uint32_t cluster, std::uint32_t size) {
  FatDirEntry out{};
  std::memcpy(out.DIR_Name, name.data(), sizeof out.DIR_Name);
  out.DIR_Attr = entry.kind == SourceKind::Directory ? kAttrDirectory : kAttrArchive;
  // Read-only means that nobody may write: mode 0444 sets the flag, 0644 does not.
  if ((entry.mode & 0222) == 0) out.DIR_Attr |= kAttrReadOnly;
  std::uint16_t time = 0, date = 0;
  fat_timestamp(clock, entry.btime, &time, &date);
  // FAT times step by 2 seconds; this field adds the odd second in units of 10 ms, so a btime
  // ending in an odd second gives 100.
  out.DIR_CrtTimeTenth = static_cast<std::uint8_t>((entry.btime & 1) * 100);
  out.DIR_CrtTime = time;
  out.DIR_CrtDate = date;
  // FAT keeps only the date of the last access; the time is overwritten by the next call.
  fat_timestamp(clock, entry.atime, &time, &date);
  out.DIR_LstAccDate = date;
  fat_timestamp(clock, entry.mtime, &time, &date);
  out.DIR_WrtTime = time;
  out.DIR_WrtDate = date;
  // The cluster number is split in two halves: 0x00012345 is stored as 0x0001 and 0x2345.
  out.DIR_FstClusHI = static_cast<std::uint16_t>(cluster >> 16);
  out.DIR_FstClusLO = static_cast<std::uint16_t>(cluster & 0xFFFF);
  out.DIR_FileSize = size;
  return out;
}

ShortName dot_name(const char* dots) {
  ShortName name;
  // Short names are padded with spaces, not zeros.
  name.fill(' ');
  std::memcpy(name.data(), dots, std::strlen(dots));
  return name;
}

void append(std::vector<std::uint8_t>& image, const FatDirEntry& entry) {
  const auto* raw = reinterpret_cast<const std::uint8_t*>(&entry);
  // Copies the struct byte for byte, so FatDirEntry must have exactly the on-disk layout of 32
  // bytes.
  image.insert(image.end(), raw, raw + sizeof entry);
}

}  // namespace

std::vector<std::uint8_t> fat_folder_image(const FatFormatter& fat, const FatContent& content, std::size_t dir) {
  const SourceTree& tree = *content.tree;
  const SourceEntry& folder = tree.entries[dir];
  std::vector<std::uint8_t> image;
  if (dir == 0) {
    // A first byte of 0 marks an unused entry, meaning there is no label to carry over.
    if (fat.root_dir.size() >= kEntryBytes && fat.root_dir[0] != 0) {
      image.assign(fat.root_dir.begin(), fat.root_dir.begin() + kEntryBytes);
    }
  } else {
    const std::size_t parent = content.parent[dir];
    append(image, short_entry(fat.clock, dot_name("."), folder, content.first_cluster[dir], 0));
    // ".." names the root folder as cluster 0.
    append(image, short_entry(fat.clock, dot_name(".."), tree.entries[parent], parent == 0 ? 0 : content.first_cluster[parent], 0));
  }
  for (std::size_t child : folder.children) {
    const SourceEntry& entry = tree.entries[child];
    if (!fat_keeps(entry)) continue;
    const ShortName& name = content.short_names[child];
    if (fat_needs_long_name(entry.name, name)) {
      std::u16string wide;
      utf16_from_utf8(entry.name, &wide);
      // The long-name entries must stand directly before the short entry they belong to.
      fat_append_long_name(wide, name, &image);
    }
    const auto size = static_cast<std::uint32_t>(entry.kind == SourceKind::File ? entry.size : 0);
    append(image, short_entry(fat.clock, name, entry, content.first_cluster[child], size));
  }
  // The zeros after the last entry mark the end of the folder. The run was sized from the same
  // names, so this lengthens the image and cuts nothing off.
  image.resize(std::size_t{content.cluster_count[dir]} * content.cluster_bytes, 0);
  return image;
}

}  // namespace kelvorn
