// SPDX-License-Identifier: GPL-3.0-or-later
// Writing a source tree into a new ext2 file system: inodes first, then the
// blocks front to back through one buffer of a few MiB, the inode records last.
#include <algorithm>
#include <cstring>
#include <map>

#include "ext2/block_stream.h"
#include "ext2/content.h"
#include "ext2/content_map.h"
#include "ext2/content_records.h"
#include "ext2/directory.h"
#include "ext2/inode.h"
#include "ext2/superblock.h"
#include "base/le.h"
#include "base/printable.h"

namespace kelvorn {
namespace {

// Copies a source tree into a fresh ext2 file system. Inode numbers are given out first, because a
// folder's records name its children's inodes before those children are written. The format's root
// block is then released, and folders are written from the root down, each one's blocks mapped
// first and then sent through the shared stream. Finished inodes wait in a map and go to disk
// after the stream is flushed. The steps share the bitmaps and the next_block cursor; the first to
// fail leaves its reason in `failure` and stops the rest.
constexpr std::size_t kStreamBytes = 4u << 20;  // one write gathers up to this many bytes
constexpr std::uint64_t kOwnWriteBytes = 1u << 20;  // a run of a file's blocks this long goes in a transfer of its own
constexpr const char* kLostFound = "lost+found";

// State of one run, set up by ext2_write_content with a positional initializer list: a field added
// or moved here must be added or moved there too, counting `parents`, which is declared further
// down.
struct TreeWriter {
  Ext2Fs& fs;
  const SourceTree& tree;
  Outcome failure;
  // Inode number of each tree entry, by entry index; hard links to one file hold the same number.
  std::vector<std::uint32_t> ino;
  // Keyed by inode number, so that write_inodes meets the records in ascending order and can join
  // neighbours.
  std::map<std::uint32_t, Ext2Inode> inodes;
  std::uint32_t lost_found = 0;
  std::uint32_t next_block = 0;
  BlockStream stream;
  SourceOpener sources;

  std::uint32_t block_size() const { return static_cast<std::uint32_t>(fs.block_size); }

  // Always returns false, so a step can record its reason and stop in one statement.
  bool fail(std::string what) {
    failure = ext2_failure(fs, std::move(what));
    return false;
  }

  // The block is recorded as used as soon as it is found, and the next search begins just after
  // it, which keeps a file's blocks together.
  bool take_block(std::uint32_t* block) {
    if (!find_free_block(fs, next_block, block)) return false;
    update_block_usage(fs, *block, +1);
    next_block = *block + 1;
    return true;
  }

  bool take_inodes() {
    ino.assign(tree.entries.size(), 0);
    ino[0] = kExt2RootIno;
    std::uint32_t next = first_usable_inode(*fs.super);
    for (std::size_t i = 1; i < tree.entries.size(); ++i) {
      const SourceEntry& entry = tree.entries[i];
      // The entry link_first names must come earlier in the tree, because its number is read here
      // and would still be 0 otherwise.
      if (entry.link_first != i) {
        ino[i] = ino[entry.link_first];
        continue;
      }
      while (next <= fs.super->s_inodes_count && bitmap_test(*fs.inode_map, next)) ++next;
      // The bound in the loop above is needed: bitmap_test reports numbers outside the bitmap as
      // in use and would never end the search by itself.
      if (next > fs.super->s_inodes_count) return fail("no free inode left for the files");
      ino[i] = next;
      // `next` is not advanced here; once this inode is marked as used, the search for the
      // following entry steps over it.
      update_inode_usage(fs, next, +1, entry.kind == SourceKind::Directory);
    }
    return true;
  }

