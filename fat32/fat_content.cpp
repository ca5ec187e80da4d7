// SPDX-License-Identifier: GPL-3.0-or-later
// Placing a source tree in a FAT32 volume: refusals, cluster counts, chains,
// the root folder and the FSInfo counts.
#include "fat32/fat_content.h"

#include <cstring>

#include "base/printable.h"

namespace kelvorn {
namespace {

// Turns a source tree into cluster runs. fat_content_problem refuses what cannot be stored,
// fat_content_clusters adds up the need, and fat_place_content then lets Placer hand out clusters
// from one advancing counter, writing the chains into the FAT image as it goes. Per-entry results
// are stored in FatContent under the entry's index in the tree, with the root at index 0. The
// folder images and the content writer rely on these numbers, so counting, placing and writing
// have to agree on sizes and order.
constexpr std::uint64_t kFatMaxFileSize = 0xFFFFFFFFu;
constexpr std::uint32_t kEntryBytes = 32;
constexpr std::uint64_t kFatMaxFolderEntries = 65536;  // a folder's entries are counted in 16 bits

std::uint32_t clusters_for(std::uint64_t bytes, std::uint32_t cluster_bytes) {
  // Rounds up: with 4096-byte clusters, 0 bytes take 0 clusters, 4096 take 1 and 4097 take 2. The
  // sum is made in 64 bits, as a file close to 4 GiB would wrap in 32. cluster_bytes must not be
  // 0.
  return static_cast<std::uint32_t>((bytes + cluster_bytes - 1) / cluster_bytes);
}

// The children of `dir` FAT32 keeps, as entry indices in name order.
std::vector<std::size_t> kept_children(const SourceTree& tree, const SourceEntry& dir) {
  std::vector<std::size_t> kept;
  for (std::size_t child : dir.children) {
    if (fat_keeps(tree.entries[child])) kept.push_back(child);
  }
  return kept;
}

// Keeps the order of kept_children, so position i in both lists means the same entry; callers map
// names back to entries that way.
std::vector<std::string> kept_child_names(const SourceTree& tree, const SourceEntry& dir) {
  std::vector<std::string> names;
  for (std::size_t child : kept_children(tree, dir)) names.push_back(tree.entries[child].name);
  return names;
}

// Directory entries of folder `dir`: "." and ".." (the root: its label entry), then every kept child.
std::uint64_t folder_entry_count(const SourceTree& tree, std::size_t dir) {
  const std::vector<std::string> names = kept_child_names(tree, tree.entries[dir]);
  // The short names are made from all the names of the folder together, not one by one, and
  // name_children does the same, so the entries counted here match those written later.
  const std::vector<ShortName> shorts = fat_short_names(names);
  std::uint64_t count = 2;
  for (std::size_t i = 0; i < names.size(); ++i) count += fat_entries_for_name(names[i], shorts[i]);
  return count;
}

std::uint32_t folder_clusters(const SourceTree& tree, std::size_t dir, std::uint32_t cluster_bytes) {
  // A 4096-byte cluster holds 128 entries: a sub-folder with 126 children of one entry each fills
  // it exactly, and one more child takes a second cluster.
  return std::max<std::uint32_t>(1, clusters_for(folder_entry_count(tree, dir) * kEntryBytes, cluster_bytes));
}

// Walks the tree once and gives out runs from next. The caller takes the root's run first, then
// calls place_below(0).
struct Placer {
  FatFormatter& fat;
  const SourceTree& tree;
  FatContent& content;
  std::uint32_t next = 0;  // the next free cluster

  void take(std::size_t index, std::uint32_t clusters) {
    content.cluster_count[index] = clusters;
    // An empty file owns no cluster, so its first_cluster stays at the 0 it was assigned and next
    // does not move.
    if (clusters == 0) return;
    content.first_cluster[index] = next;
    // Links each cluster to the one after it. With next = 5 and 3 clusters, entry 5 points to 6
    // and 6 to 7; then 7 gets the end-of-chain mark and next becomes 8.
    for (std::uint32_t k = 0; k + 1 < clusters; ++k) fat_set_entry(fat, next + k, next + k + 1);
    fat_set_entry(fat, next + clusters - 1, 0x0FFFFFFF);
    next += clusters;
  }

  void name_children(const SourceEntry& dir) {
    const std::vector<std::size_t> kept = kept_children(tree, dir);
    const std::vector<ShortName> shorts = fat_short_names(kept_child_names(tree, dir));
    for (std::size_t i = 0; i < kept.size(); ++i) content.short_names[kept[i]] = shorts[i];
  }

