// SPDX-License-Identifier: GPL-3.0-or-later
// The values the command line takes: sizes with unit suffixes, partition lists
// and lists of numbers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "disk/plan.h"

namespace kelvorn::cli {

// A byte count: decimal digits with an optional binary suffix K, M, G or T
// (also KiB, MiB, ...; any case). False for anything else, zero or overflow.
bool parse_size(const std::string& text, std::uint64_t* bytes, std::string* error);

// A whole number from 0 to `max`, decimal digits only.
bool parse_count(const std::string& text, std::int64_t max, std::int64_t* value);

struct PartitionChoice {
  PartitionType type = kTypeFat32;
  std::string label;
};

// "fat32:LABEL,ext2:LABEL,...": 1 to 8 partitions; the type is a file
// system's name (fat32, ext2; any case), the label may be empty or left out ("ext2"). A label of more
// than 12 characters is refused, and so is one its file system cannot take
// (with the message of the label rules).
bool parse_partitions(const std::string& text, std::vector<PartitionChoice>* out, std::string* error);

// "N1,N2,...": each a whole number, or with `sizes` set a size whose plain
// number means MiB (suffixes as in parse_size).
bool parse_number_list(const std::string& text, bool sizes, std::vector<std::uint64_t>* out, std::string* error);

// "1M" (an MBR on 1 MiB boundaries) or "cylinder" (on cylinders, the default);
// false for any other text.
bool parse_alignment(const std::string& text, bool* mebibyte);

}  // namespace kelvorn::cli
