// SPDX-License-Identifier: GPL-3.0-or-later
#include "ext2/content_map.h"

#include <algorithm>

#include "ext2/file_map.h"

namespace kelvorn {

// Builds a file's block pointers in memory, drawing block numbers from the caller's source.
// Mapping walks from an inode slot down through the indirect blocks, creating missing ones, then
// takes the data block; the range conversion supplies the ascending block list it expects. The
// source must give distinct, nonzero numbers, since zero marks an empty slot and nodes are looked
// up by number.
bool Ext2BlockMap::child(const Ext2Fs& fs, std::uint32_t* slot, const BlockSource& source, std::size_t* node) {
  if (*slot == 0) {
    std::uint32_t block = 0;
    if (!source(&block)) return false;
    *slot = block;
    node_of_[block] = indirect.size();
    indirect.push_back({block, std::vector<std::uint32_t>(pointers_per_block(fs), 0)});
    ++held;
  }
  *node = node_of_.at(*slot);
  return true;
}

bool Ext2BlockMap::map(const Ext2Fs& fs, std::uint64_t n, const BlockSource& source) {
  int level = 0;
  std::uint32_t index = 0;
  if (!file_block_position(fs, n, &level, &index)) return false;
  const std::uint32_t p = pointers_per_block(fs);
  std::uint32_t* slot = level == 0 ? &i_block[index] : &i_block[kExt2NDirBlocks - 1 + level];
  // Walk down from the top pointer: the index's digits in base p, most significant first.
  for (int depth = level; depth >= 1; --depth) {
    std::size_t node = 0;
    if (!child(fs, slot, source, &node)) return false;
    std::uint32_t digit = index;
    for (int k = 1; k < depth; ++k) digit /= p;
    // The slot points into the node's own pointer array, which stays in place when `indirect`
    // grows and moves its nodes.
    slot = &indirect[node].pointers[digit % p];
  }
  std::uint32_t block = 0;
  if (!source(&block)) return false;
  *slot = block;
  data.emplace_back(n, block);
  ++held;
  return true;
}

std::vector<std::uint64_t> blocks_with_data(const std::vector<SourceExtent>& ranges,
                                            std::uint64_t size, std::uint32_t block_size) {
  std::vector<std::uint64_t> blocks;
  for (const SourceExtent& range : ranges) {
    const std::uint64_t end = std::min(range.offset + range.length, size);
    if (range.offset >= end) continue;
    std::uint64_t first = range.offset / block_size;
    // Ranges may share a block: with 1024-byte blocks, bytes 0-99 and 500-1499 give blocks 0 and
    // 1, not 0 twice.
    if (!blocks.empty() && first <= blocks.back()) first = blocks.back() + 1;
    for (std::uint64_t b = first; b * block_size < end; ++b) blocks.push_back(b);
  }
  return blocks;
}

}  // namespace kelvorn
