#include "cli/format_request.h"

#include "cli/plan_text.h"
#include "cli/value_parsers.h"
#include "job/disk.h"
#include "platform/system_drives.h"

namespace kelvorn::cli {

bool read_request(const ParsedArguments& parsed, FormatRequest* request, std::string* error) {
  int targets = static_cast<int>(parsed.positionals.size()) + parsed.has("--image") + parsed.has("--device");
  if (targets != 1) {
    *error = "give one of a drive number, --device PATH or --image FILE";
    return false;
  }
  if (parsed.has("--device")) {
    int drive = 0;
    if (!system_disk_of_path(parsed.value("--device"), &drive, &request->device, error)) return false;
    request->drive = drive;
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

  PlanStore stored = plan_store(parsed);
  if (!stored.store) return *error = stored.location, false;
  request->plan = load_plan(*stored.store);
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
