// SPDX-License-Identifier: GPL-3.0-or-later
// Random (version 4) UUIDs, behind a seam so that tests can fix them.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace kelvorn {

// Fills out[16] with a new random UUID: the system's generator (libuuid), or the
// source a test installed.
void uuid_generate_v4(std::uint8_t out[16]);

// The UUID of the file system that starts at byte `partition_offset`: a new
// random one as above, except under SOURCE_DATE_EPOCH (see platform/clock.h),
// where it is derived from that moment and the offset, so that two runs of
// the same plan give the same UUIDs and two partitions of a run differ.
void uuid_generate_for(std::uint64_t partition_offset, std::uint8_t out[16]);

// The MBR disk signature of the disk `identity` names (see
// DiskDevice::identity): never 0; taken from the test source or the system's
// generator, except under SOURCE_DATE_EPOCH, where it is derived from that
// moment and the identity, so that images stay reproducible and the disks of
// one run still differ.
std::uint32_t disk_signature_for(const std::string& identity);

// The system's generator alone: libuuid on Linux, UuidCreate on Windows.
void system_uuid_v4(std::uint8_t out[16]);

// Replaces the generator; an empty function restores the system's.
void set_uuid_source(std::function<void(std::uint8_t out[16])> source);

class ScopedUuid {
 public:
  explicit ScopedUuid(std::function<void(std::uint8_t out[16])> source) { set_uuid_source(std::move(source)); }
  ~ScopedUuid() { set_uuid_source(nullptr); }
  ScopedUuid(const ScopedUuid&) = delete;
  ScopedUuid& operator=(const ScopedUuid&) = delete;
};

}  // namespace kelvorn
