// SPDX-License-Identifier: GPL-3.0-or-later
#include "exfat/exfat_writer.h"

#include <algorithm>
#include <optional>

#include "disk/partition_stream.h"
#include "exfat/exfat_boot.h"
#include "exfat/exfat_checksums.h"
#include "exfat/exfat_directory.h"
#include "exfat/exfat_upcase.h"
#include "exfat/format_exfat.h"
#include "base/le.h"

namespace kelvorn {

namespace {

// Builds a volume's images in memory, then streams them to the partition. exfat_build_volume
// places the tree and derives from that layout the padded up-case table, the root directory, the
// boot region and the byte total. exfat_write_volume hands these to VolumeWriter, whose steps
// share one stream and must run in order, since the boot regions and the FAT pad from the position
// reached so far. Folder images and file data are not part of the build: below() makes or reads
// them when it reaches their clusters.
constexpr std::size_t kBufferBytes = 4u << 20;
constexpr std::uint32_t kMediaEntry = 0xFFFFFFF8;
constexpr std::uint32_t kEndOfChain = 0xFFFFFFFF;
constexpr std::uint32_t kBackupBootSector = 12;

// The bytes of entry `index` written into the heap: a folder's clusters, a
// file's up to the end of the cluster that holds its last data.
std::uint64_t written_bytes(const ExfatLayout& layout, std::size_t index) {
  const SourceEntry& entry = layout.tree->entries[index];
  const std::uint64_t whole = std::uint64_t{layout.clusters[index]} * layout.cluster_bytes;
  if (entry.kind == SourceKind::Directory) return whole;
  // The length comes from the link_first entry, the same one below() reads the data from, so size
  // and content agree.
  const std::uint64_t valid = exfat_valid_length(layout.tree->entries[entry.link_first]);
  // Rounds up to whole clusters: 5000 valid bytes in 4096-byte clusters give 8192, even if the
  // file has ten clusters allocated.
  return std::min(whole, (valid + layout.cluster_bytes - 1) / layout.cluster_bytes * layout.cluster_bytes);
}

// A run of clusters with a FAT chain.
struct Chain {
  std::uint32_t first;
  std::uint32_t count;
};

// Lists only the bitmap, the up-case table and the folders; files get no chain, so their FAT
// entries stay zero.
std::vector<Chain> chains_of(const ExfatLayout& layout) {
  std::vector<Chain> chains = {{layout.bitmap_cluster, layout.bitmap_clusters},
                               {layout.upcase_cluster, layout.upcase_clusters},
                               {layout.root_cluster, layout.root_clusters}};
  if (layout.tree) {
    // Starts at 1 because entry 0 is the root, already listed through root_cluster.
    for (std::size_t i = 1; i < layout.tree->entries.size(); ++i) {
      if (layout.tree->entries[i].kind == SourceKind::Directory) chains.push_back({layout.first_cluster[i], layout.clusters[i]});
    }
    // fat() walks upward and subtracts unsigned cluster numbers, so a chain out of order would
    // wrap into a huge run of zeros.
    std::sort(chains.begin(), chains.end(), [](const Chain& a, const Chain& b) { return a.first < b.first; });
  }
  return chains;
}

struct VolumeWriter {
  const ExfatVolume& volume;
  PartitionStream& stream;
  std::optional<SourceOpener> sources;  // the folder's files, when there is one

  const ExfatGeometry& g() const { return volume.geometry; }
  const ExfatLayout& layout() const { return volume.layout; }

  // Sectors 0 to FatOffset - 1: both boot regions with their boot sectors
  // blank, then zeros. The boot sectors go last.
  bool boot_regions() {
    std::vector<std::uint8_t> region = volume.boot_region;
    std::fill(region.begin(), region.begin() + g().bytes_per_sector(), 0);
    // The && runs left to right, so position() is read after both copies and the zeros end exactly
    // at FatOffset.
    return stream.put(region.data(), region.size()) && stream.put(region.data(), region.size()) &&
           stream.zero((std::uint64_t{g().fat_offset} << g().bytes_per_sector_shift) - stream.position());
  }

  bool fat_entry(std::uint32_t value) {
    std::uint8_t bytes[4];
    store_le32(bytes, value);
    return stream.put(bytes, sizeof bytes);
  }

  // The FAT: its two first entries, the chains, zeros for every other
  // cluster and up to the cluster heap.
  bool fat() {
    if (!fat_entry(kMediaEntry) || !fat_entry(kEndOfChain)) return false;
    std::uint32_t next = 2;
    for (const Chain& chain : chains_of(layout())) {
      if (chain.count == 0) continue;
      // Fills the entries between chains: with next at 7 and a chain from 10, clusters 7, 8 and 9
      // get 12 zero bytes.
      if (!stream.put_zeros(std::uint64_t{chain.first - next} * 4)) return false;
      for (std::uint32_t k = 1; k <= chain.count; ++k) {
        // Each entry names the following cluster: a chain of 3 from 5 holds 6, 7 and the end mark.
        if (!fat_entry(k == chain.count ? kEndOfChain : chain.first + k)) return false;
      }
      next = chain.first + chain.count;
    }
    return stream.zero((std::uint64_t{g().cluster_heap_offset} << g().bytes_per_sector_shift) - stream.position());
  }

  // The bitmap's clusters: the used clusters are one run from cluster 2.
  bool bitmap() {
    const std::uint32_t used = layout().used_clusters;
    std::vector<std::uint8_t> head(used / 8, 0xFF);
    // The lowest bit is the lowest cluster: 20 used clusters give 0xFF, 0xFF, 0x0F.
    if (used % 8 != 0) head.push_back(static_cast<std::uint8_t>((1u << (used % 8)) - 1));
    return stream.put(head.data(), head.size()) &&
           stream.zero(std::uint64_t{layout().bitmap_clusters} * layout().cluster_bytes - head.size());
  }

