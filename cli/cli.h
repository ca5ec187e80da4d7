// kelvorn-cli: the command-line front end over the format job.
//
//   kelvorn-cli list [--all]
//   kelvorn-cli format DRIVE | --image FILE [options] [--yes]
//   kelvorn-cli plan [edits]
//
// The whole program runs in-process through run_cli, so tests drive it with
// string streams.
#pragma once

#include <string>
#include <vector>

#include "cli/cli_host.h"

namespace kelvorn::cli {

// Exit statuses.
constexpr int kExitFormatted = 0;  // every partition formatted (or a command other than format succeeded)
constexpr int kExitFailed = 1;     // refused or failed; a message said why
constexpr int kExitUsage = 2;      // bad arguments, a missing or unusable image, an unknown drive number
constexpr int kExitNotConfirmed = 3;  // the warning was not answered yes; nothing was written

// Runs one command line (without the program name).
int run_cli(const std::vector<std::string>& args, Terminal& terminal);

// The commands.
int command_list(const std::vector<std::string>& args, Terminal& terminal);
int command_format(const std::vector<std::string>& args, Terminal& terminal);
int command_plan(const std::vector<std::string>& args, Terminal& terminal);

// Reports a usage error ("kelvorn-cli: <text>" and a hint) and returns kExitUsage.
int usage_error(Terminal& terminal, const std::string& command, const std::string& text);

}  // namespace kelvorn::cli
