// SPDX-License-Identifier: GPL-3.0-or-later
// The capacity check: does the disk hold what it reports? Markers go to probe
// blocks spread over the reported capacity and are read back from the medium;
// where they do not hold, the real capacity is narrowed down. The probe
// blocks' contents are put back afterwards, so the disk is left as found.
#pragma once

#include <cstdint>
#include <string>

#include "base/disk_device.h"

namespace kelvorn {

struct CapacityReport {
  bool checked = false;        // false: a request failed (see failure), no verdict
  std::uint64_t reported = 0;  // bytes the disk reports
  std::uint64_t real = 0;      // bytes that hold their data (reported when genuine)
  int probes = 0;              // blocks written and read, bisection included
  std::string failure;         // what failed, with the device's reason
  bool genuine() const { return checked && real == reported; }
};

// Checks `device`; `run_id` makes this run's markers unlike any earlier run's.
CapacityReport check_capacity(DiskDevice& device, std::uint64_t run_id);

// A run id of its own for each check, so that markers of two checks are never
// taken for each other.
std::uint64_t fresh_probe_run_id();

// "X GB" as the refusal names a size: decimal gigabytes with two decimals.
std::string capacity_gb(std::uint64_t bytes);

}  // namespace kelvorn
