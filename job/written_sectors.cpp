// SPDX-License-Identifier: GPL-3.0-or-later
#include "job/written_sectors.h"

#include <algorithm>

#include "disk/disk.h"
#include "disk/partition_table.h"
#include "job/cache_push_out.h"
#include "base/forwarding_device.h"

namespace kelvorn {

// Keeps, for a set of watched disk ranges, the bytes the run last wrote there, and later compares
// them with what the medium returns. Ranges are added first, since a write made before its range
// is watched leaves no record. The wrapper device at the end of the file then reports writes and
// zeroed ranges, and the overlapping part is copied into every range it touches. After the run,
// verify_written closes the record, pushes the cache out and reads the ranges back.
void WrittenSectors::watch(std::uint64_t offset, std::uint64_t length) {
  if (length == 0) return;
  ranges_.push_back({offset, std::vector<std::uint8_t>(length), std::vector<bool>(length, false)});
}

void WrittenSectors::watch_layout(const PartitionLayout& layout, std::uint32_t sector_size) {
  const TableDriver& driver = table_driver(layout.kind);
  for (std::uint32_t k = 0; k < driver.head_sectors(); ++k) watch(std::uint64_t{k} * sector_size, sector_size);
  // A partition's first sectors are watched; of a container (an extended
  // partition, a link) only the table sector in front.
  std::vector<std::uint64_t> partitions;
  for (const TablePartition& partition : driver.partitions(layout)) partitions.push_back(partition.offset);
  // The count comes from the layout, so it is capped at the size of the entries array before it is
  // used as an index.
  const std::uint32_t count = std::min<std::uint32_t>(layout.entry_count, kLayoutEntries);
  for (std::uint32_t k = 0; k < count; ++k) {
    const LayoutEntry& entry = layout.entries[k];
    if (entry.length == 0 || entry.offset == 0) continue;
    const bool partition = std::find(partitions.begin(), partitions.end(), entry.offset) != partitions.end();
    // With 512-byte sectors two sectors are 1024 bytes, so 2048 is taken; with 4096-byte sectors
    // it is 8192. The entry's own length caps either.
    const std::uint64_t wanted = partition ? std::max<std::uint64_t>(2ull * sector_size, 2048) : sector_size;
    watch(entry.offset, std::min<std::uint64_t>(wanted, entry.length));
  }
}

// Null data stands for zeros. A later write to the same byte replaces the earlier one, so the
// record holds what the disk should hold at the end.
void WrittenSectors::note(std::uint64_t position, const std::uint8_t* data, std::uint64_t length) {
  if (sealed_) return;
  for (Range& range : ranges_) {
    // The overlap of write and range: for a range at 2048 of 1024 bytes and a write at 2560 of
    // 4096, it runs from 2560 to 3072 and fills the range's bytes 512 to 1023 from the first 512
    // of the data. Without an overlap, begin is not below end and the loop does nothing.
    const std::uint64_t begin = std::max(position, range.offset);
    const std::uint64_t end = std::min(position + length, range.offset + range.bytes.size());
    for (std::uint64_t at = begin; at < end; ++at) {
      range.bytes[at - range.offset] = data ? data[at - position] : 0;
      range.written[at - range.offset] = true;
    }
  }
}

bool WrittenSectors::watches(std::uint64_t position, std::uint64_t length) const {
  return std::any_of(ranges_.begin(), ranges_.end(), [&](const Range& range) {
    // Both ends are exclusive: a write of [0, 2048) does not reach a range that starts at 2048.
    return position < range.offset + range.bytes.size() && range.offset < position + length;
  });
}

void WrittenSectors::note_write(std::uint64_t position, const void* data, std::size_t length) {
  note(position, static_cast<const std::uint8_t*>(data), length);
}

void WrittenSectors::note_zeros(std::uint64_t position, std::uint64_t length) { note(position, nullptr, length); }

std::string WrittenSectors::compare_with(DiskDevice& device, std::uint32_t sector_size) const {
  std::vector<std::uint8_t> medium;
  for (const Range& range : ranges_) {
    // A range no write reached has nothing to compare with, so it is not read either.
    if (std::find(range.written.begin(), range.written.end(), true) == range.written.end()) continue;
    medium.assign(range.bytes.size(), 0);
    if (Outcome failed = device.read_uncached(range.offset, medium.data(), medium.size())) {
      return failed->reason.empty() ? "read at byte " + std::to_string(range.offset) + " failed" : failed->reason;
    }
    for (std::size_t k = 0; k < medium.size(); ++k) {
      // Bytes the run never wrote may hold anything, so they are passed over. The first difference
      // ends the comparison: byte 600 of a range at 1048576 is reported as sector 2049 with
      // 512-byte sectors.
      if (range.written[k] && medium[k] != range.bytes[k]) {
        return "sector " + std::to_string((range.offset + k) / sector_size) + " reads back other than written";
      }
    }
  }
  return {};
}

// Watched ranges are skipped whole, whether or not they were written.
PushOutSkips WrittenSectors::push_out_skips() const {
  PushOutSkips skips = owed_zeros_.settled();
  for (const Range& range : ranges_) add_range(skips, range.offset, range.offset + range.bytes.size());
  return skips;
}

std::string verify_written(DiskDevice& device, int drive_number, std::uint32_t sector_size, std::uint64_t disk_size,
                           WrittenSectors& sectors) {
  // This comes before the writes below, which would otherwise change the record if the device is
  // the noting wrapper.
  sectors.seal();
  std::string differs;
  // An image file has no controller of its own, and stays sparse.
  if (!device.kernel_name().empty()) {
    DeferredZeros& owed = sectors.owed_zeros();
    if (Outcome failed = owed.settle(device)) {
      differs = "the write of the zeros the file systems still needed failed";
    } else {
      std::uint64_t settled = 0;
      for (const auto& [start, end] : owed.settled()) settled += end - start;
      // The settled zeros count towards the push-out and only the rest is rewritten. The min keeps
      // the unsigned subtraction at 0 when they exceed kVerifyPushOut.
      if (!ok(push_out_device_cache(device, kVerifyPushOut - std::min(settled, kVerifyPushOut), disk_size, {}, {},
                                    sectors.push_out_skips()))) {
        differs = "the rewrite of the disk's first bytes failed";
      }
    }
  }
  // After a failed push-out the ranges are not read, and that failure is the one reported.
  if (differs.empty()) differs = sectors.compare_with(device, sector_size);
  if (differs.empty()) return {};
  return "can't verify Disk " + std::to_string(drive_number) + "\n" + differs;
}

namespace {

class NotingDevice : public PositionedDevice {
 public:
  NotingDevice(std::unique_ptr<DiskDevice> inner, WrittenSectors& sectors)
      : PositionedDevice(std::move(inner)), sectors_(sectors) {}

