// SPDX-License-Identifier: GPL-3.0-or-later
// Block zeroing through the device's zeroing request, with a fallback of
// 8-block writes from the context's zero buffer.
#include "ext2/zero_blocks.h"

#include <memory>
#include <new>

namespace kelvorn {
namespace {

constexpr std::uint32_t kBlocksPerWrite = 8;

// One request of the device's own for the whole run, when the run lies inside the partition.
bool zero_by_request(Ext2Fs& fs, std::uint32_t first_block, std::uint32_t count) {
  const std::uint64_t offset = ext2_block_offset(fs, first_block);
  const std::uint64_t length = std::uint64_t{count} * static_cast<std::uint32_t>(fs.block_size);
  fs.last_request.reset();
  return fs.view && fs.view->zero_range(offset, length);
}

// The 8 zero blocks of the context, made for its block size when absent.
bool take_zero_buffer(Ext2Fs& fs, std::uint32_t block_size) {
  if (fs.zero_buffer && fs.zero_buffer_block_size != block_size) release_zero_buffer(fs);
  if (fs.zero_buffer) return true;
  fs.zero_buffer.reset(new (std::nothrow) std::uint8_t[std::size_t{kBlocksPerWrite} * block_size]());
  if (!fs.zero_buffer) return false;
  fs.zero_buffer_block_size = block_size;
  return true;
}

}  // namespace

void release_zero_buffer(Ext2Fs& fs) {
  fs.zero_buffer.reset();
  fs.zero_buffer_block_size = 0;
}

bool zero_buffer_exists(const Ext2Fs& fs) { return fs.zero_buffer != nullptr; }

bool zero_blocks(Ext2Fs& fs, std::uint32_t first_block, std::uint32_t count, std::uint32_t* failed_block,
                 std::uint32_t* failed_count) {
  const std::uint32_t block_size = static_cast<std::uint32_t>(fs.block_size);
  if (block_size == 0 || !take_zero_buffer(fs, block_size)) return false;
  if (count == 0) return true;
  if (fs.view && fs.view->zeros_by_reading()) {
    // Read first, written only where not zero yet (see PartitionView::make_zeros).
    fs.last_request = fs.view->make_zeros(ext2_block_offset(fs, first_block), std::uint64_t{count} * block_size);
    if (!fs.last_request) return true;
    if (failed_block) *failed_block = first_block;
    if (failed_count) *failed_count = count;
    return false;
  }
  if (zero_by_request(fs, first_block, count)) return true;

  for (std::uint32_t done = 0; done < count;) {
    const std::uint32_t chunk = count - done < kBlocksPerWrite ? count - done : kBlocksPerWrite;
    const std::uint32_t block = first_block + done;
    if (!ext2_write(fs, ext2_block_offset(fs, block), chunk * block_size, fs.zero_buffer.get())) {
      if (failed_block) *failed_block = block;
      if (failed_count) *failed_count = chunk;
      return false;
    }
    done += chunk;
  }
  return true;
}

bool zero_inode_tables(Ext2Fs& fs) {
  bool ok = fs.group_desc != nullptr;
  const std::uint64_t table_bytes = std::uint64_t{fs.inode_blocks_per_group} * static_cast<std::uint32_t>(fs.block_size);
  const std::uint64_t total = table_bytes * fs.group_desc_count;
  for (std::uint32_t g = 0; ok && g < fs.group_desc_count; ++g) {
    ok = zero_blocks(fs, fs.group_desc[g].bg_inode_table, fs.inode_blocks_per_group);
    if (ok && fs.progress) fs.progress(table_bytes * (g + 1), total);
  }
  release_zero_buffer(fs);
  return ok;
}

}  // namespace kelvorn
