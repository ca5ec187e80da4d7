// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/format_request.h"

#include <algorithm>

#include "cli/capacity_options.h"
#include "cli/plan_text.h"
#include "cli/value_parsers.h"
#include "disk/disk.h"
#include "settings/settings_store.h"
#include "base/printable.h"

namespace kelvorn::cli {

namespace {

// Turns the parsed arguments of a format call into a FormatRequest, stopping at the first bad one
// with its text in *error. The disks are read first, then the image options. The plan starts as
// the one in the settings store, and the options are laid over it: partitions, table, alignment
// and last the sizes, which are checked against the partition count reached by then. After a
// failure the request may be partly filled and is not for use.
const char* const kOneKind =
    "give one of a drive number, --device PATH or --image FILE (several of one kind, or --all-removable, "
    "format several disks)";

// The disks of the call: drive numbers, devices or images, all of one kind.
bool read_targets(const ParsedArguments& parsed, FormatRequest* request, std::string* error) {
  using Kind = TargetArgument::Kind;
  for (const std::string& text : parsed.positionals) {
    TargetArgument drive;
    if (!read_drive_argument(text, &drive, error)) return false;
    request->targets.push_back(drive);
  }
  for (const std::string& path : parsed.values("--device")) request->targets.push_back({Kind::Device, path});
  for (const std::string& path : parsed.values("--image")) {
    // The comma sets the error text and then returns false; the other one-line refusals here work
    // the same way.
    if (path.empty()) return *error = "--image needs a file name", false;
    request->targets.push_back({Kind::Image, path});
  }
  request->all_removable = parsed.has("--all-removable");
  // With no targets the test is never called, so front() is not touched and the result is true;
  // the empty case is settled by the checks below.
  const bool one_kind = std::all_of(request->targets.begin(), request->targets.end(), [&](const TargetArgument& t) {
    return t.kind == request->targets.front().kind;
  });
  if (request->all_removable && !request->targets.empty()) return *error = "--all-removable takes no other disks", false;
  if ((request->targets.empty() && !request->all_removable) || !one_kind) return *error = kOneKind, false;
  const bool images = !request->targets.empty() && request->targets.front().kind == Kind::Image;
  if (!images && (parsed.has("--size") || parsed.has("--sector-size"))) {
    return *error = "--size and --sector-size apply to --image only", false;
  }
  return true;
}

}  // namespace

// Writes *target only on success; a failure sets *error alone.
bool read_drive_argument(const std::string& text, TargetArgument* target, std::string* error) {
  std::int64_t number = 0;
  if (!parse_count(text, kMaxDriveNumber, &number)) {
    *error = "not a drive number: '" + printable(text) + "' (0 to " + std::to_string(kMaxDriveNumber) + ")";
    return false;
  }
  *target = {TargetArgument::Kind::Drive, text, static_cast<int>(number)};
  return true;
}

bool read_request(const ParsedArguments& parsed, FormatRequest* request, std::string* error) {
  if (!read_targets(parsed, request, error)) return false;
  if (parsed.has("--size")) {
    std::uint64_t size = 0;
    if (!parse_size(parsed.value("--size"), &size, error)) return false;
    request->size = size;
  }
  if (parsed.has("--sector-size")) {
    std::string text = parsed.value("--sector-size");
    // Comparing the text itself lets through just these two spellings (\"0512\" is refused), so
    // std::stoul can't throw below.
    if (text != "512" && text != "4096") return *error = "--sector-size takes 512 or 4096", false;
    request->sector_size = static_cast<std::uint32_t>(std::stoul(text));
  }

  PlanStore stored = plan_store(parsed);
  // Without a store, `location` carries the reason instead.
  if (!stored.store) return *error = stored.location, false;
  request->plan = load_plan(*stored.store);
  if (!read_capacity_options(parsed, *stored.store, &request->capacity, error)) return false;
  if (parsed.has("--partitions")) {
    std::vector<PartitionChoice> partitions;
    if (!parse_partitions(parsed.value("--partitions"), &partitions, error)) return false;
    apply_partitions(request->plan, partitions);
    // Drops the stored setting along with the stored partitions; --cylinders or --sizes below turn
    // it on again.
    request->plan.different_sizes = false;
  }
  if (parsed.has("--table")) {
    const std::optional<TableKind> table = table_kind_of(parsed.value("--table"));
    if (!table) return *error = "--table takes mbr or gpt", false;
    request->plan.table = *table;
    // Tells a table named in this call from one that came with the stored plan.
    request->plan.table_asked = true;
  }
  if (parsed.has("--align") && !parse_alignment(parsed.value("--align"), &request->plan.align_mebibyte)) {
    return *error = "--align takes 1M or cylinder", false;
  }
  if (parsed.has("--cylinders") && parsed.has("--sizes")) return *error = "give --cylinders or --sizes, not both", false;
  for (const char* option : {"--cylinders", "--sizes"}) {
    if (!parsed.has(option)) continue;
    bool bytes = std::string(option) == "--sizes";
    if (!parse_number_list(parsed.value(option), bytes, &request->sizes.values, error)) return false;
    request->sizes.unit = bytes ? SizeChoice::Unit::Bytes : SizeChoice::Unit::Cylinders;
    auto given = static_cast<std::int32_t>(request->sizes.values.size());
    // One size per partition, or one fewer: a plan of 4 takes 4 or 3 values, while 2 or 5 are
    // refused. The count must be final here, so --partitions is applied earlier.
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
