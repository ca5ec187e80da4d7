// SPDX-License-Identifier: GPL-3.0-or-later
// Writing a placed source tree: the data area after the root folder, front to
// back, through the partition's stream (disk/partition_stream.h).
#include "disk/partition_stream.h"
#include "fat32/fat_content.h"

namespace kelvorn {
namespace {

// Streams the placed tree to the partition in one forward pass. fat_write_content positions the
// stream just past the root folder's clusters, and write_below then puts out each run in turn. No
// cluster number is looked up for file data: each item lands in its place because the order and
// padded lengths match the placement.
constexpr std::size_t kBufferBytes = 4u << 20;

struct ContentWriter {
  const FatFormatter& fat;
  const FatContent& content;
  PartitionStream& stream;
  SourceOpener sources{*content.tree};

  std::uint64_t padded(const SourceEntry& data) const {
    // Rounds up to whole clusters: with 4096-byte clusters 5000 bytes become 8192, and an empty
    // file stays at 0.
    return (data.size + content.cluster_bytes - 1) / content.cluster_bytes * content.cluster_bytes;
  }

  // The same order as the placement: a folder's files, then each sub-folder
  // with everything below it.
  bool write_below(std::size_t dir) {
    const SourceEntry& folder = content.tree->entries[dir];
    for (std::size_t child : folder.children) {
      const SourceEntry& entry = content.tree->entries[child];
      if (entry.kind != SourceKind::File) continue;
      // The bytes are read through the entry link_first names, yet are written again for each
      // name, since each has its own run.
      const SourceEntry& data = content.tree->entries[entry.link_first];
      if (!stream.put_file(sources, entry.link_first, data, padded(data))) return false;
    }
    for (std::size_t child : folder.children) {
      if (content.tree->entries[child].kind != SourceKind::Directory) continue;
      const std::vector<std::uint8_t> image = fat_folder_image(fat, content, child);
      // The image is already whole clusters long, so the stream ends up at the folder's first
      // file.
      if (!stream.put(image.data(), image.size()) || !write_below(child)) return false;
    }
    return true;
  }
};

}  // namespace

Outcome fat_write_content(const FatFormatter& fat, const FatContent& content, PartitionView& view,
                          const ProgressFn& progress, std::uint64_t done_before, std::uint64_t total) {
  const std::uint64_t start = std::uint64_t{fat.data_start_sector} * 512 +
                              std::uint64_t{content.cluster_count[0]} * content.cluster_bytes;
  // With nothing placed after the root there is nothing to stream, and the buffer size below would
  // be 0.
  if (content.write_bytes == 0) return {};
  PartitionStream stream(view, static_cast<std::size_t>(std::min<std::uint64_t>(kBufferBytes, content.write_bytes)),
                         progress, done_before, total);
  ContentWriter writer{fat, content, stream};
  // The calls run in this order and stop at the first failure; finish counts too, so its failure
  // fails the write.
  if (stream.move_to(start) && writer.write_below(0) && stream.finish()) return {};
  return stream.failure() ? *stream.failure() : Failure(kPartitionWriteError);
}

}  // namespace kelvorn
