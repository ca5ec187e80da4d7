// SPDX-License-Identifier: GPL-3.0-or-later
// The files of a source folder in a new ext2 file system, written after the
// root directory and lost+found exist and before the tables are flushed.
//
// Every entry of the tree gets its inode: regular files with their data
// blocks (holes stay holes), directories of as many blocks as their names
// need, symbolic links (under 60 bytes inside the inode, else in a block),
// FIFOs, sockets and device nodes; hard links share one inode. Modes, owners
// and times come from the tree; the root directory takes the folder's own.
// Blocks are taken front to back in the order they are written: a folder's
// blocks, its files, then its sub-folders the same way.
#pragma once

#include <cstdint>
#include <string>

#include "ext2/ext2_fs.h"
#include "content/source_tree.h"

namespace kelvorn {

struct Ext2ContentNeeds {
  std::uint64_t blocks = 0;  // data, indirect and directory blocks, the root directory's included
  std::uint64_t inodes = 0;  // the root directory's not included
};

// What ext2 cannot take: a name longer than 255 bytes, or an entry named
// lost+found in the folder itself. Empty when it takes the tree.
std::string ext2_content_problem(const SourceTree& tree);

// The blocks and inodes the tree takes in a file system of fs.block_size, by
// the writer's own rules; nothing is read from or written to a disk.
Ext2ContentNeeds ext2_content_needs(const Ext2Fs& fs, const SourceTree& tree);

// Writes the tree into the file system. Fails when a source file cannot be
// read (naming it), when blocks or inodes run out, or when a write fails
// ("write error", with the system's reason).
Outcome ext2_write_content(Ext2Fs& fs, const SourceTree& tree);

}  // namespace kelvorn
