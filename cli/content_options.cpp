// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/content_options.h"

#include <filesystem>
#include <system_error>

#include "cli/value_parsers.h"

namespace kelvorn::cli {

namespace {

// Turns the --content and --owner texts into fields of the plan, splitting each at its first
// separator and checking the numbers with parse_count. Folders are written one by one, so an error
// can leave earlier ones in the plan, and the caller must drop the plan on false.
bool parse_id(const std::string& text, std::uint32_t* id) {
  std::int64_t value = 0;
  // The limit leaves out 4294967295 and lets the value fit the 32-bit result.
  if (!parse_count(text, 0xFFFFFFFE, &value) || value < 0) return false;
  *id = static_cast<std::uint32_t>(value);
  return true;
}

}  // namespace

bool apply_content_options(const ParsedArguments& parsed, ContentPaths paths, PartitionPlan* plan,
                           std::string* error) {
  bool given[kMaxPartitions] = {};
  for (const std::string& value : parsed.values("--content")) {
    const std::size_t equals = value.find('=');
    std::int64_t slot = 0;
    if (equals == std::string::npos || !parse_count(value.substr(0, equals), kMaxPartitions, &slot) || slot < 1) {
      return *error = "--content takes N=DIR with N from 1 to 8: '" + value + "'", false;
    }
    if (slot > plan->count) {
      return *error = "--content names partition " + std::to_string(slot) + ", but the plan has " +
                      std::to_string(plan->count) + " partitions",
             false;
    }
    if (given[slot - 1]) {
      return *error = "option --content given twice for partition " + std::to_string(slot), false;
    }
    given[slot - 1] = true;
    std::string folder = value.substr(equals + 1);
    if (paths == ContentPaths::Absolute && !folder.empty()) {
      std::error_code failed;
      // Not made canonical: ".." after a link names the folder the link's target is in.
      const std::filesystem::path absolute = std::filesystem::absolute(folder, failed);
      if (failed) return *error = "can't tell where " + folder + " is: " + failed.message(), false;
      folder = absolute.string();
    }
    plan->content[slot - 1] = folder;
  }
  if (parsed.has("--owner")) {
    const std::string value = parsed.value("--owner");
    const std::size_t colon = value.find(':');
    std::uint32_t uid = 0, gid = 0;
    if (colon == std::string::npos || !parse_id(value.substr(0, colon), &uid) ||
        !parse_id(value.substr(colon + 1), &gid)) {
      return *error = "--owner takes U:G, two numbers: '" + value + "'", false;
    }
    plan->content_uid = uid;
    plan->content_gid = gid;
  }
  return true;
}

}  // namespace kelvorn::cli
