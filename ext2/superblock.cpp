// SPDX-License-Identifier: GPL-3.0-or-later
// Superblock completion and block-group geometry.
#include "ext2/superblock.h"

#include <new>


namespace kelvorn {
namespace {

// Completes a superblock image in memory and derives the group layout of a new file system from
// it. preset_superblock fills in the initial choices; init_superblock then sets sizes and fixed
// fields, counts the groups, has settle_geometry balance or trim them, creates the bitmaps and
// descriptor table, and fills the free counts. The order matters, because the tables are created
// from the settled geometry and fill_group_counts writes into them. The results stay in the Ext2Fs
// context.
constexpr std::uint32_t kMaxBlocksPerGroup = 65520;  // a preset of 65536 or more becomes this
constexpr std::uint32_t kMinSpareBlocks = 50;        // a partial last group needs this beyond its overhead
constexpr std::uint32_t kBytesPerInode = 4096;
constexpr std::uint32_t kReservedPercent = 5;

// Rounds up in 64 bits: 8193 blocks in groups of 8192 give 2. The divisor must not be 0.
std::uint32_t div_round_up(std::uint64_t n, std::uint64_t d) { return static_cast<std::uint32_t>((n + d - 1) / d); }

void set_fixed_fields(Ext2SuperBlock& sb, std::uint32_t now) {
  sb.s_magic = kExt2SuperMagic;
  sb.s_state = kExt2ValidFs;
  sb.s_max_mnt_count = kExt2DefaultMaxMntCount;
  sb.s_errors = kExt2ErrorsContinue;
  sb.s_checkinterval = 0;
  sb.s_first_data_block = sb.s_log_block_size == 0 ? 1 : 0;
  if (sb.s_rev_level >= kExt2DynamicRev) {
    if (sb.s_first_ino == 0) sb.s_first_ino = kExt2GoodOldFirstIno;
    if (sb.s_inode_size == 0) sb.s_inode_size = kExt2GoodOldInodeSize;
  }
  stamp_superblock_times(sb, now);
}

std::uint32_t group_count(const Ext2SuperBlock& sb) {
  // The counts are unsigned, so the subtraction below would wrap to a huge number in this case.
  if (sb.s_blocks_count < sb.s_first_data_block) return 0;
  return div_round_up(sb.s_blocks_count - sb.s_first_data_block, sb.s_blocks_per_group);
}

// Settles group count, descriptor blocks, inodes per group and inode-table size,
// dropping a partial last group too small to be worth its tables.
bool settle_geometry(Ext2Fs& fs) {
  Ext2SuperBlock& sb = *fs.super;
  const std::uint32_t block_size = static_cast<std::uint32_t>(fs.block_size);
  const std::uint32_t inode_size = inode_record_size(sb);
  if (inode_size == 0) return false;
  // Dropping the last group changes the group count, on which the descriptor blocks and inodes per
  // group depend, so all are worked out again. The trim leaves only full groups, so a second pass
  // finds rem 0 and does not trim again.
  for (;;) {
    fs.desc_blocks = div_round_up(fs.group_desc_count, block_size / kExt2GroupDescSize);
    const std::uint32_t first_ino = first_usable_inode(sb);
    if (sb.s_inodes_count < first_ino + 1) sb.s_inodes_count = first_ino + 1;
    std::uint64_t per_group = div_round_up(sb.s_inodes_count, fs.group_desc_count);
    // A group's inode bitmap is one block, so it can describe at most block_size * 8 inodes, 32768
    // for 4096-byte blocks.
    if (per_group > block_size * 8ull) per_group = block_size * 8ull;
    fs.inode_blocks_per_group = div_round_up(per_group * inode_size, block_size);
    // Spare room in the last table block is turned into inodes, then the number is cut to a
    // multiple of 8. With 4096-byte blocks and 128-byte records, 8190 inodes need 256 blocks,
    // which hold 8192.
    per_group = (std::uint64_t{fs.inode_blocks_per_group} * block_size / inode_size) & ~7ull;
    fs.inode_blocks_per_group = div_round_up(per_group * inode_size, block_size);
    const std::uint64_t total = per_group * fs.group_desc_count;
    if (total > 0xFFFFFFFFull) return false;  // inode numbers are 32-bit
    sb.s_inodes_per_group = static_cast<std::uint32_t>(per_group);
    sb.s_inodes_count = static_cast<std::uint32_t>(total);
    sb.s_free_inodes_count = static_cast<std::uint32_t>(total);

    // The 3 stands for the superblock and the two bitmaps. With 256 table blocks and 1 descriptor
    // block the overhead is 260, so a partial last group is kept from 310 blocks upward.
    const std::uint32_t overhead = fs.inode_blocks_per_group + fs.desc_blocks + 3;
    const std::uint32_t rem = last_group_blocks(sb);
    if (fs.group_desc_count == 1 && rem != 0 && rem < overhead) return false;
    if (rem == 0 || rem >= overhead + kMinSpareBlocks) return true;
    sb.s_blocks_count -= rem;
    fs.group_desc_count = group_count(sb);
    // A lone group without the spare blocks is trimmed away entirely and ends here.
    if (fs.group_desc_count == 0) return false;
  }
}

// Reserves every superblock and descriptor copy and fills the free counts.
void fill_group_counts(Ext2Fs& fs) {
  mark_superblock_copies(fs);
  Ext2SuperBlock& sb = *fs.super;
  const std::uint32_t per_group = sb.s_blocks_per_group;
  const std::uint32_t rem = last_group_blocks(sb);
  std::uint32_t free_total = 0;
  for (std::uint32_t g = 0; g < fs.group_desc_count; ++g) {
    std::uint32_t n = (g + 1 == fs.group_desc_count && rem != 0) ? rem : per_group;
    if (group_has_super(sb, g)) n -= fs.desc_blocks + 1;
    n -= fs.inode_blocks_per_group + 2;
    free_total += n;
    Ext2GroupDesc& desc = fs.group_desc[g];
    desc.bg_free_blocks_count = static_cast<std::uint16_t>(n);
    desc.bg_free_inodes_count = static_cast<std::uint16_t>(sb.s_inodes_per_group);
    desc.bg_used_dirs_count = 0;
  }
  sb.s_free_blocks_count = free_total;
}

}  // namespace

bool create_tables(Ext2Fs& fs) {
  if (alloc_block_bitmap(fs) && alloc_inode_bitmap(fs) && alloc_group_desc(fs)) return true;
  // Frees all three whichever allocation failed, so no partial set is left behind.
  free_block_bitmap(fs);
  free_inode_bitmap(fs);
  free_group_desc(fs);
  return false;
}

void mark_superblock_copies(Ext2Fs& fs) {
  for (std::uint32_t g = 0; g < fs.group_desc_count; ++g) {
    if (group_has_super(*fs.super, g)) bitmap_mark_range(*fs.block_map, group_first_block(fs, g), fs.desc_blocks + 1);
  }
}

void stamp_superblock_times(Ext2SuperBlock& sb, std::uint32_t now) {
  sb.s_wtime = now;
  sb.s_mtime = now;
  sb.s_lastcheck = now;
}

void preset_superblock(Ext2Fs& fs, std::uint32_t log_block_size) {
  Ext2SuperBlock& sb = *fs.super;
  sb = Ext2SuperBlock{};
  sb.s_rev_level = kExt2DynamicRev;
  sb.s_feature_incompat = kExt2FeatureIncompatFiletype;
  sb.s_feature_ro_compat = kExt2FeatureRoCompatSparseSuper | kExt2FeatureRoCompatLargeFile;
  sb.s_log_block_size = log_block_size;
  sb.s_log_frag_size = log_block_size;
  // Block numbers are 32-bit.
  const std::uint64_t blocks = fs.partition_length / (std::uint64_t{kExt2MinBlockSize} << log_block_size);
  sb.s_blocks_count = static_cast<std::uint32_t>(blocks > 0xFFFFFFFFu ? 0xFFFFFFFFu : blocks);
  fs.bytes_per_inode = kBytesPerInode;
  sb.s_r_blocks_count = static_cast<std::uint32_t>(std::uint64_t{sb.s_blocks_count} * kReservedPercent / 100);
}

bool init_superblock(Ext2Fs& fs) {
  Ext2SuperBlock& sb = *fs.super;
  const std::uint32_t now = static_cast<std::uint32_t>(fs.seams.clock.now());
  // Bounds the shifts below: 1024 << 16 is 67108864, which still fits the signed 32-bit size
  // fields.
  if (sb.s_log_block_size > 16 || sb.s_log_frag_size > 16) return false;
  fs.block_size = static_cast<std::int32_t>(kExt2MinBlockSize << sb.s_log_block_size);
  fs.fragment_size = static_cast<std::int32_t>(kExt2MinBlockSize << sb.s_log_frag_size);
  set_fixed_fields(sb, now);

  if (sb.s_blocks_per_group == 0) sb.s_blocks_per_group = static_cast<std::uint32_t>(fs.block_size) * 8;
  // The descriptor's free-block count has 16 bits, so a group must stay below 65536 blocks. Blocks
  // of 8192 bytes would give exactly 65536 and get 65520 instead.
  if (sb.s_blocks_per_group >= 65536) sb.s_blocks_per_group = kMaxBlocksPerGroup;
  sb.s_frags_per_group = sb.s_blocks_per_group * static_cast<std::uint32_t>(fs.block_size / fs.fragment_size);
  sb.s_creator_os = kExt2CreatorOs;

  if (sb.s_r_blocks_count >= sb.s_blocks_count) return false;
  if (sb.s_inodes_count == 0) {
    if (fs.bytes_per_inode == 0) return false;
    const std::uint64_t inodes = std::uint64_t{static_cast<std::uint32_t>(fs.block_size)} * sb.s_blocks_count /
                                 fs.bytes_per_inode;
    sb.s_inodes_count = inodes > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<std::uint32_t>(inodes);
  }
  fs.group_desc_count = group_count(sb);
  if (fs.group_desc_count == 0) return false;
  if (!settle_geometry(fs)) return false;
  if (!create_tables(fs)) return false;
  fill_group_counts(fs);
  return true;
}

bool is_power_of(std::uint32_t n, std::uint32_t base) {
  // Zero has to leave here, since 0 % base is 0 and the division loop would never end. For larger
  // n, 27 with base 3 reduces to 1, while 45 stops at 5 and fails.
  if (n <= 1) return true;
  if (base < 2) return false;
  while (n % base == 0) n /= base;
  return n == 1;
}

bool group_has_super(const Ext2SuperBlock& super, std::uint32_t group) {
  if ((super.s_feature_ro_compat & kExt2FeatureRoCompatSparseSuper) == 0) return true;
  if (group <= 1) return true;
  // Groups 3, 5, 7 and 9 therefore carry copies, while 2, 4, 6 and 8 do not.
  return is_power_of(group, 3) || is_power_of(group, 5) || is_power_of(group, 7);
}

bool alloc_group_desc(Ext2Fs& fs) {
  const std::uint64_t bytes = std::uint64_t{fs.desc_blocks} * static_cast<std::uint32_t>(fs.block_size);
  // The array covers whole descriptor blocks, so it can be longer than group_desc_count; the extra
  // entries stay zero.
  const std::size_t count = static_cast<std::size_t>(bytes / kExt2GroupDescSize);
  fs.group_desc.reset(new (std::nothrow) Ext2GroupDesc[count == 0 ? 1 : count]());
  return fs.group_desc != nullptr;
}

void free_group_desc(Ext2Fs& fs) { fs.group_desc.reset(); }

}  // namespace kelvorn
