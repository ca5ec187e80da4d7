// SPDX-License-Identifier: GPL-3.0-or-later
// A settings store held in memory, which can be told to refuse every write
// (as a store on a full or read-only disk does), naming why.
#pragma once

#include <map>
#include <string>

#include "disk/plan.h"

namespace kelvorn::test {

class MemorySettingsStore : public SettingsStore {
 public:
  // Non-empty: every write is refused, and commit() says this.
  std::string refusal;
  std::map<std::string, std::string> values;  // "section/key" -> text

  std::string read_text(const std::string& section, const std::string& key, const std::string& fallback) override {
    auto found = values.find(section + "/" + key);
    return found == values.end() ? fallback : found->second;
  }
  void write_text(const std::string& section, const std::string& key, const std::string& text) override {
    if (refusal.empty()) values[section + "/" + key] = text;
  }
  Outcome commit() override {
    if (refusal.empty()) return {};
    return system_failure(refusal);
  }
};

}  // namespace kelvorn::test
