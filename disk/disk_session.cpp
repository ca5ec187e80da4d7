// SPDX-License-Identifier: GPL-3.0-or-later
#include "disk/disk_session.h"

namespace kelvorn {

// Takes ownership of a device that DiskSession::open has already locked; a session comes into
// being only after that lock succeeds. The geometry starts out zeroed and is filled through
// disk(), so view_of has to cope with both states.
DiskSession::DiskSession(std::unique_ptr<DiskDevice> device, int drive_number, const Seams& seams)
    : drive_number_(drive_number), seams_(seams) {
  disk_.handle = std::move(device);
}

Result<std::unique_ptr<DiskSession>> DiskSession::open(OpenedDisk opened, int drive_number, const BusyWait& wait,
                                                       const std::function<void()>& on_waiting, const Seams& seams) {
  KELVORN_TRY(opened);
  if (!*opened) return Failure(kCantOpenDevice);
  std::unique_ptr<DiskDevice> device = std::move(*opened);
  std::string why;
  const auto lock = [&] {
    const Outcome refused = device->lock_exclusive();
    if (!refused) return Attempt::Done;
    why = refused->reason;
    return held_elsewhere(why) ? Attempt::Busy : Attempt::Failed;
  };
  if (retry_while_busy(lock, wait, on_waiting) != Attempt::Done) return Failure(kCantOpenDevice, why);
  return std::unique_ptr<DiskSession>(new DiskSession(std::move(device), drive_number, seams));
}

PartitionView DiskSession::view_of(const PartitionWindow& window) {
  std::uint32_t sector_size = disk_.geometry.Geometry.BytesPerSector;
  if (sector_size == 0) {
    if (const Result<DeviceInfo> info = disk_.handle->info()) sector_size = info->sector_size;
  }
  return PartitionView(*disk_.handle, window.offset, window.length, sector_size, seams_);
}

OpenedDisk open_for_formatting(const DiskSource& disks, int drive_number) {
  return disks.open_path(physical_drive_path(drive_number), true);
}

}  // namespace kelvorn
