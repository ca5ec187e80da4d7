// SPDX-License-Identifier: GPL-3.0-or-later
// What a source tree takes in ext2, counted by the writer's own rules.
#include "ext2/content.h"
#include "ext2/content_map.h"
#include "ext2/content_records.h"
#include "base/printable.h"

namespace kelvorn {
namespace {

// The blocks of a file whose logical blocks `logical` hold data, indirect blocks included.
std::uint64_t mapped_blocks(const Ext2Fs& fs, const std::vector<std::uint64_t>& logical) {
  Ext2BlockMap map;
  // Made-up block numbers start at 1, since a zero pointer stands for a hole in ext2. They must
  // all differ, because the map finds its indirect blocks again by number.
  std::uint32_t next = 1;
  const BlockSource count = [&next](std::uint32_t* block) {
    *block = next++;
    return true;
  };
  for (std::uint64_t n : logical) {
    // The count never runs out of blocks, so a failure here means the file is past the largest the
    // map can hold. Half the maximum leaves room to add the smaller counts of other entries
    // without wrapping.
    if (!map.map(fs, n, count)) return UINT64_MAX / 2;  // larger than any file system
  }
  return map.held;
}

std::vector<std::uint64_t> first_blocks(std::uint64_t count) {
  std::vector<std::uint64_t> logical(count);
  for (std::uint64_t n = 0; n < count; ++n) logical[n] = n;
  return logical;
}

std::uint64_t folder_blocks(const Ext2Fs& fs, const SourceTree& tree, std::size_t dir) {
  // The lengths of "." and "..", then lost+found in the root: the same names in the same order as
  // TreeWriter::folder_names, because the order decides where a block fills up.
  std::vector<std::size_t> lengths = {1, 2};
  if (dir == 0) lengths.push_back(std::string("lost+found").size());
  for (std::size_t child : tree.entries[dir].children) lengths.push_back(tree.entries[child].name.size());
  const auto block_size = static_cast<std::uint32_t>(fs.block_size);
  return mapped_blocks(fs, first_blocks(ext2_folder_bytes(block_size, lengths) / block_size));
}

}  // namespace

std::string ext2_content_problem(const SourceTree& tree) {
  for (std::size_t i = 1; i < tree.entries.size(); ++i) {
    const SourceEntry& entry = tree.entries[i];
    if (entry.name.size() > kExt2NameLen) return printable(entry.path) + ": name longer than 255 bytes";
  }
  for (std::size_t child : tree.root_entry().children) {
    if (tree.entries[child].name == "lost+found") {
      return printable(tree.entries[child].path) + ": the file system keeps its own lost+found there";
    }
  }
  return {};
}

Ext2ContentNeeds ext2_content_needs(const Ext2Fs& fs, const SourceTree& tree) {
  Ext2ContentNeeds needs;
  const auto block_size = static_cast<std::uint32_t>(fs.block_size);
  for (std::size_t i = 0; i < tree.entries.size(); ++i) {
    const SourceEntry& entry = tree.entries[i];
    // Hard links share the inode of the entry link_first points to, so only that entry counts.
    if (i > 0 && entry.link_first == i) ++needs.inodes;
    switch (entry.kind) {
      case SourceKind::Directory:
        needs.blocks += folder_blocks(fs, tree, i);
        break;
      case SourceKind::File:
        if (entry.link_first == i) {
          needs.blocks += mapped_blocks(fs, blocks_with_data(entry.extents, entry.size, block_size));
        }
        break;
      case SourceKind::Symlink:
        // One block is enough: write_link refuses a target that does not fit in a block.
        needs.blocks += entry.link_target.size() >= kExt2FastLinkMax ? 1 : 0;
        break;
      default:
        break;
    }
  }
  return needs;
}

}  // namespace kelvorn
