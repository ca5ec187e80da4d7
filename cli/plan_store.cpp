#include "cli/plan_text.h"
#include "job/settings_store.h"

namespace kelvorn::cli {

PlanStore plan_store(const ParsedArguments& parsed) {
  auto store = parsed.has("--settings") ? std::make_unique<FileSettingsStore>(parsed.value("--settings"))
                                        : std::make_unique<FileSettingsStore>();
  std::string location = store->path();
  return {std::move(store), location};
}

}  // namespace kelvorn::cli
