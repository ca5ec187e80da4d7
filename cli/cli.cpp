// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/cli.h"

#include <iostream>

#include "kelvorn_version.h"
#include "base/printable.h"

namespace kelvorn::cli {

namespace {

// Takes the first argument as a command name, hands the remaining ones to that command's function
// and passes its exit status back to the caller. General help and the version are answered before
// the terminal's context is looked at; a problem recorded there ends every other call with a usage
// status. The commands in turn rely on start_command for parsing and --help, and on usage_error
// for the form of their complaints.
const char* const kHelp =
    "Usage: kelvorn-cli COMMAND [OPTIONS]\n"
    "\n"
    "Prepares a USB stick, any disk, or a disk image file as a medium of one to\n"
    "eight partitions, each formatted as FAT32, ext2 or exFAT.\n"
    "\n"
    "Commands:\n"
    "  list      list the disks (removable ones unless --all)\n"
    "  format    write a new partition table and format every partition\n"
    "  plan      show or change the stored partition plan\n"
    "  check     check that a disk holds the capacity it reports\n"
    "\n"
    "The stable form for scripts:\n"
    "  kelvorn-cli format --image FILE [--size SIZE] [--sector-size 512|4096]\n"
    "                     [--partitions fat32:LABEL,ext2:LABEL,...] [--cylinders C1,C2,...] [--yes]\n"
    "\n"
    "Several disks in one call, side by side, with one warning for them all:\n"
    "  kelvorn-cli format DRIVE DRIVE... | --image FILE --image FILE... | --all-removable [options]\n"
    "\n"
    "Exit status: 0 success (every partition formatted), 1 refused or failed,\n"
    "2 bad arguments, 3 the warning was not confirmed (nothing written).\n"
    "'kelvorn-cli COMMAND --help' describes a command.\n";

}  // namespace

// The text may quote what the user typed, so it goes through printable before it reaches the
// terminal. An empty command gives the hint 'kelvorn-cli --help'; "format" gives 'kelvorn-cli
// format --help'.
int usage_error(Terminal& terminal, const std::string& command, const std::string& text) {
  terminal.err << "kelvorn-cli: " << printable(text) << "\n"
               << "Try 'kelvorn-cli " << (command.empty() ? "" : command + " ") << "--help'." << std::endl;
  return kExitUsage;
}

std::optional<int> start_command(const std::vector<std::string>& args, const Command& command,
                                 Terminal& terminal, ParsedArguments* parsed) {
  std::string error;
  if (!parse_arguments(args, command.options, parsed, &error)) {
    return usage_error(terminal, command.name, error);
  }
  // Tested before the positionals, so a stray argument next to --help still gets the help and
  // status 0.
  if (parsed->has("--help")) {
    terminal.out << command.help << options_help(command.options);
    return kExitOk;
  }
  if (!command.takes_positionals && !parsed->positionals.empty()) {
    return usage_error(terminal, command.name, "unexpected argument '" + parsed->positionals[0] + "'");
  }
  return std::nullopt;
}

int run_cli(const std::vector<std::string>& args, Terminal& terminal) {
  // Must come first: args[0] and args.begin() + 1 below need at least one element. The same help
  // text goes to stderr here, because a call without a command counts as an error.
  if (args.empty()) {
    terminal.err << kHelp;
    return kExitUsage;
  }
  const std::string& command = args[0];
  std::vector<std::string> rest(args.begin() + 1, args.end());
  if (command == "--help" || command == "-h" || command == "help") {
    terminal.out << kHelp;
    return kExitOk;
  }
  if (command == "--version") {
    // The literals are joined at compile time, so KELVORN_VERSION has to be a string literal.
    terminal.out << "kelvorn-cli " KELVORN_VERSION << std::endl;
    return kExitOk;
  }
  // Before any command reads a disk or writes one.
  if (!terminal.context.problem.empty()) {
    terminal.err << "kelvorn-cli: " << terminal.context.problem << std::endl;
    return kExitUsage;
  }
  if (command == "list") return command_list(rest, terminal);
  if (command == "format") return command_format(rest, terminal);
  if (command == "plan") return command_plan(rest, terminal);
  if (command == "check") return command_check(rest, terminal);
  // No command name is passed, so the hint points at the general help.
  return usage_error(terminal, "", "unknown command '" + command + "'");
}

}  // namespace kelvorn::cli
