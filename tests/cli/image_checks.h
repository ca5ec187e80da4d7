// SPDX-License-Identifier: GPL-3.0-or-later
// Running kelvorn-cli in-process, and judging the images it formats (see
// tests/support/image_partitions.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "tests/support/image_partitions.h"

namespace kelvorn::test {

// One in-process run of kelvorn-cli, with the seams main() would read from
// this process's environment, over `disks` (none when not given: drive
// numbers and devices then name nothing).
struct CliRun {
  int status = -1;
  std::string out, err;
};
CliRun run_cli(const DiskSource& disks, const std::vector<std::string>& args, const std::string& input = "",
               bool interactive = false, bool progress_bar = false);
CliRun run_cli(const std::vector<std::string>& args, const std::string& input = "", bool interactive = false,
               bool progress_bar = false);

// The bytes of /NAME in the image's first partition (`type` "fat32" or
// "ext2") as mtools or debugfs read them; nullopt when it holds no regular
// file of that name.
std::optional<std::string> image_file(const std::string& image, const std::string& type, const std::string& name);

// sfdisk, fsck.fat, e2fsck, fsck.exfat and blkid are all there to judge an image.
bool have_image_checkers();

}  // namespace kelvorn::test
