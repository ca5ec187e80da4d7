// kelvorn-cli format: one Format run on a disk by drive number, or on an image
// file, with the stored plan or one given on the command line.
#include <unistd.h>

#include <iostream>
#include <optional>

#include "cli/arguments.h"
#include "cli/cli.h"
#include "cli/format_request.h"
#include "cli/image_disk.h"
#include "cli/plan_text.h"
#include "job/format_job.h"
#include "platform/disk_namespace.h"
#include "platform/printable.h"

namespace kelvorn::cli {

namespace {

const Option kFormatOptions[] = {
    {"--image", "FILE", "format this disk image file instead of a disk"},
    {"--device", "PATH", "format this whole-disk block device (/dev/sdb) instead of a drive number"},
    {"--size", "SIZE", "create the image at SIZE bytes when it is missing (suffix K, M, G or T)"},
    {"--sector-size", "512|4096", "logical sector size of the image (default 512)"},
    {"--partitions", "LIST", "fat32:LABEL,ext2:LABEL,...: the plan for this run (the stored one is kept)"},
    {"--cylinders", "C1,C2,...", "partition sizes in cylinders; the last may be left out (it takes the rest)"},
    {"--sizes", "S1,S2,...", "partition sizes in MiB (or with a suffix), rounded down to whole cylinders"},
    {"--yes", nullptr, "answer the warning with yes"},
    {"--all", nullptr, "accept a disk that is not removable"},
    {"--settings", "FILE", "read the stored plan from this settings file instead of the user's"},
    {"--help", nullptr, "show this help"},
};

const char* const kFormatHelp =
    "Usage: kelvorn-cli format DRIVE [OPTIONS]\n"
    "       kelvorn-cli format --device /dev/NAME [OPTIONS]\n"
    "       kelvorn-cli format --image FILE [--size SIZE] [--sector-size 512|4096]\n"
    "                          [--partitions fat32:LABEL,ext2:LABEL,...] [--cylinders C1,C2,...] [--yes]\n"
    "\n"
    "Replaces the partition table of the disk with drive number DRIVE (see\n"
    "'kelvorn-cli list'), or of the image FILE, with a new MBR table of the\n"
    "planned partitions, and formats each partition as FAT32 or ext2. ALL DATA\n"
    "ON THE DISK IS LOST; the warning must be answered yes (or --yes given).\n"
    "\n"
    "The plan is the stored one ('kelvorn-cli plan'), or the one --partitions\n"
    "gives for this run only. Every partition gets an equal share of the disk's\n"
    "cylinders unless --cylinders or --sizes set the sizes; they must add up to\n"
    "the equal shares' total, and FAT32 partitions need at least 32 MB. When the\n"
    "stored plan asks for different sizes and none are given, they are asked on\n"
    "the terminal.\n"
    "\n"
    "An image missing at FILE is created sparse at SIZE. An image is formatted as\n"
    "removable Disk 0. --device names a disk by its device file; it is formatted\n"
    "under its drive number, but only that device can be opened during the run.\n"
    "\n"
    "Exit status: 0 every partition formatted, 1 refused or failed (a message\n"
    "says why), 2 bad arguments or an unusable image or drive number, 3 the\n"
    "warning was not confirmed (nothing written).\n"
    "\n"
    "Options:\n";

const Command kFormatCommand = {"format", kFormatOptions, kFormatHelp, true};

int exit_status(const FormatJobState& state, const CliHost& host) {
  switch (state.outcome) {
    case JobOutcome::Formatted:
      return kExitFormatted;
    case JobOutcome::Cancelled:
      return host.sizes_refused() ? kExitFailed : kExitNotConfirmed;
    default:
      return kExitFailed;
  }
}

int run(const FormatRequest& request, bool show_all, bool assume_yes, Terminal& terminal) {
  PartitionPlan plan = request.plan;
  int drive = request.drive.value_or(kImageDriveNumber);
  DiskTarget target = drive_target(drive);
  ImageTarget image;
  if (request.image) {
    std::string error;
    if (!prepare_image(*request.image, request.size, request.sector_size, plan.count, &image, &error)) {
      return usage_error(terminal, "format", error);
    }
    target = image_target(image);
  } else if (!request.device.empty()) {
    target = pinned_target(drive, request.device);
  } else {
    std::unique_ptr<DiskDevice> disk = open_drive(drive, false);
    if (!disk) {
      return usage_error(terminal, "format", "no disk with drive number " + std::to_string(drive) +
                                                 " ('kelvorn-cli list --all' shows the disks)");
    }
    std::string name = disk->kernel_name();
    // The number stays pinned to the disk it names now, whatever is plugged in
    // or pulled before the run opens it.
    if (!name.empty()) target = pinned_target(drive, name);
  }
  terminal.err << (request.image ? "Disk 0 is " + printable(*request.image) + "\n" : std::string())
               << describe_plan(plan);
  CliHost host(terminal, plan.count, show_all, assume_yes, request.sizes);
  FormatJobState state;
  run_format_job(host, plan, target, state);
  // An image made for a run that wrote nothing goes again.
  if (image.created && (state.outcome == JobOutcome::Stopped || state.outcome == JobOutcome::Cancelled)) {
    ::unlink(image.path.c_str());
  }
  return exit_status(state, host);
}

}  // namespace

int command_format(const std::vector<std::string>& args, Terminal& terminal) {
  ParsedArguments parsed;
  if (std::optional<int> done = start_command(args, kFormatCommand, terminal, &parsed)) return *done;
  if (std::optional<int> refused = refuse_unusable_store(parsed, terminal)) return *refused;
  std::string error;
  FormatRequest request;
  if (!read_request(parsed, &request, &error)) return usage_error(terminal, "format", error);
  return run(request, parsed.has("--all"), parsed.has("--yes"), terminal);
}

}  // namespace kelvorn::cli
