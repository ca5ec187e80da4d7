// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/cli/image_checks.h"

#include <cstdlib>
#include <sstream>

#include "tests/support/system_tools.h"

namespace kelvorn::test {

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

}  // namespace kelvorn::test
