// SPDX-License-Identifier: GPL-3.0-or-later
// The files of a source folder in a new FAT32 volume, written in the same pass
// as the format. Folders and regular files are copied (each name of a hard-
// linked file gets its own copy); symbolic links, FIFOs, sockets and device
// nodes have no FAT form and are left out.
//
// Every folder and file gets one contiguous run of clusters, handed out in the
// order they are written: the root folder from cluster 2, then for each folder
// its own clusters, its files in name order, and its sub-folders the same way.
// The data area is thus written front to back in large sequential writes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "fat32/fat_formatter.h"
#include "fat32/fat_names.h"
#include "base/failure.h"
#include "content/source_tree.h"

namespace kelvorn {

struct FatContent {
  const SourceTree* tree = nullptr;
  std::uint32_t cluster_bytes = 0;
  std::vector<std::uint32_t> first_cluster;   // per entry; 0 for an empty file or one left out
  std::vector<std::uint32_t> cluster_count;   // per entry
  std::vector<ShortName> short_names;         // per entry: its name in its folder
  std::vector<std::size_t> parent;            // per entry: its folder
  std::uint32_t used_clusters = 0;            // the root folder's included
  std::uint64_t write_bytes = 0;              // bytes written after the root folder
};

// Whether the tree's entry is copied to FAT32.
bool fat_keeps(const SourceEntry& entry);

// What FAT32 cannot take, before anything is written: a name it cannot hold
// ("PATH: FAT32 can't hold this name (contains ':')", "... (is not UTF-8
// text)"), a file of 4 GiB or more ("too big for FAT32: PATH (N bytes)"), two
// names of one folder that differ only in letter case ("PATH and PATH: FAT32
// can't hold both names (...)") or a folder of more than 65,536
// directory entries, "." and ".." and long-name entries counted ("PATH: FAT32
// can't hold this folder (it needs N directory entries, at most 65536)").
// Paths are escaped for printing. Empty when it takes the tree.
std::string fat_content_problem(const SourceTree& tree);

// The clusters of `cluster_bytes` bytes the tree takes, the root folder's included.
std::uint64_t fat_content_clusters(const SourceTree& tree, std::uint32_t cluster_bytes);

// Places the tree in a volume whose images fat_build_images has built: the
// chains go into the FAT image, the root folder into fat.root_dir (after the
// volume label entry), the free count and next-free hint into FSInfo. False
// when the volume's clusters cannot hold it.
bool fat_place_content(FatFormatter& fat, const SourceTree& tree, FatContent* content);

// The clusters of folder `dir`: "." and ".." (the root folder: the volume
// label entry of fat.root_dir, when there is one), then each kept child's
// long-name and short entries in name order; zeros after the last.
std::vector<std::uint8_t> fat_folder_image(const FatFormatter& fat, const FatContent& content, std::size_t dir);

// Writes every cluster after the root folder's: folders and file bytes, the
// unused end of each last cluster zeroed. `progress` hears `done_before` plus
// the bytes written so far, of `total`. Fails naming the source file that
// could not be read, or with "write error" and the system's reason.
Outcome fat_write_content(const FatFormatter& fat, const FatContent& content, PartitionView& view,
                          const ProgressFn& progress, std::uint64_t done_before, std::uint64_t total);

}  // namespace kelvorn
