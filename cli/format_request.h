// The arguments of one format run, checked: which disk, the image to make or
// use, and the plan and sizes for this run.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "cli/arguments.h"
#include "cli/cli_host.h"
#include "job/plan.h"

namespace kelvorn::cli {

struct FormatRequest {
  std::optional<int> drive;
  std::string device;  // kernel name of a --device
  std::optional<std::string> image;
  std::optional<std::uint64_t> size;
  std::uint32_t sector_size = 512;
  PartitionPlan plan;
  SizeChoice sizes;
};

// Checks the arguments and fills the request; an error text otherwise.
bool read_request(const ParsedArguments& parsed, FormatRequest* request, std::string* error);

}  // namespace kelvorn::cli
