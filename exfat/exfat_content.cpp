// SPDX-License-Identifier: GPL-3.0-or-later
#include "exfat/exfat_content.h"

#include <map>

#include "base/printable.h"
#include "exfat/exfat_records.h"
#include "exfat/exfat_upcase.h"

namespace kelvorn {

namespace {

// Checks a source tree against exFAT's limits on names and folder sizes, and gives each kept file
// and folder its clusters. Names are converted first, because their lengths decide how many
// entries a folder needs and so how many clusters it takes. The room estimate and the real
// placement share one walk over the tree: the estimate counts from 0, the placement from the root
// directory's cluster.
constexpr std::uint64_t kMaxFolderBytes = 256u << 20;
constexpr std::uint64_t kRootOwnEntries = 3;  // allocation bitmap, up-case table, volume label

// Rounds up: 4097 bytes in 4096-byte clusters give (4097 + 4095) / 4096 = 2, and 0 bytes give 0.
std::uint64_t clusters_for(std::uint64_t bytes, std::uint32_t cluster_bytes) {
  return (bytes + cluster_bytes - 1) / cluster_bytes;
}

// The names of the tree's kept entries; false at the first that is no exFAT name.
bool read_names(const SourceTree& tree, std::vector<ExfatName>* names, std::string* problem) {
  // One slot per tree entry keeps the names indexable by entry number; the root and the entries
  // left out keep an empty name.
  names->assign(tree.entries.size(), {});
  for (std::size_t i = 1; i < tree.entries.size(); ++i) {
    const SourceEntry& entry = tree.entries[i];
    if (!exfat_keeps(entry)) continue;
    std::string why;
    if (!exfat_name_of(entry.name, &(*names)[i], &why)) {
      *problem = printable(entry.path) + ": exFAT can't hold this name (" + why + ")";
      return false;
    }
  }
  return true;
}

std::string folder_problem(const SourceTree& tree, std::size_t dir, const std::vector<ExfatName>& names) {
  std::map<std::u16string, std::size_t> seen;
  for (std::size_t child : tree.entries[dir].children) {
    if (!exfat_keeps(tree.entries[child])) continue;
    // emplace does not replace an earlier child, so on a clash `at` leads to the first holder of
    // the name and the message can show both paths.
    const auto [at, added] = seen.emplace(names[child].upcased, child);
    if (!added) {
      return printable(tree.entries[at->second].path) + " and " + printable(tree.entries[child].path) +
             ": exFAT can't hold both names (exFAT does not tell letter case apart)";
    }
  }
  const std::uint64_t bytes = (exfat_folder_entries(tree, dir, names) + (dir == 0 ? kRootOwnEntries : 0)) *
                              kExfatEntryBytes;
  // The message below spells this limit out in digits, so the two must change together.
  if (bytes > kMaxFolderBytes) {
    const std::string path = dir == 0 ? tree.root : tree.entries[dir].path;
    return printable(path) + ": exFAT can't hold this folder (its entries take " + std::to_string(bytes) +
           " bytes, at most 268435456)";
  }
  return {};
}

std::uint64_t folder_clusters(const SourceTree& tree, std::size_t dir, const std::vector<ExfatName>& names,
                              std::uint32_t cluster_bytes) {
  const std::uint64_t entries = exfat_folder_entries(tree, dir, names) + (dir == 0 ? kRootOwnEntries : 0);
  const std::uint64_t clusters = clusters_for(entries * kExfatEntryBytes, cluster_bytes);
  // An empty sub-folder needs no entries but still gets a cluster, unlike an empty file, which
  // gets none.
  return clusters == 0 ? 1 : clusters;
}

// Hands out clusters in write order; counts past the volume's end without failing.
struct Placer {
  const SourceTree& tree;
  ExfatLayout& layout;
  std::uint64_t next;

  // `next` has 64 bits, so the total stays right for a tree too large for 32-bit cluster numbers.
  // The narrowed values stored here are then meaningless, but exfat_place rejects such a layout
  // and exfat_content_room reads only `next`.
  void give(std::size_t entry, std::uint64_t clusters) {
    layout.clusters[entry] = static_cast<std::uint32_t>(clusters);
    layout.first_cluster[entry] = clusters == 0 ? 0 : static_cast<std::uint32_t>(next);
    next += clusters;
  }

