// SPDX-License-Identifier: GPL-3.0-or-later
// The ext2 on-disk records (revision 1 layout), declared once with their
// published field names. Every multi-byte field is little-endian (Le16/Le32),
// every record has alignment 1, so a record can be laid over a block buffer
// and copied to and from the disk as it stands, on any host.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/le.h"

namespace kelvorn {

// --- Constants of the format ---------------------------------------------

constexpr std::uint16_t kExt2SuperMagic = 0xEF53;
constexpr std::uint32_t kExt2SuperblockOffset = 1024;  // primary superblock, bytes into the partition
constexpr std::uint32_t kExt2SuperblockSize = 1024;
constexpr std::uint32_t kExt2MinBlockSize = 1024;  // block size = 1024 << s_log_block_size

// s_rev_level
constexpr std::uint32_t kExt2GoodOldRev = 0;
constexpr std::uint32_t kExt2DynamicRev = 1;
// Revision 0 fixes these; revision 1 takes them from s_first_ino and s_inode_size.
constexpr std::uint32_t kExt2GoodOldFirstIno = 11;
constexpr std::uint16_t kExt2GoodOldInodeSize = 128;

// s_state
constexpr std::uint16_t kExt2ValidFs = 0x0001;  // cleanly unmounted
constexpr std::uint16_t kExt2ErrorFs = 0x0002;
// s_errors
constexpr std::uint16_t kExt2ErrorsContinue = 1;
// s_creator_os value written by this writer
constexpr std::uint32_t kExt2CreatorOs = 5;
constexpr std::uint16_t kExt2DefaultMaxMntCount = 20;

// Feature bits
constexpr std::uint32_t kExt2FeatureIncompatFiletype = 0x0002;
constexpr std::uint32_t kExt2FeatureRoCompatSparseSuper = 0x0001;
constexpr std::uint32_t kExt2FeatureRoCompatLargeFile = 0x0002;

// Reserved inode numbers
constexpr std::uint32_t kExt2BadIno = 1;
constexpr std::uint32_t kExt2RootIno = 2;

// Inode block pointers
constexpr int kExt2NDirBlocks = 12;
constexpr int kExt2IndBlock = 12;   // single-indirect
constexpr int kExt2DindBlock = 13;  // double-indirect
constexpr int kExt2TindBlock = 14;  // triple-indirect
constexpr int kExt2NBlocks = 15;

// i_mode
constexpr std::uint16_t kExt2SIfDir = 0x4000;
constexpr std::uint16_t kExt2PermAll = 0777;

// Directory record file_type
constexpr std::uint8_t kExt2FtUnknown = 0;
constexpr std::uint8_t kExt2FtRegFile = 1;
constexpr std::uint8_t kExt2FtDir = 2;

// --- Superblock ------------------------------------------------------------

struct Ext2SuperBlock {
  Le32 s_inodes_count;       // 0
  Le32 s_blocks_count;       // 4
  Le32 s_r_blocks_count;     // 8
  Le32 s_free_blocks_count;  // 12
  Le32 s_free_inodes_count;  // 16
  Le32 s_first_data_block;   // 20
  Le32 s_log_block_size;     // 24
  Le32 s_log_frag_size;      // 28
  Le32 s_blocks_per_group;   // 32
  Le32 s_frags_per_group;    // 36
  Le32 s_inodes_per_group;   // 40
  Le32 s_mtime;              // 44
  Le32 s_wtime;              // 48
  Le16 s_mnt_count;          // 52
  Le16 s_max_mnt_count;      // 54
  Le16 s_magic;              // 56
  Le16 s_state;              // 58
  Le16 s_errors;             // 60
  Le16 s_minor_rev_level;    // 62
  Le32 s_lastcheck;          // 64
  Le32 s_checkinterval;      // 68
  Le32 s_creator_os;         // 72
  Le32 s_rev_level;          // 76
  Le16 s_def_resuid;         // 80
  Le16 s_def_resgid;         // 82
  // Revision 1 (dynamic) fields
  Le32 s_first_ino;                   // 84
  Le16 s_inode_size;                  // 88
  Le16 s_block_group_nr;              // 90
  Le32 s_feature_compat;              // 92
  Le32 s_feature_incompat;            // 96
  Le32 s_feature_ro_compat;           // 100
  std::uint8_t s_uuid[16];            // 104
  char s_volume_name[16];             // 120
  char s_last_mounted[64];            // 136
  Le32 s_algorithm_usage_bitmap;      // 200
  std::uint8_t s_prealloc_blocks;     // 204
  std::uint8_t s_prealloc_dir_blocks; // 205
  Le16 s_padding1;                    // 206
  std::uint8_t s_journal_uuid[16];    // 208
  Le32 s_journal_inum;                // 224
  Le32 s_journal_dev;                 // 228
  Le32 s_last_orphan;                 // 232
  Le32 s_hash_seed[4];                // 236
  std::uint8_t s_def_hash_version;    // 252
  std::uint8_t s_reserved_char_pad;   // 253
  Le16 s_reserved_word_pad;           // 254
  Le32 s_default_mount_opts;          // 256
  Le32 s_first_meta_bg;               // 260
  Le32 s_reserved[190];               // 264 .. 1023
};
static_assert(sizeof(Ext2SuperBlock) == kExt2SuperblockSize);
static_assert(alignof(Ext2SuperBlock) == 1);
static_assert(offsetof(Ext2SuperBlock, s_free_blocks_count) == 12);
static_assert(offsetof(Ext2SuperBlock, s_blocks_per_group) == 32);
static_assert(offsetof(Ext2SuperBlock, s_inodes_per_group) == 40);
static_assert(offsetof(Ext2SuperBlock, s_wtime) == 48);
static_assert(offsetof(Ext2SuperBlock, s_mnt_count) == 52);
static_assert(offsetof(Ext2SuperBlock, s_magic) == 56);
static_assert(offsetof(Ext2SuperBlock, s_state) == 58);
static_assert(offsetof(Ext2SuperBlock, s_lastcheck) == 64);
static_assert(offsetof(Ext2SuperBlock, s_rev_level) == 76);
static_assert(offsetof(Ext2SuperBlock, s_first_ino) == 84);
static_assert(offsetof(Ext2SuperBlock, s_inode_size) == 88);
static_assert(offsetof(Ext2SuperBlock, s_block_group_nr) == 90);
static_assert(offsetof(Ext2SuperBlock, s_feature_compat) == 92);
static_assert(offsetof(Ext2SuperBlock, s_feature_ro_compat) == 100);
static_assert(offsetof(Ext2SuperBlock, s_uuid) == 104);
static_assert(offsetof(Ext2SuperBlock, s_volume_name) == 120);
static_assert(offsetof(Ext2SuperBlock, s_last_mounted) == 136);
static_assert(offsetof(Ext2SuperBlock, s_journal_uuid) == 208);
static_assert(offsetof(Ext2SuperBlock, s_hash_seed) == 236);
static_assert(offsetof(Ext2SuperBlock, s_first_meta_bg) == 260);

// --- Block group descriptor -------------------------------------------------

struct Ext2GroupDesc {
  Le32 bg_block_bitmap;       // 0: block of the group's block bitmap (0 until placed)
  Le32 bg_inode_bitmap;       // 4: block of the group's inode bitmap (0 until placed)
  Le32 bg_inode_table;        // 8: first block of the group's inode table (0 until placed)
  Le16 bg_free_blocks_count;  // 12
  Le16 bg_free_inodes_count;  // 14
  Le16 bg_used_dirs_count;    // 16
  Le16 bg_pad;                // 18
  Le32 bg_reserved[3];        // 20
};
constexpr std::uint32_t kExt2GroupDescSize = 32;
static_assert(sizeof(Ext2GroupDesc) == kExt2GroupDescSize);
static_assert(alignof(Ext2GroupDesc) == 1);
static_assert(offsetof(Ext2GroupDesc, bg_inode_table) == 8);
static_assert(offsetof(Ext2GroupDesc, bg_free_blocks_count) == 12);
static_assert(offsetof(Ext2GroupDesc, bg_used_dirs_count) == 16);

// --- Inode -------------------------------------------------------------------

struct Ext2Inode {
  Le16 i_mode;                 // 0
  Le16 i_uid;                  // 2
  Le32 i_size;                 // 4
  Le32 i_atime;                // 8
  Le32 i_ctime;                // 12
  Le32 i_mtime;                // 16
  Le32 i_dtime;                // 20
  Le16 i_gid;                  // 24
  Le16 i_links_count;          // 26
  Le32 i_blocks;               // 28: 512-byte units held, indirect blocks included
  Le32 i_flags;                // 32
  Le32 osd1;                   // 36
  Le32 i_block[kExt2NBlocks];  // 40: 12 direct, then single, double, triple indirect
  Le32 i_generation;           // 100
  Le32 i_file_acl;             // 104
  Le32 i_dir_acl;              // 108
  Le32 i_faddr;                // 112
  std::uint8_t osd2[12];       // 116
};
constexpr std::uint32_t kExt2InodeRecordSize = 128;  // the record size this writer locates by
static_assert(sizeof(Ext2Inode) == kExt2InodeRecordSize);
static_assert(alignof(Ext2Inode) == 1);
static_assert(offsetof(Ext2Inode, i_links_count) == 26);
static_assert(offsetof(Ext2Inode, i_blocks) == 28);
static_assert(offsetof(Ext2Inode, i_block) == 40);
static_assert(offsetof(Ext2Inode, i_block) + 12 * 4 == 88);
static_assert(offsetof(Ext2Inode, i_generation) == 100);
static_assert(offsetof(Ext2Inode, osd2) == 116);

// --- Directory record --------------------------------------------------------

// The fixed 8-byte head of a directory record; name_len name bytes follow it
// (not terminated), and rec_len leads to the next record.
struct Ext2DirEntry {
  Le32 inode;              // 0: 0 marks a free record
  Le16 rec_len;            // 4
  std::uint8_t name_len;   // 6
  std::uint8_t file_type;  // 7
};
constexpr std::uint32_t kExt2DirEntryHeaderSize = 8;
constexpr std::uint32_t kExt2NameLen = 255;
static_assert(sizeof(Ext2DirEntry) == kExt2DirEntryHeaderSize);
static_assert(alignof(Ext2DirEntry) == 1);
static_assert(offsetof(Ext2DirEntry, rec_len) == 4);
static_assert(offsetof(Ext2DirEntry, file_type) == 7);

// The name bytes that follow a record's head.
inline char* ext2_dir_entry_name(Ext2DirEntry* entry) {
  return reinterpret_cast<char*>(entry) + kExt2DirEntryHeaderSize;
}
inline const char* ext2_dir_entry_name(const Ext2DirEntry* entry) {
  return reinterpret_cast<const char*>(entry) + kExt2DirEntryHeaderSize;
}

// Bytes a record with a name of name_len bytes needs: head plus name, rounded up to 4.
constexpr std::uint32_t ext2_dir_rec_len(std::uint32_t name_len) { return (name_len + 11) & ~3u; }
static_assert(ext2_dir_rec_len(1) == 12 && ext2_dir_rec_len(2) == 12 && ext2_dir_rec_len(10) == 20);

}  // namespace kelvorn
