// SPDX-License-Identifier: GPL-3.0-or-later
// Writing a placed source tree: the data area after the root folder, front to
// back, through one buffer of a few MiB.
#include <algorithm>
#include <cstring>

#include "fat32/fat_content.h"
#include "content/source_file.h"

namespace kelvorn {
namespace {

constexpr std::size_t kBufferBytes = 4u << 20;
constexpr std::uint64_t kOwnWriteBytes = 1u << 20;  // a file at least this big goes in a transfer of its own

struct ContentWriter {
  const FatFormatter& fat;
  const FatContent& content;
  PartitionView& view;
  const ProgressFn& progress;
  std::uint64_t done;
  std::uint64_t total;
  std::vector<std::uint8_t> buffer;
  std::size_t filled = 0;
  Outcome failure;
  SourceOpener sources;

  bool fail(std::string what) {
    failure = request_failure(view, std::move(what));
    return false;
  }

  bool flush() {
    std::size_t moved = 0;
    if (filled == 0) return true;
    if (!view.write(buffer.data(), filled, &moved) || moved != filled) return fail(kPartitionWriteError);
    done += filled;
    filled = 0;
    if (progress) progress(done, total);
    return true;
  }

  // Room for at least one byte in the buffer.
  bool room() { return filled < buffer.size() || flush(); }

  bool put(const std::uint8_t* bytes, std::size_t length) {
    while (length > 0) {
      if (!room()) return false;
      const std::size_t n = std::min(length, buffer.size() - filled);
      std::memcpy(buffer.data() + filled, bytes, n);
      filled += n;
      bytes += n;
      length -= n;
    }
    return true;
  }

  bool put_zeros(std::uint64_t length) {
    while (length > 0) {
      if (!room()) return false;
      const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(length, buffer.size() - filled));
      std::memset(buffer.data() + filled, 0, n);
      filled += n;
      length -= n;
    }
    return true;
  }

  // Source bytes straight into the buffer.
  bool put_source(SourceFile& file, std::uint64_t offset, std::uint64_t length) {
    while (length > 0) {
      if (!room()) return false;
      const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(length, buffer.size() - filled));
      std::string why;
      if (!file.read_at(offset, buffer.data() + filled, n, &why)) return fail(why);
      filled += n;
      offset += n;
      length -= n;
    }
    return true;
  }

  // A large file without holes: its clusters in one transfer, straight from the file.
  bool write_whole(SourceFile& file, const SourceEntry& data) {
    const std::uint64_t padded = std::uint64_t{clusters_of(data.size)} * content.cluster_bytes;
    if (!flush()) return false;
    std::string why;
    if (!view.write_from(file, 0, data.size, padded, &why)) return fail(why.empty() ? kPartitionWriteError : why);
    done += padded;
    if (progress) progress(done, total);
    return true;
  }

  static bool without_holes(const SourceEntry& data) {
    return data.extents.size() == 1 && data.extents[0].offset == 0 && data.extents[0].length >= data.size;
  }

  // The file's bytes, then a check that they are one version of it.
  bool write_file(const SourceEntry& name) {
    const SourceEntry& data = content.tree->entries[name.link_first];
    if (data.size == 0) return true;
    SourceFile file;
    std::string why;
    if (!sources.open(name.link_first, &file, &why)) return fail(why);
    if (!copy_file(file, data)) return false;
    return file.unchanged(&why) || fail(why);
  }

  bool copy_file(SourceFile& file, const SourceEntry& data) {
    if (data.size >= kOwnWriteBytes && without_holes(data)) return write_whole(file, data);
    std::uint64_t at = 0;
    for (const SourceExtent& extent : data.extents) {
      const std::uint64_t end = std::min(extent.offset + extent.length, data.size);
      if (extent.offset >= end) continue;
      if (!put_zeros(extent.offset - at) || !put_source(file, extent.offset, end - extent.offset)) return false;
      at = end;
    }
    const std::uint64_t padded = std::uint64_t{clusters_of(data.size)} * content.cluster_bytes;
    return put_zeros(padded - at);
  }

  std::uint32_t clusters_of(std::uint64_t bytes) const {
    return static_cast<std::uint32_t>((bytes + content.cluster_bytes - 1) / content.cluster_bytes);
  }

  // The same order as the placement: a folder's files, then each sub-folder
  // with everything below it.
  bool write_below(std::size_t dir) {
    const SourceEntry& folder = content.tree->entries[dir];
    for (std::size_t child : folder.children) {
      const SourceEntry& entry = content.tree->entries[child];
      if (entry.kind == SourceKind::File && !write_file(entry)) return false;
    }
    for (std::size_t child : folder.children) {
      if (content.tree->entries[child].kind != SourceKind::Directory) continue;
      const std::vector<std::uint8_t> image = fat_folder_image(fat, content, child);
      if (!put(image.data(), image.size()) || !write_below(child)) return false;
    }
    return true;
  }
};

}  // namespace

Outcome fat_write_content(const FatFormatter& fat, const FatContent& content, PartitionView& view,
                          const ProgressFn& progress, std::uint64_t done_before, std::uint64_t total) {
  const std::uint64_t start = std::uint64_t{fat.data_start_sector} * 512 +
                              std::uint64_t{content.cluster_count[0]} * content.cluster_bytes;
  if (content.write_bytes == 0) return {};
  if (!partition_seek(view, start)) return request_failure(view, kPartitionWriteError);
  ContentWriter writer{fat, content, view, progress, done_before, total, {}, 0, {}, SourceOpener(*content.tree)};
  writer.buffer.resize(static_cast<std::size_t>(std::min<std::uint64_t>(kBufferBytes, content.write_bytes)));
  if (writer.write_below(0) && writer.flush()) return {};
  return writer.failure;
}

}  // namespace kelvorn
