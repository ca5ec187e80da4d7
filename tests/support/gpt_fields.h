// SPDX-License-Identifier: GPL-3.0-or-later
// A GPT on a disk read field by field: the protective MBR, both headers and
// both entry arrays, every value checked with the test's expectations (the
// CRCs recomputed with zlib, the LBAs, the usable range, the type GUIDs, the
// names, each partition on 1 MiB boundaries inside the usable range).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "table/gpt.h"
#include "table/gpt_layout.h"

namespace kelvorn::test {

// Reads `length` bytes at byte `position` of the disk.
using ReadAt = std::function<void(std::uint64_t position, void* buffer, std::size_t length)>;

struct ExpectedGptPartition {
  Guid type;
  std::u16string name;
};

// What the reading saw, for the checks a test adds.
struct SeenGpt {
  Guid disk_guid;
  std::vector<GptSpan> spans;
  std::vector<Guid> unique;
};

// Checks every field (ADD_FAILURE on each that is wrong): the partitions are
// entries 0 to expected.size() - 1 in order, one after another, and every
// other entry is unused.
SeenGpt expect_gpt_fields(const ReadAt& read, std::uint32_t sector_size, std::uint64_t disk_sectors,
                          const std::vector<ExpectedGptPartition>& expected);

// The reader of an image file.
ReadAt file_reader(const std::string& path);

}  // namespace kelvorn::test
