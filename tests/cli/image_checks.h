// Judging a formatted disk image with the standard tools: the table as sfdisk
// reads it, and every partition by fsck.fat -n or e2fsck -fn (and its label by
// blkid), each partition copied out of the image into a sparse file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "tests/support/image_partitions.h"

namespace kelvorn::test {

struct CheckedPartition {
  DumpedPartition table;
  int checker_exit = -1;
  std::string checker_output;
  std::string label;  // as blkid reads it
};

// Checks every partition that is not an extended one.
std::vector<CheckedPartition> check_partitions(const std::string& image, std::uint32_t sector_size);

// One in-process run of kelvorn-cli.
struct CliRun {
  int status = -1;
  std::string out, err;
};
CliRun run_cli(const std::vector<std::string>& args, const std::string& input = "", bool interactive = false,
               bool progress_bar = false);

}  // namespace kelvorn::test
