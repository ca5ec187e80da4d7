// SPDX-License-Identifier: GPL-3.0-or-later
// The undo file of a capacity check: before the check writes its markers, the
// probe blocks' original contents go to a small file beside the user's state,
// put on the medium; once they are back on the disk, the file goes. A check
// stopped in between (killed, the stick pulled) leaves the file, and the next
// check or format run of that disk puts the contents back first.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/disk_device.h"

namespace kelvorn {

// The original contents of one round of probe blocks.
struct ProbeOriginals {
  std::uint64_t run_id = 0;
  std::uint32_t block = 0;
  std::vector<std::uint64_t> offsets;             // ascending
  std::vector<std::vector<std::uint8_t>> blocks;  // one per offset, `block` bytes each
};

// The undo file of the disk `device` names in `folder` (the disk's identity
// and size make its name); empty when `folder` is empty (nothing is kept).
std::string probe_undo_path(const std::string& folder, const DiskDevice& device, std::uint64_t size);

// Writes `originals` to `path` and puts the file on the medium; the folder is
// made (owner only) when missing. Empty on success, else the system's reason.
// An empty path keeps nothing and succeeds.
std::string keep_probe_originals(const std::string& path, const ProbeOriginals& originals);

// Removes the undo file (its blocks are back on the disk).
void drop_probe_originals(const std::string& path);

// What put_back_left_probes did.
struct LeftProbes {
  int put_back = 0;     // blocks written back
  std::string failure;  // why they could not be, the undo file kept
};

// When `path` holds the originals of a check that was stopped and the disk
// still holds a marker of that check (so it is that disk, and its probe blocks
// were not all put back), writes every original back, the highest block
// first, and flushes; then removes the file. A file whose check left no
// marker on the disk (it stopped before its first marker or after putting
// everything back) is removed as it is.
LeftProbes put_back_left_probes(DiskDevice& device, const std::string& path);

}  // namespace kelvorn
