// SPDX-License-Identifier: GPL-3.0-or-later
// The partition sizes of a run as the command line settles them without
// asking: the sizes given by --cylinders or --sizes (or the equal split), the
// last partition taking the rest when it was left out, and the checks of the
// sizes dialog's OK button.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "job/job_host.h"
#include "disk/size_rules.h"

namespace kelvorn::cli {

// The sizes of size mode from the command line: nothing, cylinders, or bytes.
struct SizeChoice {
  enum class Unit { None, Cylinders, Bytes };
  Unit unit = Unit::None;
  std::vector<std::uint64_t> values;  // one per partition, or one less (the last takes the rest)
};

// The first `given` of `sizes` are set (one per partition, or one less): the
// last partition takes the rest when it was left out, then the OK checks run
// against the total of the request's equal split. The message that refuses
// the sizes, or None.
SizeMessage complete_sizes(const SizesRequest& request, int given, std::int64_t sizes[kMaxPartitions]);

// The sizes of `choice` in cylinders of the request's disk (bytes rounded down
// to whole cylinders), or the request's equal split when none were given,
// completed and checked as above.
SizeMessage settle_given_sizes(const SizeChoice& choice, const SizesRequest& request,
                               std::int64_t sizes[kMaxPartitions]);

// The line under "Selected Disk is not a removable medium" on the command line.
constexpr const char* kFixedDiskHint = "the disk is not removable: --all formats it anyway";

// The sizes `choice` gives in bytes into request.bytes (0 where none was given).
void take_given_bytes(const SizeChoice& choice, SizesRequest& request);

// "Partition 2 FAT32 (DATA)": a row's name in the texts.
std::string row_name(const SizesRequest& request, int row);

// The message that refused the settled `sizes` (in cylinders, or in whole MB
// of a request seen in MB), and on its next line what was wrong: the sizes'
// total against the disk's, or the partition that is too small.
std::string size_message_with_detail(SizeMessage message, const SizesRequest& request,
                                     const std::int64_t sizes[kMaxPartitions], bool mebibytes = false);

}  // namespace kelvorn::cli
