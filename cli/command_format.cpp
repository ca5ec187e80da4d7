// kelvorn-cli format: one Format run on a disk by drive number, or on an image
// file, with the stored plan or one given on the command line.
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <optional>

#include "cli/arguments.h"
#include "cli/cli.h"
#include "cli/image_disk.h"
#include "cli/plan_text.h"
#include "job/disk.h"
#include "job/format_job.h"
#include "job/settings_store.h"
#include "platform/block_device.h"
#include "platform/disk_enumeration.h"
#include "platform/disk_namespace.h"

namespace kelvorn::cli {

namespace {

const OptionSpec kFormatOptions[] = {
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

struct FormatRequest {
  std::optional<int> drive;
  std::string device;  // kernel name of a --device
  std::optional<std::string> image;
  std::optional<std::uint64_t> size;
  std::uint32_t sector_size = 512;
  PartitionPlan plan;
  SizeChoice sizes;
};

// A --device: a whole-disk block device of this machine, with the drive number
// the disk namespace gives it now.
bool resolve_device(const std::string& path, FormatRequest* request, std::string* error) {
  std::error_code ec;
  std::filesystem::path real = std::filesystem::canonical(path, ec);
  std::string name = real.filename().string();
  if (ec || real.parent_path() != "/dev" || !BlockDevice::open(name, false)) {
    *error = path + " is not a whole-disk block device";
    return false;
  }
  std::vector<std::string> disks = system_disk_names();
  auto it = std::find(disks.begin(), disks.end(), name);
  if (it == disks.end() || it - disks.begin() > kMaxDriveNumber) {
    *error = path + " is not one of the disks 'kelvorn-cli list --all' shows";
    return false;
  }
  request->drive = static_cast<int>(it - disks.begin());
  request->device = name;
  return true;
}

// Checks the arguments and fills the request; an error text otherwise.
bool read_request(const ParsedArguments& parsed, FormatRequest* request, std::string* error) {
  int targets = static_cast<int>(parsed.positionals.size()) + parsed.has("--image") + parsed.has("--device");
  if (targets != 1) {
    *error = "give one of a drive number, --device PATH or --image FILE";
    return false;
  }
  if (parsed.has("--device")) {
    if (!resolve_device(parsed.value("--device"), request, error)) return false;
  } else if (parsed.has("--image")) {
    request->image = parsed.value("--image");
    if (request->image->empty()) return *error = "--image needs a file name", false;
  } else {
    std::int64_t number = 0;
    if (!parse_count(parsed.positionals[0], kMaxDriveNumber, &number)) {
      *error = "not a drive number: '" + parsed.positionals[0] + "' (0 to " + std::to_string(kMaxDriveNumber) + ")";
      return false;
    }
    request->drive = static_cast<int>(number);
  }
  if (!request->image && (parsed.has("--size") || parsed.has("--sector-size"))) {
    return *error = "--size and --sector-size apply to --image only", false;
  }
  if (parsed.has("--size")) {
    std::uint64_t size = 0;
    if (!parse_size(parsed.value("--size"), &size, error)) return false;
    request->size = size;
  }
  if (parsed.has("--sector-size")) {
    std::string text = parsed.value("--sector-size");
    if (text != "512" && text != "4096") return *error = "--sector-size takes 512 or 4096", false;
    request->sector_size = static_cast<std::uint32_t>(std::stoul(text));
  }

  FileSettingsStore store = parsed.has("--settings") ? FileSettingsStore(parsed.value("--settings")) : FileSettingsStore();
  request->plan = load_plan(store);
  if (parsed.has("--partitions")) {
    std::vector<PartitionSpec> partitions;
    if (!parse_partitions(parsed.value("--partitions"), &partitions, error)) return false;
    apply_partitions(request->plan, partitions);
    request->plan.different_sizes = false;
  }
  if (parsed.has("--cylinders") && parsed.has("--sizes")) return *error = "give --cylinders or --sizes, not both", false;
  for (const char* option : {"--cylinders", "--sizes"}) {
    if (!parsed.has(option)) continue;
    bool bytes = std::string(option) == "--sizes";
    if (!parse_number_list(parsed.value(option), bytes, &request->sizes.values, error)) return false;
    request->sizes.unit = bytes ? SizeChoice::Unit::Bytes : SizeChoice::Unit::Cylinders;
    auto given = static_cast<std::int32_t>(request->sizes.values.size());
    if (given != request->plan.count && given != request->plan.count - 1) {
      *error = std::string(option) + " gives " + std::to_string(given) + " sizes, but the plan has " +
               std::to_string(request->plan.count) + " partitions";
      return false;
    }
    request->plan.different_sizes = true;
  }
  return true;
}

// The job and every formatter open the disk by its number again and again. A
// block device is pinned to the disk the number names at the start, so a stick
// plugged in or pulled meanwhile cannot make the number name another disk.
DriveProvider pinned_block_device(int drive, const std::string& kernel_name) {
  return [drive, kernel_name](int n, bool for_writing) -> std::unique_ptr<DiskDevice> {
    if (n != drive) return nullptr;
    return BlockDevice::open(kernel_name, for_writing);
  };
}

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
  std::optional<ScopedDriveProvider> provider;
  ImageTarget image;
  if (request.image) {
    std::string error;
    if (!prepare_image(*request.image, request.size, request.sector_size, plan.count, &image, &error)) {
      return usage_error(terminal, "format", error);
    }
    provider.emplace(image_drive_provider(image));
  } else if (!request.device.empty()) {
    provider.emplace(pinned_block_device(drive, request.device));
  } else {
    std::unique_ptr<DiskDevice> disk = open_drive(drive, false);
    if (!disk) {
      return usage_error(terminal, "format", "no disk with drive number " + std::to_string(drive) +
                                                 " ('kelvorn-cli list --all' shows the disks)");
    }
    std::string name = disk->kernel_name();
    if (!name.empty()) provider.emplace(pinned_block_device(drive, name));
  }
  terminal.err << (request.image ? "Disk 0 is " + *request.image + "\n" : std::string()) << describe_plan(plan);
  CliHost host(terminal, plan.count, show_all, assume_yes, request.sizes);
  FormatJobState state;
  run_format_job(host, plan, drive, state);
  provider.reset();
  // An image made for a run that wrote nothing goes again.
  if (image.created && (state.outcome == JobOutcome::Stopped || state.outcome == JobOutcome::Cancelled)) {
    ::unlink(image.path.c_str());
  }
  return exit_status(state, host);
}

}  // namespace

int command_format(const std::vector<std::string>& args, Terminal& terminal) {
  ParsedArguments parsed;
  std::string error;
  if (!parse_arguments(args, kFormatOptions, &parsed, &error)) return usage_error(terminal, "format", error);
  if (parsed.has("--help")) {
    terminal.out << kFormatHelp << options_help(kFormatOptions);
    return kExitFormatted;
  }
  FormatRequest request;
  if (!read_request(parsed, &request, &error)) return usage_error(terminal, "format", error);
  return run(request, parsed.has("--all"), parsed.has("--yes"), terminal);
}

}  // namespace kelvorn::cli
