#include "tests/cli/image_checks.h"

#include <cstdio>
#include <sstream>
#include <vector>

#include "tests/support/system_tools.h"

namespace kelvorn::test {

namespace {

std::string trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

}  // namespace

std::vector<CheckedPartition> check_partitions(const std::string& image, std::uint32_t sector_size) {
  std::vector<CheckedPartition> checked;
  TempDir dir("parts");
  for (const DumpedPartition& part : sfdisk_partitions(image, sector_size)) {
    if (part.type == 0x05) continue;
    CheckedPartition c;
    c.table = part;
    std::string file = dir.path() + "/p" + std::to_string(part.number);
    if (extract_sparse_range(image, part.start * sector_size, part.size * sector_size, file)) {
      CommandResult r = part.type == 0x83 ? run_command({"e2fsck", "-fn", file}) : run_command({"fsck.fat", "-n", file});
      c.checker_exit = r.exit_code;
      c.checker_output = r.output;
      c.label = trimmed(run_command({"blkid", "-o", "value", "-s", "LABEL", file}).output);
    }
    std::remove(file.c_str());
    checked.push_back(c);
  }
  return checked;
}

CliRun run_cli(const std::vector<std::string>& args, const std::string& input, bool interactive, bool progress_bar) {
  std::istringstream in(input);
  std::ostringstream out, err;
  cli::Terminal terminal{in, out, err};
  terminal.interactive = interactive;
  terminal.progress_bar = progress_bar;
  CliRun run;
  run.status = cli::run_cli(args, terminal);
  run.out = out.str();
  run.err = err.str();
  return run;
}

}  // namespace kelvorn::test
