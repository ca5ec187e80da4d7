// SPDX-License-Identifier: GPL-3.0-or-later
// The arguments of one format call, checked: which disks, the image size and
// sector size for images, and the plan and sizes for this run.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cli/arguments.h"
#include "cli/command_line_sizes.h"
#include "job/job_host.h"
#include "disk/plan.h"
#include "base/seams.h"

namespace kelvorn::cli {

// One disk as the command line names it.
struct TargetArgument {
  enum class Kind { Drive, Device, Image };
  Kind kind = Kind::Drive;
  std::string text;  // as given: the drive number, the device path, the image path
  int drive = -1;    // Kind::Drive: the number
};

struct FormatRequest {
  std::vector<TargetArgument> targets;  // all of one kind
  bool all_removable = false;           // --all-removable: every removable disk present besides
  std::optional<std::uint64_t> size;
  std::uint32_t sector_size = 512;
  PartitionPlan plan;
  SizeChoice sizes;
  CapacityCheck capacity = CapacityCheck::Refuse;  // of the block devices
  Seams seams;  // what the runs stamp into the disks (see Terminal::context)

  // Several disks in one call (a batch), rather than the one of the classic forms.
  bool several() const { return all_removable || targets.size() > 1; }
};

// A drive number as the command line gives it; false with *error otherwise.
bool read_drive_argument(const std::string& text, TargetArgument* target, std::string* error);

// Checks the arguments and fills the request; an error text otherwise.
bool read_request(const ParsedArguments& parsed, FormatRequest* request, std::string* error);

}  // namespace kelvorn::cli
