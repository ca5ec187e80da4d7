// Block zeroing through the device's zeroing request, with a fallback of
// 8-block writes from one shared zero buffer.
#include "ext2/zero_blocks.h"

#include <memory>
#include <new>

#include "job/disk.h"

namespace kelvorn {
namespace {

constexpr std::uint32_t kBlocksPerWrite = 8;

// The shared buffer: 8 blocks of zeros, made once and kept until released.
struct ZeroBuffer {
  std::unique_ptr<std::uint8_t[]> bytes;
  std::uint32_t block_size = 0;
};

ZeroBuffer& zero_buffer() {
  static ZeroBuffer buffer;
  return buffer;
}

// One request of the device's own for the whole run, when the run lies inside the partition.
bool zero_by_request(Ext2Fs& fs, std::uint32_t first_block, std::uint32_t count) {
  const std::uint64_t offset = ext2_block_offset(fs, first_block);
  const std::uint64_t length = std::uint64_t{count} * static_cast<std::uint32_t>(fs.block_size);
  return fs.device != nullptr && partition_zero_range(*fs.device, offset, length);
}

}  // namespace

void release_zero_buffer() {
  zero_buffer().bytes.reset();
  zero_buffer().block_size = 0;
}

bool zero_buffer_exists() { return zero_buffer().bytes != nullptr; }

bool zero_blocks(Ext2Fs& fs, std::uint32_t first_block, std::uint32_t count, std::uint32_t* failed_block,
                 std::uint32_t* failed_count) {
  ZeroBuffer& zeros = zero_buffer();
  const std::uint32_t block_size = static_cast<std::uint32_t>(fs.block_size);
  if (block_size == 0) return false;
  if (zeros.bytes && zeros.block_size != block_size) release_zero_buffer();
  if (!zeros.bytes) {
    zeros.bytes.reset(new (std::nothrow) std::uint8_t[std::size_t{kBlocksPerWrite} * block_size]());
    if (!zeros.bytes) return false;
    zeros.block_size = block_size;
  }
  if (count == 0 || zero_by_request(fs, first_block, count)) return true;

  const std::uint32_t per_write = kBlocksPerWrite;
  for (std::uint32_t done = 0; done < count;) {
    const std::uint32_t chunk = count - done < per_write ? count - done : per_write;
    const std::uint32_t block = first_block + done;
    if (!ext2_write(fs, ext2_block_offset(fs, block), chunk * block_size, zeros.bytes.get())) {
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
  for (std::uint32_t g = 0; ok && g < fs.group_desc_count; ++g) {
    ok = zero_blocks(fs, fs.group_desc[g].bg_inode_table, fs.inode_blocks_per_group);
  }
  release_zero_buffer();
  return ok;
}

}  // namespace kelvorn
