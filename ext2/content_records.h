// SPDX-License-Identifier: GPL-3.0-or-later
// The records a copied tree becomes: directory blocks and inodes, built in
// memory from the tree's entries.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ext2/ext2_records.h"
#include "content/source_tree.h"

namespace kelvorn {

// One name of a directory.
struct Ext2Name {
  std::string name;
  std::uint32_t ino = 0;
  std::uint8_t type = kExt2FtUnknown;
};

// A symbolic link's target of fewer bytes than this is kept in the inode's block pointers.
constexpr std::uint64_t kExt2FastLinkMax = 60;

// The directory record type and the i_mode type bits of an entry's kind.
std::uint8_t ext2_file_type(SourceKind kind);
std::uint16_t ext2_mode_type(SourceKind kind);

// The blocks of a directory holding `names` in order, each record inside one
// block, the last record of every block reaching its end.
std::vector<std::uint8_t> ext2_folder_image(std::uint32_t block_size, const std::vector<Ext2Name>& names);

// Bytes ext2_folder_image gives for names of these lengths.
std::uint64_t ext2_folder_bytes(std::uint32_t block_size, const std::vector<std::size_t>& name_lengths);

// An entry's inode without its blocks: mode, owner, size, times and links.
Ext2Inode ext2_entry_inode(const SourceEntry& entry, std::uint16_t links);

}  // namespace kelvorn
