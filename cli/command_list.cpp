// SPDX-License-Identifier: GPL-3.0-or-later
// kelvorn-cli list: the disk list of the main window.
#include <iostream>

#include "cli/arguments.h"
#include "cli/cli.h"
#include "job/disk_list.h"
#include "os/disk_access.h"

namespace kelvorn::cli {

namespace {

// Prints one line per disk on the output stream, and explains an empty list on the error stream.
// The --all switch goes to list_disks as the filter and also decides whether removable disks are
// marked. An empty list is still a success, so scripts see kExitOk either way.
const Option kListOptions[] = {
    {"--all", nullptr, "list every disk, not only removable ones"},
    {"--help", nullptr, "show this help"},
};

const char* const kListHelp =
    "Usage: kelvorn-cli list [--all]\n"
    "\n"
    "Lists the disks by drive number, with their size, vendor, model and device\n"
    "file, as the desktop program's disk list does: removable disks only, unless\n"
    "--all is given. The drive number is what 'kelvorn-cli format DRIVE' takes.\n"
    "\n"
    "Options:\n";

const Command kListCommand = {"list", kListOptions, kListHelp, false};

}  // namespace

int command_list(const std::vector<std::string>& args, Terminal& terminal) {
  ParsedArguments parsed;
  if (std::optional<int> done = start_command(args, kListCommand, terminal, &parsed)) return *done;
  bool all = parsed.has("--all");
  int chosen = -1;
  std::vector<DiskListEntry> disks = list_disks(terminal.disks, all, &chosen);
  for (const DiskListEntry& disk : disks) {
    // The text marks a fixed disk already.
    terminal.out << disk.text << (all && disk.removable ? "  removable" : "") << "\n";
  }
  terminal.out << std::flush;
  if (disks.empty() && terminal.disk_access == DiskAccess::None) {
    terminal.err << kNoDiskAccessText << std::endl;
  } else if (disks.empty()) {
    terminal.err << (all ? "No disks found." : "No removable disks found; 'kelvorn-cli list --all' lists every disk.")
                 << std::endl;
  }
  return kExitOk;
}

}  // namespace kelvorn::cli
