// SPDX-License-Identifier: GPL-3.0-or-later
// Random (version 4) UUIDs and disk signatures, from a source a run is given,
// so that tests can fix them and images can be reproducible.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace kelvorn {

// Fills out[16] with a UUID.
using UuidFill = std::function<void(std::uint8_t out[16])>;

class UuidSource {
 public:
  // The system's generator (libuuid, UuidCreate).
  UuidSource() = default;
  // Derives every value from the moment of SOURCE_DATE_EPOCH, so that two runs
  // of the same plan give the same UUIDs and signatures.
  static UuidSource reproducible_at(std::int64_t seconds);
  // Every value from `fill` (tests). Copies of the source share the one function.
  static UuidSource from(UuidFill fill);

  // A new random UUID.
  void generate_v4(std::uint8_t out[16]) const;

  // The UUID of the file system that starts at byte `partition_offset`: derived
  // from the moment and the offset when reproducible, so that two partitions of
  // a run differ; otherwise as generate_v4.
  void for_partition(std::uint64_t partition_offset, std::uint8_t out[16]) const;

  // The MBR disk signature of the disk `identity` names (see
  // DiskDevice::identity): never 0; derived from the moment and the identity
  // when reproducible, so that the disks of one run still differ.
  std::uint32_t disk_signature(const std::string& identity) const;

  // A GUID of the partition table of the disk `identity` names: `index` 0 for
  // the disk's own, k + 1 for its partition k. Derived from the moment, the
  // identity and the index when reproducible, so that the disks of one run and
  // the partitions of one disk differ; otherwise as generate_v4.
  void for_table(const std::string& identity, std::uint32_t index, std::uint8_t out[16]) const;
  // The id of a capacity check's markers on the disk `identity` names:
  // derived from the moment and the identity when reproducible, so that the
  // markers a run leaves are the same run to run; otherwise random.
  std::uint64_t probe_run_id(const std::string& identity) const;

 private:
  // Derived from the moment, `tag` and `salt` when reproducible; otherwise as generate_v4.
  void derived_or_new(std::uint64_t tag, std::uint64_t salt, std::uint8_t out[16]) const;

  std::shared_ptr<const UuidFill> fill_;
  std::optional<std::int64_t> moment_;
};

// The system's generator alone: libuuid on Linux, UuidCreate on Windows.
void system_uuid_v4(std::uint8_t out[16]);

}  // namespace kelvorn
