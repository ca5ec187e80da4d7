// SPDX-License-Identifier: GPL-3.0-or-later
// Where everything of a new exFAT volume goes in its cluster heap, computed
// before anything is written. From cluster 2: the allocation bitmap, the
// up-case table, the root directory; then, when the volume is filled from a
// folder, for each folder its files in name order and each sub-folder (its
// own clusters first) the same way. Every file and folder is one contiguous
// run, so the heap is written front to back, and the bitmap marks the used
// clusters as one run from cluster 2.
//
// Folders and regular files are copied (each name of a hard-linked file gets
// its own copy); symbolic links, FIFOs, sockets and device nodes have no exFAT
// form and are left out.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "exfat/exfat_geometry.h"
#include "exfat/exfat_names.h"
#include "content/source_tree.h"

namespace kelvorn {

// Whether the tree's entry is copied to exFAT.
bool exfat_keeps(const SourceEntry& entry);

struct ExfatLayout {
  std::uint32_t cluster_bytes = 0;
  std::uint32_t bitmap_cluster = 2;
  std::uint32_t bitmap_clusters = 0;
  std::uint64_t bitmap_bytes = 0;  // ceil(ClusterCount / 8)
  std::uint32_t upcase_cluster = 0;
  std::uint32_t upcase_clusters = 0;
  std::uint64_t upcase_bytes = 0;
  std::uint32_t root_cluster = 0;
  std::uint32_t root_clusters = 0;
  std::uint32_t used_clusters = 0;  // from cluster 2, everything above counted

  // Per entry of the tree (empty without one): the first cluster (0 for an
  // empty file or an entry left out), the clusters, the name.
  const SourceTree* tree = nullptr;
  std::vector<std::uint32_t> first_cluster;
  std::vector<std::uint32_t> clusters;
  std::vector<ExfatName> names;
};

// What exFAT cannot take, before anything is written: a name it cannot hold
// ("PATH: exFAT can't hold this name (contains ':')"), two names of one folder
// equal after up-casing ("PATH and PATH: exFAT can't hold both names (exFAT
// does not tell letter case apart)") or a folder whose entries need more than 256 MiB.
// Empty when it takes the tree.
std::string exfat_content_problem(const SourceTree& tree);

// The bytes of whole clusters the tree takes in a volume of `geometry` (the
// root directory's included), and those its clusters hold besides the
// bitmap's and the up-case table's.
struct ExfatContentRoom {
  std::uint64_t needed_bytes = 0;
  std::uint64_t room_bytes = 0;
};
ExfatContentRoom exfat_content_room(const ExfatGeometry& geometry, const SourceTree& tree);

// Lays out the volume of `geometry`, with the files of `tree` when it is not
// null. False when the tree has a problem (exfat_content_problem) or the
// clusters cannot hold it.
bool exfat_place(const ExfatGeometry& geometry, const SourceTree* tree, ExfatLayout* out);

// The 32-byte entries the kept children of folder `dir` take.
std::uint64_t exfat_folder_entries(const SourceTree& tree, std::size_t dir, const std::vector<ExfatName>& names);

}  // namespace kelvorn