  // A copy that reaches a watched range is read and written here, so that its bytes are noted.
  Outcome write_from(SourceFile& source, std::uint64_t source_offset, std::uint64_t data, std::uint64_t length,
                     std::uint64_t position) override {
    if (sectors_.watches(position, length)) {
      return DiskDevice::write_from(source, source_offset, data, length, position);
    }
    // Nothing watched is touched, so the inner device may copy in its own way with nothing to
    // note.
    return inner().write_from(source, source_offset, data, length, position);
  }
  bool zero_range(std::uint64_t position, std::uint64_t length) override {
    const bool ok = inner().zero_range(position, length);
    // Zeros are noted only once the inner device has accepted the request; a refusal leaves the
    // record as it was.
    if (ok) sectors_.note_zeros(position, length);
    return ok;
  }

 private:
  void written_at(std::uint64_t position, const void* buffer, std::size_t bytes) override {
    sectors_.note_write(position, buffer, bytes);
  }

  WrittenSectors& sectors_;
};

}  // namespace

std::unique_ptr<DiskDevice> noting_writes(std::unique_ptr<DiskDevice> device, WrittenSectors& sectors) {
  // A null device stays null instead of being wrapped, so the caller can still test for it.
  if (!device) return nullptr;
  return std::make_unique<NotingDevice>(std::move(device), sectors);
}

}  // namespace kelvorn
