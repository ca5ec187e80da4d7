// SPDX-License-Identifier: GPL-3.0-or-later
// kelvorn-cli check: the capacity check of a format run, on its own. The disk
// is left as found.
#include <chrono>
#include <cstdio>
#include <iostream>

#include "cli/arguments.h"
#include "cli/cli.h"
#include "cli/format_disks.h"
#include "cli/held_signals.h"
#include "base/size_text.h"
#include "job/capacity_check.h"
#include "job/capacity_job.h"
#include "disk/disk.h"
#include "disk/disk_session.h"
#include "base/printable.h"
#ifndef _WIN32
#include "os/volumes.h"
#endif

namespace kelvorn::cli {

namespace {

// Measures how much one disk really holds, compares that with what it reports, and turns the
// answer into an exit status. The arguments are resolved to a disk, which is opened, tested for
// being removable, locked in a session and refused if it is in use; only then does check_capacity
// run, with signals held. The device moves into the session, so from there on it is reached
// through the session, and both the busy path and the check path hand the disk back before they
// return. Results go to stdout, while progress and failures go to stderr.
const Option kCheckOptions[] = {
    {"--device", "PATH", "check this whole-disk block device (/dev/sdb) instead of a drive number"},
    {"--all", nullptr, "accept a disk that is not removable"},
    {"--help", nullptr, "show this help"},
};

// Ends with the "Options:" heading because start_command prints the list built from the option
// table straight after it. The exit statuses named here have to agree with the constants in cli.h.
const char* const kCheckHelp =
    "Usage: kelvorn-cli check DRIVE\n"
    "       kelvorn-cli check --device /dev/NAME\n"
    "\n"
    "Checks that the disk holds the capacity it reports, as every format run\n"
    "does first: markers are written to a few hundred blocks spread over the\n"
    "disk and read back from the medium, and where they do not hold, the real\n"
    "capacity is narrowed down. The blocks' contents are put back afterwards.\n"
    "Until then they are kept in an undo file in $XDG_STATE_HOME/kelvorn\n"
    "(~/.local/state/kelvorn): a check that is killed or loses the disk midway\n"
    "leaves it there, and the next check or format of that disk puts them back\n"
    "first. Interrupted (SIGINT, SIGTERM, SIGHUP), the check puts them back\n"
    "before it ends. Between the writes and the reads the disk's first 64 MiB\n"
    "are rewritten as they are, so that no cache of the stick answers the reads.\n"
    "Prints the reported and the real capacity, the blocks probed and the time.\n"
    "Image files are not checked. A disk with a mounted filesystem is refused.\n"
    "\n"
    "Exit status: 0 the disk holds what it reports, 1 it holds less (or the\n"
    "check failed; a message says why), 2 bad arguments or an unknown disk.\n"
    "\n"
    "Options:\n";

// The last member lets positionals through start_command, as the drive number is one; read_target
// then limits how many there may be.
const Command kCheckCommand = {"check", kCheckOptions, kCheckHelp, true};

// The disk the arguments name: one drive number or one --device.
bool read_target(const ParsedArguments& parsed, TargetArgument* target, std::string* error) {
  const bool device = parsed.has("--device");
  // Positionals and --device are counted together and must make exactly one: "check 2" gives 1 and
  // passes, "check" gives 0, and "check 2 --device /dev/sdb" gives 2, so both of those are
  // refused. The comma expression stores the error text first and then returns false.
  if (parsed.positionals.size() + (device ? 1 : 0) != 1) return *error = "name one disk: DRIVE or --device", false;
  if (device) {
    *target = {TargetArgument::Kind::Device, parsed.value("--device")};
    return true;
  }
  // The count above guarantees that positionals[0] exists, since --device was not given.
  return read_drive_argument(parsed.positionals[0], target, error);
}

// What keeps the check off a disk in use: a mounted filesystem or active swap on it.
std::string disk_in_use(const std::string& kernel_name) {
#ifndef _WIN32
  // The first mounted volume found is enough to refuse the disk, so the loop returns in its first
  // pass. An empty result at the end means that nothing was found.
  for (const MountedVolume& volume : volumes_on_disk(kernel_name)) {
    return block_device_path(volume.device) + " is mounted at " + printable(volume.mount_point);
  }
  for (const std::string& swap : swaps_on_disk(kernel_name)) return printable(swap) + " is in use as swap";
#else
  (void)kernel_name;
#endif
  return {};
}

int fail(Terminal& terminal, const std::string& message) {
  terminal.err << message << std::endl;
  return kExitFailed;
}

// Lets callers pass a Failure as it is; its message is printed and the status is the same 1.
int fail(Terminal& terminal, const Failure& failure) { return fail(terminal, failure.message()); }

}  // namespace

int command_check(const std::vector<std::string>& args, Terminal& terminal) {
  ParsedArguments parsed;
  if (std::optional<int> done = start_command(args, kCheckCommand, terminal, &parsed)) return *done;
  TargetArgument argument;
  std::string error;
  if (!read_target(parsed, &argument, &error)) return usage_error(terminal, "check", error);
  const FormatDisk disk = find_disk(terminal.disks, argument);
  // A disk that can't be resolved counts as a bad argument, status 2, whereas failures from
  // opening it onwards mostly give 1.
  if (!disk.refusal.empty()) return usage_error(terminal, "check", disk.refusal);
  const int drive = disk.target.drive_number;
  const std::string title = "Disk " + std::to_string(drive);

  OpenedDisk opened = disk.target.open();
  if (!opened) return fail(terminal, opened.failure());
  std::unique_ptr<DiskDevice> device = std::move(*opened);
  // An empty kernel name marks an image file. This has to be asked before the device is moved into
  // the session below.
  if (device->kernel_name().empty()) return usage_error(terminal, "check", title + " is an image file: not checked");
  const Result<DeviceInfo> info = device->info();
  // --all lifts only the removable test; a disk whose info can't be read is refused with or
  // without it.
  if (!info || (!info->removable && !parsed.has("--all"))) {
    return fail(terminal, "Selected Disk is not a removable medium");
  }
  // Locked as a format run locks it: a disk that udev probes for a moment is waited for.
  Result<std::unique_ptr<DiskSession>> locked =
      DiskSession::open(std::move(device), drive, disk.target.lock_wait,
                        [&] { terminal.err << "Waiting for " << title << " ..." << std::endl; });
  if (!locked) return fail(terminal, locked.failure());
  std::unique_ptr<DiskSession> session = std::move(*locked);
  // Asked once the session is open and before anything is probed, so a disk with a mounted volume
  // gets no markers. The text found becomes the cause in the failure message.
  if (const std::string busy = disk_in_use(session->device().kernel_name()); !busy.empty()) {
    hand_back_disk(session);
    return fail(terminal, Failure("can't check the capacity of " + title, busy));
  }

  terminal.err << "Checking the capacity of " << title << " ..." << std::endl;
  // A steady clock, so that a change of the system time during the check can't distort the figure
  // printed. The span covers the check and handing the disk back.
  const auto start = std::chrono::steady_clock::now();
  CapacityReport report;
  {
    // While the check has markers on the disk, a SIGINT, SIGTERM or SIGHUP
    // waits until every block is back; the check stops early at one.
    const HeldSignals held;
    // The callback only asks whether a signal is pending and leaves it in place, so it still takes
    // effect when the hold ends. It refers to held, which therefore has to outlive the check.
    const CheckSafety safety{terminal.context.seams.state_folder, [&held] { return held.pending(); }};
    report = check_capacity(session->device(), fresh_probe_run_id(), safety);
    hand_back_disk(session);
    // Reported before the stop is handled, so the user learns of restored blocks even when this
    // check was interrupted.
    if (report.left_put_back > 0) {
      terminal.err << "Put back the contents of " << report.left_put_back << " blocks that an earlier check of "
                   << title << " left." << std::endl;
    }
    if (report.stopped) {
      // The signal ends the program once the hold ends, as it would have at once.
      terminal.err << capacity_stopped_text(title) << std::endl;
      return kExitFailed;
    }
  }
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  // Comes after the stopped case, which has its own message; what is left here is a check that
  // could not be completed, and the report's numbers are not used.
  if (!report.checked) return fail(terminal, Failure("can't check the capacity of " + title, report.failure));

  char seconds[32];
  // Two decimals, so 75.5 seconds prints as "75.50 s"; snprintf never writes past the buffer.
  std::snprintf(seconds, sizeof seconds, "%.2f s", took.count());
  terminal.out << disk.identity << "\n"
               << "Reported capacity: " << size_text(report.reported) << " (" << report.reported << " bytes)\n"
               << "Real capacity:     " << size_text(report.real) << " (" << report.real << " bytes)\n"
               << "Probe blocks:      " << report.probes << "\n"
               << "Time:              " << seconds << "\n";
  // Only a genuine report gives 0. A disk that holds less ends with 1, the same status as a failed
  // check, so a script has to read the output to tell them apart.
  if (report.genuine()) {
    terminal.out << title << " holds the capacity it reports." << std::endl;
    return kExitOk;
  }
  terminal.out << title << " reports " << reported_size_text(report.reported) << " but holds only "
               << size_text(report.real) << "!" << std::endl;
  return kExitFailed;
}

}  // namespace kelvorn::cli
