// SPDX-License-Identifier: GPL-3.0-or-later
// Directories: a new directory's first block, linking a name into a
// directory, and making a whole directory.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "ext2/ext2_fs.h"

namespace kelvorn {

// A block_size buffer holding a new directory block: "." -> dir and ".." ->
// parent, or, for dir 0, one free record spanning the block. Null without memory.
std::unique_ptr<std::uint8_t[]> new_dir_block(const Ext2Fs& fs, std::uint32_t dir, std::uint32_t parent);

// Adds the record (ino, type, name) to directory `dir` in the first record
// with room, splitting an in-use record when needed. Never grows the
// directory: false, with nothing changed, when no record has room.
bool link_entry(Ext2Fs& fs, std::uint32_t dir, std::uint32_t ino, std::uint8_t type, const std::string& name);

// Makes a directory of one block in `parent` (a directory that is its own
// parent, the root, is not linked anywhere). ino 0 takes a free inode. The
// inode and block are recorded as used only after every write has succeeded.
bool make_directory(Ext2Fs& fs, std::uint32_t parent, std::uint32_t ino, const std::string& name,
                    std::uint32_t* out_ino = nullptr, Ext2Inode* out_inode = nullptr);

// The file type stored in directory records for a directory: 2 with the filetype feature, else 0.
std::uint8_t dir_file_type(const Ext2Fs& fs);

}  // namespace kelvorn
