// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/cli/image_checks.h"

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "tests/support/system_tools.h"

namespace kelvorn::test {

// Runs the command line inside the test process on string streams, and reads files back out of the
// images it formats. Both run_cli overloads end in cli::run_cli, whose streams and status become
// the CliRun; the shorter one passes a default DiskSource. image_file locates the first partition
// with sfdisk, copies it to a scratch file beside the image and has a shell command print one file
// from it.
CliRun run_cli(const std::vector<std::string>& args, const std::string& input, bool interactive, bool progress_bar) {
  return run_cli(DiskSource(), args, input, interactive, progress_bar);
}

CliRun run_cli(const DiskSource& disks, const std::vector<std::string>& args, const std::string& input,
               bool interactive, bool progress_bar) {
  std::istringstream in(input);
  std::ostringstream out, err;
  cli::Terminal terminal{in, out, err};
  terminal.interactive = interactive;
  terminal.progress_bar = progress_bar;
  terminal.context = read_run_context(std::getenv);  // as main() does: the tests set SOURCE_DATE_EPOCH
  terminal.disks = disks;
  CliRun run;
  run.status = cli::run_cli(args, terminal);
  run.out = out.str();
  run.err = err.str();
  return run;
}

bool have_image_checkers() {
  return have_tool("sfdisk") && have_tool("fsck.fat") && have_tool("e2fsck") && have_tool("fsck.exfat") &&
         have_tool("blkid");
}

std::optional<std::string> image_file(const std::string& image, const std::string& type, const std::string& name) {
  const std::vector<DumpedPartition> parts = sfdisk_partitions(image, 512);
  if (parts.empty()) return std::nullopt;
  const std::string part = image + ".part";
  // The table is read in 512-byte sectors, so a partition at sector 63 starts at byte 32256.
  if (!extract_sparse_range(image, parts[0].start * 512, parts[0].size * 512, part)) return std::nullopt;
  // The shell gets part as $0 and name as $1. For ext2, grep makes the exit status depend on
  // debugfs reporting a regular file.
  const std::string reader = type == "fat32" ? "mtype -i \"$0\" \"::$1\" 2>/dev/null"
                                             : "debugfs -R \"stat /$1\" \"$0\" 2>/dev/null | grep -q 'Type: regular' && "
                                               "debugfs -R \"cat /$1\" \"$0\" 2>/dev/null";
  const CommandResult read = run_command({"sh", "-c", reader, part, name});
  std::filesystem::remove(part);
  if (read.exit_code != 0) return std::nullopt;
  return read.output;
}

}  // namespace kelvorn::test