  // The root directory's block as the format left it: lost+found's inode is
  // read from it, and the block is given back (the root is written anew).
  bool release_root_block() {
    Ext2Inode root{};
    std::vector<std::uint8_t> block(block_size());
    if (!read_inode(fs, kExt2RootIno, &root) || !read_block(fs, root.i_block[0], block.data())) {
      return fail("read error");
    }
    for (std::uint32_t at = 0; at + kExt2DirEntryHeaderSize <= block_size();) {
      const auto* entry = reinterpret_cast<const Ext2DirEntry*>(block.data() + at);
      // A record length of 0 would keep the walk on the same spot for ever, so a length below the
      // header size ends it.
      if (entry->rec_len < kExt2DirEntryHeaderSize) break;
      // Inode 0 marks an unused record, whose name does not count.
      if (entry->inode != 0 && std::string(ext2_dir_entry_name(entry), entry->name_len) == kLostFound) {
        lost_found = entry->inode;
      }
      at += entry->rec_len;
    }
    // Given back only after lost+found has been looked up, and before write_folder(0) takes the
    // root's new blocks.
    update_block_usage(fs, root.i_block[0], -1);
    return lost_found != 0 || fail("lost+found is missing");
  }

  std::vector<Ext2Name> folder_names(std::size_t dir) {
    std::vector<Ext2Name> names;
    names.push_back({".", ino[dir], kExt2FtDir});
    // The root is its own parent. For other folders write_below must have set parents[dir] before
    // this runs.
    names.push_back({"..", dir == 0 ? kExt2RootIno : ino[parent_of(dir)], kExt2FtDir});
    if (dir == 0) names.push_back({kLostFound, lost_found, kExt2FtDir});
    for (std::size_t child : tree.entries[dir].children) {
      const SourceEntry& entry = tree.entries[child];
      names.push_back({entry.name, ino[child], ext2_file_type(entry.kind)});
    }
    return names;
  }

  // Tree index of the folder that holds each entry, filled in by write_below.
  std::vector<std::size_t> parents;
  std::size_t parent_of(std::size_t dir) const { return parents[dir]; }

  // Blocks order[k..] that hold consecutive logical blocks in consecutive places.
  static std::size_t run_length(const std::vector<std::pair<std::uint32_t, std::int64_t>>& order, std::size_t k) {
    // With 12 direct blocks at 100 to 111, the indirect block at 112 and logical block 12 at 113,
    // the run from 100 is 12 long: the indirect block has a negative second value and ends it.
    std::size_t n = 1;
    while (k + n < order.size() && order[k + n].second >= 0 && order[k + n].first == order[k].first + n &&
           order[k + n].second == order[k].second + static_cast<std::int64_t>(n)) {
      ++n;
    }
    return n;
  }

  // Maps the logical blocks, then writes every block of the map in disk order;
  // `fill` puts logical block n's bytes into a zeroed block buffer. With a
  // `file`, long runs of data blocks are copied from it in one transfer.
  template <typename Fill>
  bool write_blocks(const std::vector<std::uint64_t>& logical, Ext2Inode& inode, Fill fill,
                    SourceFile* file = nullptr, std::uint64_t size = 0) {
    Ext2BlockMap map;
    const BlockSource source = [this](std::uint32_t* block) { return take_block(block); };
    // The whole map is built before anything is written, because an indirect block lies in front
    // of the data it points to and its pointers are complete only after that data is mapped.
    for (std::uint64_t n : logical) {
      if (!map.map(fs, n, source)) return fail("no free block left for the files");
    }
    std::vector<std::pair<std::uint32_t, std::int64_t>> order;  // block, logical (or -1 - indirect index)
    for (const auto& [n, block] : map.data) order.emplace_back(block, static_cast<std::int64_t>(n));
    // Indirect block 0 becomes -1 and block 1 becomes -2, so none can be mistaken for logical
    // block 0; the same formula turns them back below.
    for (std::size_t k = 0; k < map.indirect.size(); ++k) order.emplace_back(map.indirect[k].block, -1 - static_cast<std::int64_t>(k));
    std::sort(order.begin(), order.end());
    for (std::size_t k = 0; k < order.size(); ++k) {
      const auto [block, what] = order[k];
      const std::size_t run = file && what >= 0 ? run_length(order, k) : 1;
      // With 4096-byte blocks a run needs 256 blocks to be copied directly. Shorter runs go
      // through the stream's buffer one block at a time.
      if (std::uint64_t{run} * block_size() >= kOwnWriteBytes) {
        const std::uint64_t from = static_cast<std::uint64_t>(what) * block_size();
        // The last block may reach past the end of the file. For 1200000 bytes in 4096-byte
        // blocks, a run of 281 blocks from logical block 12 spans 1150976 bytes, but only 1150848
        // are read.
        const std::uint64_t data = std::min<std::uint64_t>(size - from, std::uint64_t{run} * block_size());
        failure = stream.write_from(*file, block, static_cast<std::uint32_t>(run), from, data);
        if (failure) return false;
        // The loop's own increment accounts for the remaining block of the run.
        k += run - 1;
        continue;
      }
      std::uint8_t* at = stream.slot(block);
      if (at == nullptr) return fail(kPartitionWriteError);
      if (what < 0) {
        const auto& pointers = map.indirect[static_cast<std::size_t>(-1 - what)].pointers;
        for (std::size_t k = 0; k < pointers.size(); ++k) store_le32(at + 4 * k, pointers[k]);
      } else if (!fill(static_cast<std::uint64_t>(what), at)) {
        return false;
      }
    }
    for (int k = 0; k < kExt2NBlocks; ++k) inode.i_block[k] = map.i_block[k];
    // i_blocks counts 512-byte units and includes indirect blocks: 13 data blocks and 1 indirect
    // block of 4096 bytes give 112.
    inode.i_blocks = static_cast<std::uint32_t>(map.held * (block_size() / 512));
    return true;
  }

