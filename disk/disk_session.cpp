// SPDX-License-Identifier: GPL-3.0-or-later
#include "disk/disk_session.h"

namespace kelvorn {

DiskSession::DiskSession(std::unique_ptr<DiskDevice> device, int drive_number, const Seams& seams)
    : drive_number_(drive_number), seams_(seams) {
  disk_.handle = std::move(device);
}

std::unique_ptr<DiskSession> DiskSession::open(std::unique_ptr<DiskDevice> device, int drive_number,
                                               Failure* failure, const BusyWait& wait,
                                               const std::function<void()>& on_waiting, const Seams& seams) {
  if (!device) {
    *failure = Failure(kCantOpenDevice);
    return nullptr;
  }
  std::string why;
  const auto lock = [&] {
    const Outcome refused = device->lock_exclusive();
    if (!refused) return Attempt::Done;
    why = refused->reason;
    return held_elsewhere(why) ? Attempt::Busy : Attempt::Failed;
  };
  if (retry_while_busy(lock, wait, on_waiting) != Attempt::Done) {
    *failure = Failure(kCantOpenDevice, why);
    return nullptr;
  }
  return std::unique_ptr<DiskSession>(new DiskSession(std::move(device), drive_number, seams));
}

PartitionView DiskSession::view_of(const PartitionWindow& window) {
  std::uint32_t sector_size = disk_.geometry.Geometry.BytesPerSector;
  if (sector_size == 0) {
    if (const Result<DeviceInfo> info = disk_.handle->info()) sector_size = info->sector_size;
  }
  return PartitionView(*disk_.handle, window.offset, window.length, sector_size, seams_);
}

std::unique_ptr<DiskDevice> open_for_formatting(const DiskSource& disks, int drive_number, Failure* refusal) {
  return disks.open_path(physical_drive_path(drive_number), true, refusal);
}

}  // namespace kelvorn