  bool at_cluster(std::uint32_t cluster) { return stream.move_to(g().cluster_at(cluster)); }

  // The same order as the placement: a folder's files, then each sub-folder
  // with everything below it.
  bool below(std::size_t dir) {
    const SourceTree& tree = *layout().tree;
    for (std::size_t child : tree.entries[dir].children) {
      if (tree.entries[child].kind != SourceKind::File || layout().clusters[child] == 0) continue;
      const SourceEntry& data = tree.entries[tree.entries[child].link_first];
      // The move also skips any tail the previous file left unwritten past its valid data.
      if (!at_cluster(layout().first_cluster[child]) || !stream.put_file(*sources, tree.entries[child].link_first, data, written_bytes(layout(), child))) {
        return false;
      }
    }
    for (std::size_t child : tree.entries[dir].children) {
      if (tree.entries[child].kind != SourceKind::Directory) continue;
      // The image stays in memory while everything below the folder is written, so memory and
      // recursion both grow with folder depth.
      const std::vector<std::uint8_t> image = exfat_folder_image(layout(), child);
      if (!at_cluster(layout().first_cluster[child]) || !stream.put(image.data(), image.size()) || !below(child)) {
        return false;
      }
    }
    return true;
  }

  bool heap() {
    // The up-case table and root go out without a move, so they must directly follow the bitmap,
    // each padded to whole clusters.
    return at_cluster(layout().bitmap_cluster) && bitmap() && stream.put(volume.upcase.data(), volume.upcase.size()) &&
           stream.put(volume.root.data(), volume.root.size()) && (!layout().tree || below(0));
  }

  bool boot_sector(std::uint32_t sector) {
    return stream.move_to(std::uint64_t{sector} << g().bytes_per_sector_shift) &&
           stream.put(volume.boot_region.data(), g().bytes_per_sector()) && stream.finish();
  }
};

}  // namespace

// Needs a nonzero cluster_count, which exfat_format_partition checks, as the percentage divides by
// it. *out is assigned only on success.
bool exfat_build_volume(const ExfatGeometry& geometry, const SourceTree* tree, const std::string& label,
                        std::uint32_t serial, const std::vector<std::uint8_t>& oem, ExfatVolume* out, bool* fits) {
  *fits = true;
  ExfatVolume volume;
  volume.geometry = geometry;
  // *fits turns false only when a tree was given and exfat_content_problem finds nothing wrong
  // with it; the caller then reports missing room instead of a bad layout.
  if (!exfat_place(geometry, tree, &volume.layout)) {
    *fits = !tree || !exfat_content_problem(*tree).empty();
    return false;
  }
  const ExfatLayout& layout = volume.layout;
  volume.upcase = exfat_upcase_bytes();
  // Summed before the resize, because the checksum covers the table alone and not its cluster
  // padding.
  const std::uint32_t checksum = exfat_sum32(volume.upcase.data(), volume.upcase.size());
  volume.upcase.resize(std::uint64_t{layout.upcase_clusters} * layout.cluster_bytes, 0);
  if (!exfat_root_image(layout, label, checksum, &volume.root)) return false;
  const auto percent = static_cast<std::uint8_t>(std::uint64_t{layout.used_clusters} * 100 / geometry.cluster_count);
  volume.boot_region = exfat_boot_region(geometry, layout.root_cluster, serial, percent, oem);

  // Both boot sectors count twice, once blank within the boot regions and once with their real
  // content, hence the two extra sectors.
  volume.write_bytes = (std::uint64_t{geometry.cluster_heap_offset} << geometry.bytes_per_sector_shift) +
                       std::uint64_t{layout.bitmap_clusters + layout.upcase_clusters + layout.root_clusters} *
                           layout.cluster_bytes +
                       2 * std::uint64_t{geometry.bytes_per_sector()};
  if (tree) {
    for (std::size_t i = 1; i < tree->entries.size(); ++i) {
      if (exfat_keeps(tree->entries[i])) volume.write_bytes += written_bytes(layout, i);
    }
  }
  *out = std::move(volume);
  return true;
}

Outcome exfat_write_volume(const ExfatVolume& volume, PartitionView& view, const ProgressFn& progress) {
  PartitionStream stream(view, static_cast<std::size_t>(std::min<std::uint64_t>(kBufferBytes, volume.write_bytes)),
                         progress, 0, volume.write_bytes);
  VolumeWriter writer{volume, stream, {}};
  // below() dereferences sources, which holds a value only when there is a tree; heap() makes the
  // same test before calling it.
  if (volume.layout.tree) writer.sources.emplace(*volume.layout.tree);
  // The chain stops at the first failure. Sector 0 goes after its backup, so a failure in any
  // earlier step leaves it blank.
  if (writer.boot_regions() && writer.fat() && writer.heap() && stream.finish() &&
      writer.boot_sector(kBackupBootSector) && writer.boot_sector(0)) {
    return {};
  }
  if (!stream.failure()) return Failure(kExfatWriteFailed);
  const Failure& failure = *stream.failure();
  // A write error takes the format's own message but keeps the system's reason; other failures,
  // such as an unreadable source file, pass through unchanged.
  if (failure.what == kPartitionWriteError) return Failure(kExfatWriteFailed, failure.reason);
  return failure;
}

}  // namespace kelvorn