  bool write_folder(std::size_t dir) {
    const std::vector<std::uint8_t> image = ext2_folder_image(block_size(), folder_names(dir));
    const std::uint64_t blocks = image.size() / block_size();
    std::vector<std::uint64_t> logical(blocks);
    for (std::uint64_t n = 0; n < blocks; ++n) logical[n] = n;
    std::uint16_t subfolders = dir == 0 ? 1 : 0;  // lost+found
    for (std::size_t child : tree.entries[dir].children) subfolders += tree.entries[child].kind == SourceKind::Directory;
    // A folder is linked from its name, its own "." and the ".." of each sub-folder. The root,
    // whose ".." is itself, has 6 with lost+found and three folders of its own.
    Ext2Inode inode = ext2_entry_inode(tree.entries[dir], static_cast<std::uint16_t>(2 + subfolders));
    inode.i_size = static_cast<std::uint32_t>(image.size());
    const bool ok = write_blocks(logical, inode, [&](std::uint64_t n, std::uint8_t* at) {
      std::memcpy(at, image.data() + n * block_size(), block_size());
      return true;
    });
    // Stored even when the write failed, which does no harm because write_inodes then does not
    // run.
    inodes[ino[dir]] = inode;
    return ok;
  }

  bool write_file(std::size_t index) {
    const SourceEntry& entry = tree.entries[index];
    Ext2Inode inode = ext2_entry_inode(entry, static_cast<std::uint16_t>(entry.links));
    SourceFile file;
    std::string why;
    // An empty file is never opened, so it is copied even when the source could not be read; the
    // check for changes at the end skips it as well.
    if (entry.size > 0 && !sources.open(index, &file, &why)) return fail(why);
    const std::vector<std::uint64_t> logical = blocks_with_data(entry.extents, entry.size, block_size());
    const bool ok = write_blocks(logical, inode, [&](std::uint64_t n, std::uint8_t* at) {
      const std::uint64_t offset = n * block_size();
      // The last block is usually partly filled: for 10000 bytes in 4096-byte blocks, block 2 gets
      // 1808 bytes and the rest keeps the zeros of the buffer.
      const auto length = static_cast<std::size_t>(std::min<std::uint64_t>(block_size(), entry.size - offset));
      return file.read_at(offset, at, length, &why) || fail(why);
    }, &file, entry.size);
    inodes[ino[index]] = inode;
    // The bytes written are one version of the file.
    return ok && (entry.size == 0 || file.unchanged(&why) || fail(why));
  }

