// SPDX-License-Identifier: GPL-3.0-or-later
// Reading a disk image as the checkers do: the partitions sfdisk finds in its
// table, a partition copied out into a sparse file of its own, and every
// partition judged by fsck.fat -n, e2fsck -fn or fsck.exfat -n (and its label by blkid).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kelvorn::test {

struct DumpedPartition {
  int number = 0;
  std::uint64_t start = 0;  // in sectors
  std::uint64_t size = 0;
  int type = 0;           // the MBR type code (a GPT's FAT32 and ext2 types as 0x0B and 0x83)
  std::string type_guid;  // a GPT's type GUID as sfdisk writes it
};

// The partitions `sfdisk --dump` shows, in its order; empty when it fails.
// Sector sizes other than 512 of an image file need a loop device (root); a
// block device is read in its own sector size.
std::vector<DumpedPartition> sfdisk_partitions(const std::string& image, std::uint32_t sector_size,
                                               std::string* dump = nullptr);

// Copies bytes [offset, offset + length) of the file at `source` into a new
// sparse file of `length` bytes at `target`, reading only the data the source
// holds (holes stay holes). False when a file request failed.
bool extract_sparse_range(const std::string& source, std::uint64_t offset, std::uint64_t length,
                          const std::string& target);

struct CheckedPartition {
  DumpedPartition table;
  int checker_exit = -1;
  std::string checker_output;
  std::string label;  // as blkid reads it
};

// Checks every partition that is not an extended one.
std::vector<CheckedPartition> check_partitions(const std::string& image, std::uint32_t sector_size);

}  // namespace kelvorn::test
