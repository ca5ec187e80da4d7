// The settings store of the desktop program and the command line: a per-user
// INI file, read and written through QSettings.
//
// By default the file is kelvorn/kelvorn.ini in the user's configuration
// directory ($XDG_CONFIG_HOME, usually ~/.config). Sections are INI groups
// ("[Settings]"), keys are stored as given. A store that cannot be read gives
// every value's fallback; one that cannot be written drops the writes. Neither
// is reported.
#pragma once

#include <memory>
#include <string>

#include "job/plan.h"

class QSettings;

namespace kelvorn {

class FileSettingsStore : public SettingsStore {
 public:
  FileSettingsStore();                             // the user's store
  explicit FileSettingsStore(const std::string& path);  // a store at another file (tests, --settings)
  ~FileSettingsStore() override;

  std::string read_text(const std::string& section, const std::string& key, const std::string& fallback) override;
  // Writes through to the file at once.
  void write_text(const std::string& section, const std::string& key, const std::string& text) override;

  // Where the store lives.
  std::string path() const;

 private:
  std::unique_ptr<QSettings> settings_;
};

// The user's store file: <configuration directory>/kelvorn/kelvorn.ini.
std::string default_settings_path();

}  // namespace kelvorn
