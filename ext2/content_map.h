// SPDX-License-Identifier: GPL-3.0-or-later
// The block map of one file built in memory before its blocks are written:
// each logical block that holds data gets the next free block, and every
// indirect block it needs is taken just before it, so a file's blocks follow
// each other on the disk in the order they are written. Blocks of holes are
// not mapped: a sparse file stays sparse.
#pragma once

#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

#include "ext2/ext2_fs.h"
#include "content/source_tree.h"

namespace kelvorn {

// Hands out the next block for a file; false when none is left.
using BlockSource = std::function<bool(std::uint32_t* block)>;

struct Ext2IndirectBlock {
  std::uint32_t block = 0;
  std::vector<std::uint32_t> pointers;  // pointers_per_block entries
};

struct Ext2BlockMap {
  std::uint32_t i_block[kExt2NBlocks] = {};
  std::vector<Ext2IndirectBlock> indirect;
  std::vector<std::pair<std::uint64_t, std::uint32_t>> data;  // (logical, block) in the order taken
  std::uint64_t held = 0;  // data and indirect blocks

  // Maps logical block n (in ascending order) to a new block from `source`,
  // taking the indirect blocks on its way. False past the largest file or when
  // the source has no block left.
  bool map(const Ext2Fs& fs, std::uint64_t n, const BlockSource& source);

 private:
  std::unordered_map<std::uint32_t, std::size_t> node_of_;  // indirect block -> index in `indirect`
  bool child(const Ext2Fs& fs, std::uint32_t* slot, const BlockSource& source, std::size_t* node);
};

// The logical blocks of a file of `size` bytes with these data ranges that
// hold data, in ascending order.
std::vector<std::uint64_t> blocks_with_data(const std::vector<SourceExtent>& ranges,
                                            std::uint64_t size, std::uint32_t block_size);

}  // namespace kelvorn