  bool write_link(std::size_t index) {
    const SourceEntry& entry = tree.entries[index];
    Ext2Inode inode = ext2_entry_inode(entry, 1);
    // The 15 block pointers give 60 bytes, so a target of up to 59 leaves a zero byte after it.
    // i_blocks stays 0, by which Linux knows the target is in the inode.
    if (entry.link_target.size() < kExt2FastLinkMax) {
      std::memcpy(inode.i_block, entry.link_target.data(), entry.link_target.size());
      inodes[ino[index]] = inode;
      return true;
    }
    // A target of exactly block_size bytes is refused too, as it would leave no zero byte to end
    // it.
    if (entry.link_target.size() >= block_size()) return fail(printable(entry.path) + ": link target too long");
    const bool ok = write_blocks({0}, inode, [&](std::uint64_t, std::uint8_t* at) {
      std::memcpy(at, entry.link_target.data(), entry.link_target.size());
      return true;
    });
    inodes[ino[index]] = inode;
    return ok;
  }

  bool write_below(std::size_t dir) {
    for (std::size_t child : tree.entries[dir].children) {
      const SourceEntry& entry = tree.entries[child];
      // Set in this first pass, because the second pass writes each sub-folder's ".." from it.
      parents[child] = dir;
      bool ok = true;
      // A later hard link needs no work here: its folder record already carries the shared inode
      // number.
      if (entry.kind == SourceKind::File && entry.link_first == child) ok = write_file(child);
      if (entry.kind == SourceKind::Symlink) ok = write_link(child);
      if (entry.kind != SourceKind::File && entry.kind != SourceKind::Symlink &&
          entry.kind != SourceKind::Directory) {
        inodes[ino[child]] = ext2_entry_inode(entry, 1);
      }
      if (!ok) return false;
    }
    for (std::size_t child : tree.entries[dir].children) {
      if (tree.entries[child].kind != SourceKind::Directory) continue;
      // A sub-folder's own blocks come before its contents. The recursion goes as deep as the
      // tree.
      if (!write_folder(child) || !write_below(child)) return false;
    }
    return true;
  }

  // The records in inode order, neighbours in one write.
  bool write_inodes() {
    std::vector<std::uint8_t> run;
    std::uint64_t run_offset = 0;
    std::uint64_t expected = 0;
    for (const auto& [number, record] : inodes) {
      std::uint64_t offset = 0;
      if (!locate_inode(fs, number, &offset)) return fail(kPartitionWriteError);
      // A gap in the numbers or the step to another group's inode table breaks the run, so what
      // has gathered is written before a new one starts.
      if (!run.empty() && offset != expected) {
        if (!ext2_write(fs, run_offset, static_cast<std::uint32_t>(run.size()), run.data())) {
          return fail(kPartitionWriteError);
        }
        run.clear();
      }
      if (run.empty()) run_offset = offset;
      const auto* raw = reinterpret_cast<const std::uint8_t*>(&record);
      run.insert(run.end(), raw, raw + sizeof record);
      expected = offset + sizeof record;
    }
    // The loop writes a run only when the next one begins, so the last is still pending here.
    if (!run.empty() && !ext2_write(fs, run_offset, static_cast<std::uint32_t>(run.size()), run.data())) {
      return fail(kPartitionWriteError);
    }
    return true;
  }
};

}  // namespace

Outcome ext2_write_content(Ext2Fs& fs, const SourceTree& tree) {
  // Allocation needs both bitmaps in memory, and entry 0 must exist because it is the root folder.
  if (!fs.block_map || !fs.inode_map || tree.entries.empty()) return ext2_failure(fs, kPartitionWriteError);
  TreeWriter writer{fs, tree, {}, {}, {}, 0, 0, BlockStream(fs, kStreamBytes), SourceOpener(tree), {}};
  writer.parents.assign(tree.entries.size(), 0);
  writer.stream.set_total(ext2_content_needs(fs, tree).blocks * static_cast<std::uint32_t>(fs.block_size));
  // The order matters: folder records need the inode numbers and lost+found's inode, and the flush
  // sends out the buffered blocks before the inodes that point to them are written.
  const bool written = writer.take_inodes() && writer.release_root_block() && writer.write_folder(0) &&
                       writer.write_below(0) && (writer.stream.flush() || writer.fail(kPartitionWriteError)) &&
                       writer.write_inodes();
  return written ? Outcome() : writer.failure;
}

}  // namespace kelvorn
