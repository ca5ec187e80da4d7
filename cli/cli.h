// SPDX-License-Identifier: GPL-3.0-or-later
// kelvorn-cli: the command-line front end over the format job.
//
//   kelvorn-cli list [--all]
//   kelvorn-cli format DRIVE | --image FILE [options] [--yes]
//   kelvorn-cli format DRIVE... | --device PATH... | --image FILE... | --all-removable [options]
//   kelvorn-cli plan [edits]
//
// The whole program runs in-process through run_cli, so tests drive it with
// string streams.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "cli/arguments.h"
#include "cli/command_line_host.h"

namespace kelvorn::cli {

// Exit statuses.
constexpr int kExitOk = 0;         // a command other than format (or --help) succeeded
constexpr int kExitFormatted = 0;  // every partition formatted
constexpr int kExitFailed = 1;     // refused or failed; a message said why
constexpr int kExitUsage = 2;      // bad arguments, a missing or unusable image, an unknown drive number
constexpr int kExitNotConfirmed = 3;  // the warning was not answered yes; nothing was written
constexpr int kExitStopped = 130;  // Ctrl+C stopped the run; a message said what state the disk is in

// Runs one command line (without the program name).
int run_cli(const std::vector<std::string>& args, Terminal& terminal);

// The commands.
int command_list(const std::vector<std::string>& args, Terminal& terminal);
int command_format(const std::vector<std::string>& args, Terminal& terminal);
int command_plan(const std::vector<std::string>& args, Terminal& terminal);
int command_check(const std::vector<std::string>& args, Terminal& terminal);

// Reports a usage error ("kelvorn-cli: <text>" and a hint) and returns kExitUsage.
int usage_error(Terminal& terminal, const std::string& command, const std::string& text);

// A command's name, the options it takes, its help (the text before the
// options), and whether it takes positional arguments.
struct Command {
  const char* name;
  std::span<const Option> options;
  const char* help;
  bool takes_positionals;
};

// What every command does first: parses its arguments and answers --help. The
// exit status when the command ends there (its help shown, or a usage error
// reported); nothing when it goes on with `parsed`.
std::optional<int> start_command(const std::vector<std::string>& args, const Command& command,
                                 Terminal& terminal, ParsedArguments* parsed);

}  // namespace kelvorn::cli
