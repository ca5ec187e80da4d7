#include "cli/format_request.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <filesystem>

#include "cli/plan_text.h"
#include "cli/value_parsers.h"
#include "job/disk.h"
#include "job/settings_store.h"
#include "platform/disk_enumeration.h"

namespace kelvorn::cli {

namespace {

// The device file of the whole disk sysfs names `name`, without opening it
// (a user who is not root reaches disks through the udisks2 service).
bool is_whole_disk_node(const std::string& path, const std::string& name) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0 || !S_ISBLK(st.st_mode)) return false;
  return read_sysfs("/sys/block/" + name + "/dev") ==
         std::to_string(major(st.st_rdev)) + ":" + std::to_string(minor(st.st_rdev));
}

// A --device: a whole-disk block device of this machine, with the drive number
// the disk namespace gives it now.
bool resolve_device(const std::string& path, FormatRequest* request, std::string* error) {
  std::error_code ec;
  std::filesystem::path real = std::filesystem::canonical(path, ec);
  std::string name = real.filename().string();
  if (ec || real.parent_path() != "/dev" || !is_whole_disk_node(real.string(), name)) {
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

}  // namespace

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

  FileSettingsStore store = plan_store(parsed);
  request->plan = load_plan(store);
  if (parsed.has("--partitions")) {
    std::vector<PartitionChoice> partitions;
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

}  // namespace kelvorn::cli
