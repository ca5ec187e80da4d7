/*
 * Brings the partitions Linux shows for a disk into line with the MBR table written on it. The
 * table is read from the disk and turned into a list in 512-byte units, the same form in which
 * sysfs reports the kernel's view, so the two lists can be compared directly. Reloading asks for a
 * rescan and then mends differences one partition at a time through BLKPG; waiting only polls
 * until the lists agree. A disk without a readable MBR table, or with a protective GPT entry,
 * counts as done in both.
 */
#include "platform/kernel_partitions.h"

#include <linux/blkpg.h>
#include <linux/fs.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>

#include "platform/disk_enumeration.h"

namespace kelvorn {

namespace {

constexpr std::size_t kMaxKernelLinks = 60;
constexpr std::uint8_t kMbrTypeProtectiveGpt = 0xEE;

// The table on disk, when it is an MBR table this layer manages.
bool read_table(DiskDevice& disk, std::vector<KernelPartition>* partitions) {
  DeviceInfo info;
  MbrChain chain;
  // The sector size is tested before it is used as a divisor, so a size of 0 never reaches the
  // division.
  if (!disk.info(&info) || info.sector_size < 512 ||
      !read_mbr_chain(disk, info.sector_size, info.size_bytes / info.sector_size, kMaxKernelLinks, &chain) ||
      !chain.has_table) {
    return false;
  }
  for (const MbrPartitionEntry& entry : chain.primary) {
    if (entry.partition_type == kMbrTypeProtectiveGpt) return false;
  }
  *partitions = partitions_of_table(chain, info.sector_size);
  return true;
}

bool blkpg(int fd, int op, const KernelPartition& partition) {
  blkpg_partition part{};
  part.pno = partition.number;
  // BLKPG takes bytes, while KernelPartition counts 512-byte units.
  part.start = static_cast<long long>(partition.start * 512);
  part.length = static_cast<long long>(partition.size * 512);
  blkpg_ioctl_arg arg{};
  arg.op = op;
  arg.datalen = sizeof part;
  arg.data = &part;
  return ioctl(fd, BLKPG, &arg) == 0;
}

bool contains(const std::vector<KernelPartition>& list, const KernelPartition& p) {
  return std::find(list.begin(), list.end(), p) != list.end();
}

}  // namespace

std::vector<KernelPartition> partitions_of_table(const MbrChain& chain, std::uint32_t sector_size) {
  std::uint64_t units = sector_size / 512;
  std::vector<KernelPartition> out;
  for (int i = 0; i < 4; ++i) {
    const MbrPartitionEntry& entry = chain.primary[i];
    if (entry.sector_count == 0) continue;
    std::uint64_t size = std::uint64_t{entry.sector_count} * units;
    // Linux shows an extended partition as a stub, not at its full size, and the list must match
    // that: 2 units with 512-byte sectors, 8 with 4096-byte ones, or less if the entry itself is
    // smaller.
    if (is_extended_type(entry.partition_type)) size = std::min<std::uint64_t>(size, std::max<std::uint64_t>(units, 2));
    out.push_back({i + 1, std::uint64_t{entry.start_lba} * units, size});
  }
  // Logical partitions start at 5 even when primary slots are empty, and a skipped link uses up no
  // number.
  int number = 5;
  for (const MbrChainLink& link : chain.links) {
    if (link.logical.sector_count == 0 || is_extended_type(link.logical.partition_type)) continue;
    // A logical start counts from its own EBR: an EBR at sector 2048 with start 63 gives sector
    // 2111, which is unit 16888 with 4096-byte sectors.
    out.push_back({number++, (link.ebr_sector + link.logical.start_lba) * units,
                   std::uint64_t{link.logical.sector_count} * units});
  }
  return out;
}

std::vector<KernelPartition> partitions_in_sysfs(const std::string& name) {
  std::vector<KernelPartition> out;
  std::error_code error;
  std::string dir = "/sys/block/" + name;
  for (const auto& entry : std::filesystem::directory_iterator(dir, error)) {
    std::string path = entry.path().string();
    std::string number = read_sysfs(path + "/partition");
    // Only partition directories hold a "partition" file; others, such as "queue", are passed
    // over.
    if (number.empty()) continue;
    KernelPartition p;
    p.number = std::atoi(number.c_str());
    p.start = std::strtoull(read_sysfs(path + "/start").c_str(), nullptr, 10);
    p.size = std::strtoull(read_sysfs(path + "/size").c_str(), nullptr, 10);
    out.push_back(p);
  }
  // Directory order is unspecified, and callers compare this list with the table's, which ascends
  // by number.
  std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.number < b.number; });
  return out;
}

bool reload_kernel_partitions(DiskDevice& disk, int fd, const std::string& name) {
  ioctl(fd, BLKRRPART);  // fails on disks without partition scanning; the comparison below decides
  std::vector<KernelPartition> table;
  if (!read_table(disk, &table)) return true;  // not a table of ours: the kernel's own scan stands
  std::vector<KernelPartition> shown = partitions_in_sysfs(name);
  if (shown == table) return true;
  // Stale entries go before new ones are added, because the kernel refuses a number in use or a
  // range that overlaps. A moved partition is therefore deleted here and added again below.
  for (const KernelPartition& p : shown) {
    if (!contains(table, p) && !blkpg(fd, BLKPG_DEL_PARTITION, p)) return false;
  }
  for (const KernelPartition& p : table) {
    if (!contains(shown, p) && !blkpg(fd, BLKPG_ADD_PARTITION, p)) return false;
  }
  // sysfs is read again, so true means the kernel shows the table, not just that the calls
  // succeeded.
  return partitions_in_sysfs(name) == table;
}

bool wait_for_kernel_partitions(DiskDevice& disk, const std::string& name, int timeout_ms) {
  std::vector<KernelPartition> table;
  if (!read_table(disk, &table)) return true;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  // The lists are compared before the clock is checked, so a timeout of 0 still gets one
  // comparison.
  while (partitions_in_sysfs(name) != table) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

}  // namespace kelvorn
