// SPDX-License-Identifier: GPL-3.0-or-later
#include <iostream>

#include "cli/cli.h"
#include "cli/plan_text.h"
#include "settings/settings_store.h"

namespace kelvorn::cli {

// Picks the settings file for the plan, the one --settings names or else the default.
// refuse_unusable_store makes the same choice with a short-lived store of its own, so it needs no
// PlanStore.
PlanStore plan_store(const ParsedArguments& parsed) {
  auto store = parsed.has("--settings") ? std::make_unique<FileSettingsStore>(parsed.value("--settings"))
                                        : std::make_unique<FileSettingsStore>();
  // The path is taken before the move below, which leaves `store` null.
  std::string location = store->path();
  return {std::move(store), location};
}

std::optional<int> refuse_unusable_store(const ParsedArguments& parsed, Terminal& terminal) {
  const FileSettingsStore store = parsed.has("--settings") ? FileSettingsStore(parsed.value("--settings"))
                                                           : FileSettingsStore();
  std::string unusable = store.unusable();
  if (unusable.empty()) return std::nullopt;
  terminal.err << "can't read the plan from " << unusable << std::endl;
  return kExitFailed;
}

}  // namespace kelvorn::cli
