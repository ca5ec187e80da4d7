// SPDX-License-Identifier: GPL-3.0-or-later
// A disk list provider for tests: disks with identities made up by the test,
// added and removed at will, and a slowed memory disk to watch a run on.
#pragma once

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "app/disk_list_provider.h"
#include "base/disk_device.h"

namespace kelvorn::test {

class FakeDiskList : public DiskListProvider {
 public:
  std::vector<DiskListEntry> entries;

  std::vector<DiskListEntry> disks() override { return entries; }

  // A disk at `drive` with this identity (device "/dev/<device>"), text made as the system's are.
  static DiskListEntry disk(int drive, std::uint64_t size, bool removable, const std::string& vendor,
                            const std::string& model, const std::string& device) {
    DiskListEntry entry;
    entry.drive_number = drive;
    entry.disk_size = size;
    entry.removable = removable;
    entry.identity = {vendor, model, "", "/dev/" + device};
    entry.text = disk_entry_text(drive, size, entry.identity, removable);
    return entry;
  }
  // Adds (in drive-number order) or removes a disk, and tells the window.
  void add(const DiskListEntry& entry) {
    auto at = entries.begin();
    while (at != entries.end() && at->drive_number < entry.drive_number) ++at;
    entries.insert(at, entry);
    emit changed();
  }
  void remove(const std::string& device) {
    std::erase_if(entries, [&](const DiskListEntry& e) { return e.identity.device == "/dev/" + device; });
    emit changed();
  }
};

// Forwards to another disk, taking `delay` for every write and zeroing request.
class SlowDevice : public DiskDevice {
 public:
  SlowDevice(DiskDevice& inner, std::chrono::milliseconds delay) : inner_(inner), delay_(delay) {}
  Result<DeviceInfo> info() override { return inner_.info(); }
  Outcome seek(std::uint64_t position) override { return inner_.seek(position); }
  Result<Moved> read(void* buffer, std::size_t length) override { return inner_.read(buffer, length); }
  Result<Moved> write(const void* buffer, std::size_t length) override {
    std::this_thread::sleep_for(delay_);
    return inner_.write(buffer, length);
  }
  bool zero_range(std::uint64_t position, std::uint64_t length) override {
    std::this_thread::sleep_for(delay_);
    return inner_.zero_range(position, length);
  }
  Outcome flush() override { return inner_.flush(); }
  Outcome refresh() override { return inner_.refresh(); }
  void settle() override { inner_.settle(); }

 private:
  DiskDevice& inner_;
  std::chrono::milliseconds delay_;
};

}  // namespace kelvorn::test
