// SPDX-License-Identifier: GPL-3.0-or-later
// kelvorn-cli plan: shows and edits the stored partition plan, the same store
// as the desktop program's "Settings...".
#include <iostream>

#include "cli/arguments.h"
#include "cli/cli.h"
#include "cli/content_options.h"
#include "cli/plan_text.h"
#include "base/printable.h"

namespace kelvorn::cli {

namespace {

const Option kPlanOptions[] = {
    {"--partitions", "LIST", "set the partitions: fat32:LABEL,ext2:LABEL,... (1 to 8)"},
    {"--count", "N", "set the number of partitions (1 to 8); slots keep their types and labels"},
    {"--different-sizes", "yes|no", "whether each format asks for the partition sizes"},
    {"--table", "mbr|gpt", "set the partition table: MBR (the default) or GPT"},
    {"--align", "1M|cylinder", "set where an MBR's partitions start: 1 MiB boundaries or cylinders (the default)"},
    {"--content", "N=DIR", "fill partition N with the files of folder DIR (repeatable; empty DIR: none)", true},
    {"--default", nullptr, "start from the defaults (FAT32 SWAP, ext2 KOLU1 to KOLU3)"},
    {"--settings", "FILE", "use this settings file instead of the user's"},
    {"--help", nullptr, "show this help"},
};

const char* const kPlanHelp =
    "Usage: kelvorn-cli plan [--default] [--partitions LIST] [--count N] [--different-sizes yes|no]\n"
    "                       [--table mbr|gpt] [--align 1M|cylinder]\n"
    "\n"
    "Without options, shows the stored partition plan. With options, changes it\n"
    "(--default first, then --partitions, then --count, then --different-sizes),\n"
    "stores it, and shows the result. The plan is the one the desktop program's\n"
    "\"Settings...\" edits; labels are at most 12 characters.\n"
    "\n"
    "Options:\n";

const Command kPlanCommand = {"plan", kPlanOptions, kPlanHelp, false};

bool parse_yes_no(const std::string& text, bool* value) {
  // The comma operator assigns the value first and then returns true. Matching is exact, so "Yes"
  // is refused and *value stays as it was.
  if (text == "yes" || text == "on" || text == "1") return *value = true, true;
  if (text == "no" || text == "off" || text == "0") return *value = false, true;
  return false;
}

}  // namespace

int command_plan(const std::vector<std::string>& args, Terminal& terminal) {
  ParsedArguments parsed;
  if (std::optional<int> done = start_command(args, kPlanCommand, terminal, &parsed)) return *done;
  std::string error;

  std::vector<PartitionChoice> partitions;
  if (parsed.has("--partitions") && !parse_partitions(parsed.value("--partitions"), &partitions, &error)) {
    return usage_error(terminal, "plan", error);
  }
  std::int64_t count = 0;
  if (parsed.has("--count") && (!parse_count(parsed.value("--count"), kMaxPartitions, &count) || count < 1)) {
    return usage_error(terminal, "plan", "--count takes a number from 1 to 8");
  }
  bool different_sizes = false;
  if (parsed.has("--different-sizes") && !parse_yes_no(parsed.value("--different-sizes"), &different_sizes)) {
    return usage_error(terminal, "plan", "--different-sizes takes yes or no");
  }

  std::optional<TableKind> table;
  if (parsed.has("--table") && !(table = table_kind_of(parsed.value("--table")))) {
    return usage_error(terminal, "plan", "--table takes mbr or gpt");
  }

  bool align = false;
  if (parsed.has("--align") && !parse_alignment(parsed.value("--align"), &align)) {
    return usage_error(terminal, "plan", "--align takes 1M or cylinder");
  }

  if (std::optional<int> refused = refuse_unusable_store(parsed, terminal)) return *refused;
  PlanStore stored = plan_store(parsed);
  if (!stored.store) return usage_error(terminal, "plan", stored.location);
  SettingsStore& store = *stored.store;
  PartitionPlan plan = load_plan(store);
  bool edit = parsed.has("--default") || parsed.has("--partitions") || parsed.has("--count") ||
              parsed.has("--different-sizes") || parsed.has("--content") || parsed.has("--table") ||
              parsed.has("--align");
  if (edit) {
    if (parsed.has("--default")) {
      bool keep = plan.different_sizes;  // as the dialog's "Default" button: the check box stays
      plan = PartitionPlan{};
      plan.different_sizes = keep;
    }
    if (parsed.has("--partitions")) apply_partitions(plan, partitions);
    if (parsed.has("--count")) plan.count = static_cast<std::int32_t>(count);
    if (parsed.has("--different-sizes")) plan.different_sizes = different_sizes;
    if (table) plan.table = *table;
    if (parsed.has("--align")) plan.align_mebibyte = align;
    if (!apply_content_options(parsed, ContentPaths::Absolute, &plan, &error)) {
      return usage_error(terminal, "plan", error);
    }
    if (const Outcome failure = store_plan(store, plan)) {
      terminal.err << failure->message() << std::endl;
      return kExitFailed;
    }
  }
  terminal.out << describe_plan(plan) << "Stored in: " << printable(stored.location) << std::endl;
  return kExitOk;
}

}  // namespace kelvorn::cli
