// SPDX-License-Identifier: GPL-3.0-or-later
// The disk namespace: which disk a drive number (the N of "\\.\PhysicalDrive%d")
// names, and opening it.
//
// System mode (the default): the whole-disk block devices of this machine.
// Image mode: when KELVORN_IMAGE_DIR names a folder, its disk image files are
// the disks instead, so the real program runs on image disks.
// A provider installed by a test or by the command line's --image option takes
// precedence over both.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/disk_device.h"

namespace kelvorn {

constexpr const char* kImageDirVariable = "KELVORN_IMAGE_DIR";

// Drive numbers run from 0 to 19.
constexpr int kMaxDriveNumber = 19;

// A drive number as it is written in a disk path or an image name: decimal,
// without leading zeros, 0 to 19. False for anything else.
bool parse_drive_number(const std::string& digits, int* number);

// Opens drive N for reading (listing) or for reading and writing (formatting).
// Null when the drive number names no disk or the disk cannot be opened.
// *why, when given, receives the path and the system's reason where the disk
// is known but cannot be opened (through an installed provider: its refusal).
std::unique_ptr<DiskDevice> open_drive(int drive_number, bool for_writing, std::string* why = nullptr);

// Opens "\\.\PhysicalDrive%d"; any other path names no disk.
std::unique_ptr<DiskDevice> open_drive_path(const std::string& path, bool for_writing, std::string* why = nullptr);

using DriveProvider = std::function<std::unique_ptr<DiskDevice>(int drive_number, bool for_writing)>;

// Installs a provider over the namespace; an empty function removes every
// provider and so restores system or image mode.
void set_drive_provider(DriveProvider provider);

// Installs a provider and returns a token for it. The newest installed provider
// is in force; removing one by its token brings back the one installed before
// it (system or image mode only when none is left).
// `why_refused`, when given, tells why the provider's last open failed (a
// service's refusal: "/dev/sdb: not authorized"); opens through the provider
// pass it on as their reason.
std::uint64_t install_drive_provider(DriveProvider provider, std::function<std::string()> why_refused = {});
void remove_drive_provider(std::uint64_t token);

// Why the provider in force last refused to open a disk; empty when it gives no reasons.
std::string drive_provider_refusal();

// A provider under which `drive_number` names the block device `kernel_name`
// ("sdb") and no other number names anything. A run that opens its disk by
// number again and again uses it so that a disk plugged in or pulled meanwhile
// cannot make the number name another disk. Where a provider is installed
// (disks through a service), the disk is opened through it, and only while the
// number still names that disk.
DriveProvider pinned_drive_provider(int drive_number, const std::string& kernel_name);

// Whether a provider is installed over the namespace (a test's, the udisks2
// service's): then disks are opened through it.
bool drive_provider_installed();

// Installs a provider for its lifetime. Only the provider it installed is
// removed, so scoped providers may nest or replace one another without a test
// ever falling back to the machine's disks.
class ScopedDriveProvider {
 public:
  explicit ScopedDriveProvider(DriveProvider provider, std::function<std::string()> why_refused = {})
      : token_(install_drive_provider(std::move(provider), std::move(why_refused))) {}
  ~ScopedDriveProvider() { remove_drive_provider(token_); }
  ScopedDriveProvider(const ScopedDriveProvider&) = delete;
  ScopedDriveProvider& operator=(const ScopedDriveProvider&) = delete;

 private:
  std::uint64_t token_;
};

}  // namespace kelvorn