  void below(std::size_t dir) {
    const std::uint32_t cb = layout.cluster_bytes;
    for (std::size_t child : tree.entries[dir].children) {
      const SourceEntry& entry = tree.entries[child];
      // The size is read through link_first but the run is stored under the child, which gives two
      // names of one file separate runs.
      if (entry.kind == SourceKind::File) give(child, clusters_for(tree.entries[entry.link_first].size, cb));
    }
    // A second pass keeps a folder's own files together: with file a, folder b and file c the
    // order is a, c, b, then what b holds.
    for (std::size_t child : tree.entries[dir].children) {
      if (tree.entries[child].kind != SourceKind::Directory) continue;
      give(child, folder_clusters(tree, child, layout.names, cb));
      below(child);
    }
  }
};

// Each start is the previous start plus its length, so the order of these lines matters. With
// 1,000,000 clusters of 32 KiB the bitmap is 125,000 bytes or 4 clusters, and the up-case table
// starts at 2 + 4 = 6. Returns the clusters that lie before the root directory.
std::uint64_t place_fixed(const ExfatGeometry& geometry, ExfatLayout* out) {
  out->cluster_bytes = geometry.cluster_bytes();
  out->bitmap_bytes = (std::uint64_t{geometry.cluster_count} + 7) / 8;
  out->bitmap_clusters = static_cast<std::uint32_t>(clusters_for(out->bitmap_bytes, out->cluster_bytes));
  out->upcase_bytes = exfat_upcase_bytes().size();
  out->upcase_cluster = out->bitmap_cluster + out->bitmap_clusters;
  out->upcase_clusters = static_cast<std::uint32_t>(clusters_for(out->upcase_bytes, out->cluster_bytes));
  out->root_cluster = out->upcase_cluster + out->upcase_clusters;
  return out->bitmap_clusters + out->upcase_clusters;
}

}  // namespace

bool exfat_keeps(const SourceEntry& entry) {
  return entry.kind == SourceKind::Directory || entry.kind == SourceKind::File;
}

std::uint64_t exfat_folder_entries(const SourceTree& tree, std::size_t dir, const std::vector<ExfatName>& names) {
  std::uint64_t entries = 0;
  for (std::size_t child : tree.entries[dir].children) {
    if (!exfat_keeps(tree.entries[child])) continue;
    // Must agree with what append_set writes, since the folder's clusters are sized from it. At 15
    // units to a name entry, a 16-unit name takes 2 + 2 = 4 entries.
    entries += 2 + (names[child].units.size() + kExfatNameUnitsPerEntry - 1) / kExfatNameUnitsPerEntry;
  }
  return entries;
}

std::string exfat_content_problem(const SourceTree& tree) {
  std::vector<ExfatName> names;
  std::string problem;
  if (!read_names(tree, &names, &problem)) return problem;
  for (std::size_t i = 0; i < tree.entries.size(); ++i) {
    if (tree.entries[i].kind != SourceKind::Directory) continue;
    if (std::string folder = folder_problem(tree, i, names); !folder.empty()) return folder;
  }
  return {};
}

ExfatContentRoom exfat_content_room(const ExfatGeometry& geometry, const SourceTree& tree) {
  ExfatLayout layout;
  const std::uint64_t fixed = place_fixed(geometry, &layout);
  std::string problem;
  // Names after one that exFAT can't hold stay empty and count as two entries each, so the figure
  // is exact only for a tree that exfat_content_problem accepts.
  read_names(tree, &layout.names, &problem);
  layout.first_cluster.assign(tree.entries.size(), 0);
  layout.clusters.assign(tree.entries.size(), 0);
  Placer placer{tree, layout, 0};
  placer.give(0, folder_clusters(tree, 0, layout.names, layout.cluster_bytes));
  placer.below(0);
  // The subtraction is unsigned and would wrap if the bitmap and table alone outgrew the heap.
  const std::uint64_t room = geometry.cluster_count > fixed ? geometry.cluster_count - fixed : 0;
  return {placer.next * layout.cluster_bytes, room * layout.cluster_bytes};
}

bool exfat_place(const ExfatGeometry& geometry, const SourceTree* tree, ExfatLayout* out) {
  ExfatLayout layout;
  const std::uint64_t fixed = place_fixed(geometry, &layout);
  std::uint64_t end = layout.root_cluster;
  if (tree) {
    if (!exfat_content_problem(*tree).empty()) return false;
    std::string problem;
    read_names(*tree, &layout.names, &problem);
    layout.tree = tree;
    layout.first_cluster.assign(tree->entries.size(), 0);
    layout.clusters.assign(tree->entries.size(), 0);
    Placer placer{*tree, layout, layout.root_cluster};
    // The root goes first so that its run begins at the root_cluster that place_fixed worked out.
    placer.give(0, folder_clusters(*tree, 0, layout.names, layout.cluster_bytes));
    placer.below(0);
    end = placer.next;
    layout.root_clusters = layout.clusters[0];
  } else {
    layout.root_clusters = 1;
    end += 1;
  }
  // `end` is one past the last cluster used and numbering starts at 2, so end - 2 is the count; a
  // heap filled exactly is accepted. On refusal `out` is left untouched.
  if (end - 2 > geometry.cluster_count || fixed > geometry.cluster_count) return false;
  layout.used_clusters = static_cast<std::uint32_t>(end - 2);
  *out = std::move(layout);
  return true;
}

}  // namespace kelvorn
