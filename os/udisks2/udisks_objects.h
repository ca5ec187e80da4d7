// SPDX-License-Identifier: GPL-3.0-or-later
// What the udisks2 service shows of the machine's disks, as plain records, and
// the questions the disk provider asks of it: which objects are whole disks,
// what of a disk is mounted or swapping, and which partitions it shows.
//
// The records are filled from the service's object manager (udisks_client.h);
// everything here is pure, so it is tested on hand-made records.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kelvorn {

// One org.freedesktop.UDisks2.Block object with the interfaces the provider reads.
struct UdisksBlock {
  std::string path;                  // object path
  std::string device;                // "/dev/sdb"
  std::uint64_t size = 0;            // bytes
  std::string drive;                 // object path of its Drive; "/" or empty for none
  bool is_partition = false;         // has the Partition interface
  std::string table;                 // for a partition: object path of the disk's block (its PartitionTable)
  bool is_loop = false;              // has the Loop interface
  bool has_filesystem = false;       // has the Filesystem interface
  std::vector<std::string> mount_points;
  bool has_swap = false;             // has the Swapspace interface
  bool swap_active = false;
};

// One org.freedesktop.UDisks2.Drive object.
struct UdisksDrive {
  std::string path;
  std::string vendor, model, serial;
  bool removable = false;        // Removable: the drive itself is (a USB stick)
  bool media_removable = false;  // MediaRemovable: its medium is (a card reader)
};

struct UdisksObjects {
  std::vector<UdisksBlock> blocks;
  std::vector<UdisksDrive> drives;
};

// A disk the provider offers: a drive's whole-disk block.
struct UdisksDisk {
  std::string block_path;
  std::string kernel_name;  // "sdb"
  std::string device;       // "/dev/sdb"
  std::uint64_t size = 0;
  bool removable = false;
  std::string vendor, model, serial;
};

// "/dev/sdb" -> "sdb"; empty for a name outside /dev.
std::string kernel_name_of_device(const std::string& device);

// The whole disks: blocks that belong to a drive, are no partition and hold
// something (size above zero), one per drive; plus, as the test seam, loop
// blocks whose kernel name is in `loop_names` (loop devices have no drive).
// Sorted by kernel name in natural order.
std::vector<UdisksDisk> whole_disks(const UdisksObjects& objects, const std::vector<std::string>& loop_names);

// The blocks of a disk: its own block and every partition whose table it is.
std::vector<const UdisksBlock*> blocks_of_disk(const UdisksObjects& objects, const std::string& disk_path);

// What must go before the table is written: mounted filesystems and active swap of the disk.
struct DiskInUse {
  std::vector<const UdisksBlock*> mounted;
  std::vector<const UdisksBlock*> swapping;
  bool empty() const { return mounted.empty() && swapping.empty(); }
};
DiskInUse disk_in_use(const UdisksObjects& objects, const std::string& disk_path);

// The kernel names of the partitions the service shows for the disk, sorted.
std::vector<std::string> partitions_shown(const UdisksObjects& objects, const std::string& disk_path);

// The test seam's list: loop device names from a comma-separated text ("loop3,loop7").
std::vector<std::string> loop_names_from(const char* text);

}  // namespace kelvorn
