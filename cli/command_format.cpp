// SPDX-License-Identifier: GPL-3.0-or-later
// kelvorn-cli format: one Format run on a disk by drive number, by device or on
// an image file, or one run per disk on several at once, with the stored plan
// or one given on the command line.
#include <unistd.h>

#include <iostream>
#include <optional>

#include "cli/arguments.h"
#include "cli/capacity_options.h"
#include "cli/cli.h"
#include "cli/content_options.h"
#include "cli/format_batch.h"
#include "cli/format_disks.h"
#include "cli/format_request.h"
#include "cli/plan_text.h"
#include "job/content_check.h"
#include "job/format_job.h"
#include "base/clock.h"
#include "base/printable.h"

namespace kelvorn::cli {

namespace {

// Turns a command line into one request, made of a plan, its targets and its options, and formats
// a single disk here or passes several to format_batch. Everything that can be refused without
// touching a disk comes first: the arguments, the settings store, the plan and the content
// folders. For one disk the target is then resolved, an image is prepared if needed, and the job
// runs under a CommandLineHost that answers its questions. The job's outcome and what the host
// remembers together decide the exit status, and an image created for a run that ended stopped or
// cancelled is deleted again.
const Option kFormatOptions[] = {
    {"--image", "FILE", "format this disk image file instead of a disk (repeat it for several)", true},
    {"--device", "PATH", "format this whole-disk block device (/dev/sdb) instead of a drive number (repeatable)", true},
    {"--all-removable", nullptr, "format every removable disk present"},
    {"--size", "SIZE", "create a missing image at SIZE bytes (suffix K, M, G or T)"},
    {"--sector-size", "512|4096", "logical sector size of the image (default 512)"},
    {"--partitions", "LIST", "fat32:LABEL,ext2:LABEL,exfat:LABEL,...: the plan for this run (the stored one is kept)"},
    {"--cylinders", "C1,C2,...", "partition sizes in cylinders; the last may be left out (it takes the rest)"},
    {"--sizes", "S1,S2,...", "partition sizes in MiB (or with a suffix), rounded down to whole cylinders (whole MiB on 1 MiB boundaries)"},
    {"--table", "mbr|gpt", "the partition table for this run (default: the stored plan's; GPT past 2^32 sectors)"},
    {"--align", "1M|cylinder", "an MBR's partitions on 1 MiB boundaries (for flash) or on cylinders (the default)"},
    {"--content", "N=DIR", "fill partition N with the files of folder DIR (repeatable; empty DIR: none)", true},
    {"--owner", "U:G", "give every copied file owner U and group G on ext2 (numbers)"},
    {"--yes", nullptr, "answer the warning with yes"},
    {"--all", nullptr, "accept a disk that is not removable"},
    kNoCapacityCheckOption,
    kFitRealSizeOption,
    {"--settings", "FILE", "read the stored plan from this settings file instead of the user's"},
    {"--help", nullptr, "show this help"},
};

// start_command prints this text and then the list made from the option table, which is why it
// ends at the "Options:" heading. A new option needs only its table entry to be listed, but the
// usage lines, the prose and the exit statuses are kept by hand and have to follow the code.
const char* const kFormatHelp =
    "Usage: kelvorn-cli format DRIVE [OPTIONS]\n"
    "       kelvorn-cli format --device /dev/NAME [OPTIONS]\n"
    "       kelvorn-cli format --image FILE [--size SIZE] [--sector-size 512|4096]\n"
    "                          [--partitions fat32:LABEL,ext2:LABEL,...] [--cylinders C1,C2,...] [--yes]\n"
    "       kelvorn-cli format DRIVE DRIVE... | --device /dev/NAME --device /dev/NAME... [OPTIONS]\n"
    "       kelvorn-cli format --image FILE --image FILE... [OPTIONS]\n"
    "       kelvorn-cli format --all-removable [OPTIONS]\n"
    "\n"
    "Replaces the partition table of the disk with drive number DRIVE (see\n"
    "'kelvorn-cli list'), or of the image FILE, with a new MBR table of the\n"
    "planned partitions, and formats each partition as FAT32, ext2 or exFAT.\n"
    "ALL DATA ON THE DISK IS LOST; the warning must be answered yes (or --yes\n"
    "given).\n"
    "\n"
    "The plan is the stored one ('kelvorn-cli plan'), or the one --partitions\n"
    "gives for this run only. Every partition gets an equal share of the disk's\n"
    "cylinders unless --cylinders or --sizes set the sizes; they must add up to\n"
    "the equal shares' total, and FAT32 partitions need at least 32 MB. When the\n"
    "stored plan asks for different sizes and none are given, they are asked on\n"
    "the terminal: in cylinders, or in whole MB where the table lies on 1 MiB\n"
    "boundaries (a GPT, --align 1M).\n"
    "\n"
    "--table gpt writes a GUID partition table (GPT) instead, its partitions on\n"
    "1 MiB boundaries, each the size in whole MiB. A disk with more sectors than\n"
    "an MBR addresses (2^32) gets a GPT unless --table mbr asks for an MBR,\n"
    "which is refused. --align 1M lays an MBR out on 1 MiB boundaries too.\n"
    "\n"
    "An image missing at FILE is created sparse at SIZE. An image is formatted as\n"
    "removable Disk 0. --device names a disk by its device file; it is formatted\n"
    "under its drive number, but only that device can be opened during the run.\n"
    "\n"
    "Several disks of one kind (drive numbers, devices or images), or every\n"
    "removable disk, are formatted in one call with the same plan, side by side.\n"
    "Each disk is checked first (a disk the plan's sizes do not fit is refused\n"
    "and left untouched); one warning lists the others, then each line shows a\n"
    "disk's progress, and a table sums up how every disk ended. Sizes are not\n"
    "asked for several disks. The same disk may not be given twice.\n"
    "\n"
    "--content N=DIR fills partition N with the files of folder DIR, written\n"
    "while the partition is formatted; the folders are read and measured before\n"
    "the warning. SOURCE_DATE_EPOCH caps every copied time.\n"
    "\n"
    "Exit status: 0 every partition formatted, 1 refused or failed (a message\n"
    "says why), 2 bad arguments or an unusable image or drive number, 3 the\n"
    "warning was not confirmed (nothing written), 130 stopped with Ctrl+C (a\n"
    "message says what state the disk is in). For several disks: 0 when every\n"
    "disk was formatted, 1 when any was refused or failed.\n"
    "\n"
    "Ctrl+C (or SIGTERM, SIGHUP) stops a run at its next safe point: before the\n"
    "partition table nothing is written; after it, between partitions, files or\n"
    "large writes, and the message names the partitions that are formatted.\n"
    "\n"
    "Options:\n";

// Positionals are allowed because drive numbers are given that way, and more than one may be
// named.
const Command kFormatCommand = {"format", kFormatOptions, kFormatHelp, true};

// The outcome alone is not enough: the host knows whether a stop was asked for and whether a
// cancelled run was due to refused sizes.
int exit_status(const RunResult& result, const CommandLineHost& host) {
  // A stop that came too late to matter does not count: if every partition was formatted the
  // status is 0, even after Ctrl+C. Any other outcome after a stop gives 130, and this test has to
  // come before the switch, which would otherwise return 1 or 3.
  if (host.stop_asked() && result.outcome != JobOutcome::Formatted) return kExitStopped;
  switch (result.outcome) {
    case JobOutcome::Formatted:
      return kExitFormatted;
    case JobOutcome::Cancelled:
      // Cancelled covers two cases. Sizes that were refused are a failure with a message, status
      // 1; otherwise the warning was not confirmed, status 3.
      return host.sizes_refused() ? kExitFailed : kExitNotConfirmed;
    // Each remaining outcome, Stopped without a request to stop among them, is reported as 1.
    default:
      return kExitFailed;
  }
}

// The classic form: one disk, every refusal before the run a usage error.
int run_one(const FormatRequest& request, bool show_all, bool assume_yes, Terminal& terminal) {
  // The request is const and stays as it was read; the run gets its own copy of the plan.
  PartitionPlan plan = request.plan;
  // Looks at the first target only, so the caller must have sent requests for several disks
  // elsewhere, and the list must not be empty.
  FormatDisk disk = find_disk(terminal.disks, request.targets.front());
  // An image is prepared only if the lookup did not refuse it. The refusal is tested once more
  // afterwards, so a reason from either step ends in the same usage error.
  if (disk.is_image && disk.refusal.empty()) prepare_image_disk(disk, request);
  if (!disk.refusal.empty()) return usage_error(terminal, "format", disk.refusal);
  // Goes to stderr before the host exists, so the plan is on the terminal ahead of any question.
  // The name of an image comes from the user and is made printable first.
  terminal.err << (disk.is_image ? "Disk 0 is " + printable(disk.name) + "\n" : std::string()) << describe_plan(plan);
  // The host gets the answers that the command line already holds, such as --yes and the sizes,
  // and the line by which the warning names the disk.
  CommandLineHost host(terminal, {plan.count, show_all, assume_yes, request.capacity, request.sizes,
                                  warning_disk_line(terminal.disks, disk)});
  RunResult result;
  // Has to be set before the run starts, because the job is handed disk.target.
  disk.target.seams = request.seams;
  // The job's result comes back through a captured local, as run takes a step that returns
  // nothing. The lambda refers to locals of this function, so run must not return before the step
  // has ended; result is read right after it.
  host.run([&] { result = run_format_job(host, plan, disk.target); });
  // An image made for a run that wrote nothing goes again.
  if (disk.image.created && (result.outcome == JobOutcome::Stopped || result.outcome == JobOutcome::Cancelled)) {
    ::unlink(disk.image.path.c_str());
  }
  // The host is asked after the run, when its record of a stop or of refused sizes is complete.
  return exit_status(result, host);
}

}  // namespace

int command_format(const std::vector<std::string>& args, Terminal& terminal) {
  ParsedArguments parsed;
  if (std::optional<int> done = start_command(args, kFormatCommand, terminal, &parsed)) return *done;
  // Asked before the request is read, so that an unusable settings store ends the command before a
  // plan is taken from it.
  if (std::optional<int> refused = refuse_unusable_store(parsed, terminal)) return *refused;
  std::string error;
  FormatRequest request;
  if (!read_request(parsed, &request, &error)) return usage_error(terminal, "format", error);
  // Adds the content folders to the plan that read_request filled in, so it can't be moved ahead
  // of that call. AsGiven is how this command wants the folder paths treated.
  if (!apply_content_options(parsed, ContentPaths::AsGiven, &request.plan, &error)) {
    return usage_error(terminal, "format", error);
  }
  // The folders are read once here for every disk of the call.
  request.plan.latest_time = terminal.context.source_date_epoch;
  // Carried in the request, so a single run and a batch both receive the same seams from the
  // terminal's context.
  request.seams = terminal.context.seams;
  // An Outcome that holds something is a refusal. A folder that can't be used ends the command
  // here, before any target is looked up or an image created, and with status 1 rather than the 2
  // of a bad argument.
  if (const Outcome refusal = read_plan_content(request.plan)) {
    terminal.err << refusal->message() << std::endl;
    return kExitFailed;
  }
  const bool show_all = parsed.has("--all"), assume_yes = parsed.has("--yes");
  // The split comes last, so both forms work from a request whose plan and content are already
  // settled. run_one depends on it, since it would ignore all targets but the first.
  if (request.several()) return format_batch(request, show_all, assume_yes, terminal);
  return run_one(request, show_all, assume_yes, terminal);
}

}  // namespace kelvorn::cli