  // The folder's clusters are taken by the caller; then its files, then its folders.
  void place_below(std::size_t dir) {
    const SourceEntry& folder = tree.entries[dir];
    name_children(folder);
    // Files come before sub-folders, in the order ContentWriter::write_below writes them. Changing
    // one loop without the other would put file bytes in clusters that belong to something else.
    for (std::size_t child : folder.children) {
      const SourceEntry& entry = tree.entries[child];
      content.parent[child] = dir;
      if (entry.kind == SourceKind::File) take(child, clusters_for(entry.size, content.cluster_bytes));
    }
    for (std::size_t child : folder.children) {
      if (tree.entries[child].kind != SourceKind::Directory) continue;
      // The folder's own run must be taken before the recursion, as its clusters come ahead of
      // everything below it.
      take(child, folder_clusters(tree, child, content.cluster_bytes));
      place_below(child);
    }
  }
};

}  // namespace

bool fat_keeps(const SourceEntry& entry) {
  return entry.kind == SourceKind::Directory || entry.kind == SourceKind::File;
}

std::string fat_content_problem(const SourceTree& tree) {
  // Starts at 1 because the root folder has no name of its own in the volume.
  for (std::size_t i = 1; i < tree.entries.size(); ++i) {
    const SourceEntry& entry = tree.entries[i];
    if (!fat_keeps(entry)) continue;
    const std::string problem = fat_name_problem(entry.name);
    if (!problem.empty()) return printable(entry.path) + ": FAT32 can't hold this name (" + problem + ")";
    // DIR_FileSize has 32 bits, so 4,294,967,295 bytes is the largest file that fits.
    if (entry.kind == SourceKind::File && entry.size > kFatMaxFileSize) {
      return "too big for FAT32: " + printable(entry.path) + " (" + std::to_string(entry.size) + " bytes)";
    }
  }
  for (std::size_t i = 0; i < tree.entries.size(); ++i) {
    if (tree.entries[i].kind != SourceKind::Directory) continue;
    const std::vector<std::size_t> kept = kept_children(tree, tree.entries[i]);
    if (const auto same = fat_same_names(kept_child_names(tree, tree.entries[i]))) {
      // The pair holds positions in the list of kept names, not tree indices, so kept translates
      // them.
      return printable(tree.entries[kept[same->first]].path) + " and " +
             printable(tree.entries[kept[same->second]].path) +
             ": FAT32 can't hold both names (FAT does not tell letter case apart)";
    }
    // The root holds its label entry where other folders hold "." and "..".
    const std::uint64_t entries = folder_entry_count(tree, i) - (i == 0 ? 1 : 0);
    if (entries > kFatMaxFolderEntries) {
      return printable(tree.entries[i].path) + ": FAT32 can't hold this folder (it needs " +
             std::to_string(entries) + " directory entries, at most " + std::to_string(kFatMaxFolderEntries) + ")";
    }
  }
  return {};
}

std::uint64_t fat_content_clusters(const SourceTree& tree, std::uint32_t cluster_bytes) {
  std::uint64_t total = 0;
  for (std::size_t i = 0; i < tree.entries.size(); ++i) {
    const SourceEntry& entry = tree.entries[i];
    // Must add up the same amounts Placer takes, since fat_place_content relies on this total to
    // know that the chains will fit.
    if (entry.kind == SourceKind::Directory) total += folder_clusters(tree, i, cluster_bytes);
    if (entry.kind == SourceKind::File) total += clusters_for(entry.size, cluster_bytes);
  }
  return total;
}

bool fat_place_content(FatFormatter& fat, const SourceTree& tree, FatContent* content) {
  *content = FatContent{};
  // Only the address is stored, so the tree has to outlive the content.
  content->tree = &tree;
  content->cluster_bytes = static_cast<std::uint32_t>(fat.sectors_per_cluster) *
                           static_cast<std::uint32_t>(fat.bytes_per_sector);
  // Comes before the first chain is written: on false the formatter's images are unchanged.
  if (tree.entries.empty() || fat_content_clusters(tree, content->cluster_bytes) > fat.cluster_count) return false;
  const std::size_t n = tree.entries.size();
  content->first_cluster.assign(n, 0);
  content->cluster_count.assign(n, 0);
  content->short_names.assign(n, ShortName{});
  content->parent.assign(n, 0);
  Placer placer{fat, tree, *content, fat.root_cluster};
  placer.take(0, folder_clusters(tree, 0, content->cluster_bytes));
  placer.place_below(0);
  content->used_clusters = placer.next - fat.root_cluster;
  // The root's clusters are left out because they are written from fat.root_dir, not by
  // fat_write_content.
  content->write_bytes = std::uint64_t{content->used_clusters - content->cluster_count[0]} * content->cluster_bytes;

  // Needs the finished placement, as the entries hold first clusters and short names. It also
  // reads the label entry from the old fat.root_dir, so the image is built apart and moved in
  // afterwards.
  std::vector<std::uint8_t> root = fat_folder_image(fat, *content, 0);
  fat.root_dir = std::move(root);
  FatFsInfo& info = fat.info_sector_image;
  // With the root at cluster 2, 8 clusters used and 1000 in the volume, placer.next is 10: 992 are
  // free and the hint is 9.
  info.FSI_Free_Count = fat.cluster_count - content->used_clusters;
  info.FSI_Nxt_Free = placer.next - 1;  // the last cluster taken, where the search for a free one starts
  return true;
}

}  // namespace kelvorn
