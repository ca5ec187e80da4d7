// SPDX-License-Identifier: GPL-3.0-or-later
// The capacity check: does the disk hold what it reports? Markers go to probe
// blocks spread over the reported capacity and are read back from the medium,
// past any controller cache (see cache_push_out.h); where they do not hold,
// the real capacity is narrowed down. The probe blocks' contents are put back
// afterwards, so the disk is left as found; until they are, they are kept in
// an undo file (see probe_undo.h), so that a stopped check is put right by
// the next one. A format run's check leaves them out where the disk is
// genuine, as it is rewritten next.
//
// Writes that wrap onto the start are found at any period where a probe
// block's marker lands in the disk's first kCheckPushOut bytes (the push-out
// reads them): on disks up to 8 GiB always, on larger ones at a power of two.
// What the check cannot see: a cache larger than kCheckPushOut that answers
// for writes the disk dropped, and on a large disk writes that wrap at a
// period that is not a power of two. A format run's read-back, past a cache
// of the same size, catches what a disk of the second kind does to the new
// file systems' metadata.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "base/disk_device.h"

namespace kelvorn {

struct CapacityReport {
  bool checked = false;        // false: a request failed (see failure), no verdict
  std::uint64_t reported = 0;  // bytes the disk reports
  std::uint64_t real = 0;      // bytes that hold their data (reported when genuine)
  int probes = 0;              // blocks written and read, bisection included
  int left_put_back = 0;       // blocks a stopped earlier check left, put back first
  bool stopped = false;        // the check was asked to stop; every block is back
  std::string failure;         // what failed, with the device's reason
  bool genuine() const { return checked && real == reported; }
};

// How a check keeps its promise to leave the disk as found.
struct CheckSafety {
  // Where the probe blocks' originals are kept until they are back on the
  // disk (the user's state folder); empty: in memory only.
  std::string undo_folder;
  // Asked between requests; once true, the check puts every block back and
  // stops (report.stopped).
  std::function<bool()> stop_requested;
  // False in a format run, whose disk is rewritten right after the check:
  // the markers go in ascending order, and when every one of a round holds
  // (a genuine disk) the originals are not put back; a disk that fails the
  // check gets them back all the same, as the run stops or is fitted then.
  bool put_back = true;
};

// Checks `device`; `run_id` makes this run's markers unlike any earlier run's.
// Blocks that an earlier check of the disk left (stopped midway) are put back
// first.
CapacityReport check_capacity(DiskDevice& device, std::uint64_t run_id, const CheckSafety& safety = {});

// A run id of its own for each check, so that markers of two checks are never
// taken for each other.
std::uint64_t fresh_probe_run_id();

// What a disk reports, as the refusal names it: the list's size and once, in
// brackets, the decimal figure its label shows ("16.00 GB (17.18 GB as sold)").
std::string reported_size_text(std::uint64_t bytes);

}  // namespace kelvorn
