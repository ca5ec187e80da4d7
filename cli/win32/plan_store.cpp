// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/plan_text.h"
#include "settings/win32/registry_settings_store.h"

namespace kelvorn::cli {

PlanStore plan_store(const ParsedArguments& parsed) {
  if (parsed.has("--settings")) return {nullptr, "--settings is not available on Windows: the plan lives in the registry"};
  auto store = std::make_unique<RegistrySettingsStore>();
  std::string location = "HKEY_CURRENT_USER\\" + store->application_key() + "\\Settings";
  return {std::move(store), location};
}

// The registry key is always a store of its own kind.
std::optional<int> refuse_unusable_store(const ParsedArguments&, Terminal&) { return std::nullopt; }

}  // namespace kelvorn::cli
