// SPDX-License-Identifier: GPL-3.0-or-later
// The settings store of the Windows programs: the registry, one REG_SZ value
// per key, under HKEY_CURRENT_USER\software\<application>\<section>, where the
// application is the executable's file name without its extension. Opening a
// section creates the application key and the section key when they are
// missing, on reading as well as on writing. A value that cannot be read gives
// its fallback; a write that fails is dropped. Neither is reported.
#pragma once

#include <string>

#include "disk/plan.h"

namespace kelvorn {

class RegistrySettingsStore : public SettingsStore {
 public:
  RegistrySettingsStore();                                  // named after the running program
  explicit RegistrySettingsStore(std::string application);  // another application's key (tests)

  std::string read_text(const std::string& section, const std::string& key, const std::string& fallback) override;
  void write_text(const std::string& section, const std::string& key, const std::string& text) override;

  // "software\<application>": the key below HKEY_CURRENT_USER.
  std::string application_key() const { return "software\\" + application_; }

 private:
  std::string application_;
};

// The running executable's file name without its extension ("kelvorn-cli").
std::string executable_base_name();

}  // namespace kelvorn
