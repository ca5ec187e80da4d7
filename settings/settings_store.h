// SPDX-License-Identifier: GPL-3.0-or-later
// The settings store of the desktop program and the command line: a per-user
// INI file, read and written through QSettings.
//
// By default the file is kelvorn/kelvorn.ini in the user's configuration
// directory ($XDG_CONFIG_HOME, usually ~/.config). Sections are INI groups
// ("[Settings]"), keys are stored as given. A store that cannot be read gives
// every value's fallback. Only a regular file is ever read or written: a FIFO,
// device node, socket or folder at the path is left alone (reading it could
// wait for ever, writing would replace it). A write that cannot be made is
// dropped and reported by commit. The folders of the file that do not
// exist yet are made (readable by the owner only, as the XDG convention asks)
// before the file. A plan is written as a whole: a
// stopped writer leaves the old file or the new one.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "disk/plan.h"

class QSettings;

namespace kelvorn {

class FileSettingsStore : public SettingsStore {
 public:
  FileSettingsStore();                             // the user's store
  explicit FileSettingsStore(const std::string& path);  // a store at another file (tests, --settings)
  ~FileSettingsStore() override;
  FileSettingsStore(FileSettingsStore&&) noexcept;

  std::string read_text(const std::string& section, const std::string& key, const std::string& fallback) override;
  // Kept (and read back) until commit; nothing once a write has failed.
  void write_text(const std::string& section, const std::string& key, const std::string& text) override;
  // Replaces the file with one holding the old values and the kept ones: a
  // new file beside it, synced, renamed over it in one step. Refused with
  // "PATH: REASON" for the first write that failed, with the system's reason.
  Outcome commit() override;

  // Where the store lives.
  std::string path() const { return path_; }
  // "PATH: is a FIFO, not a settings file" when something other than a
  // regular file is at the path (the store then reads every fallback); empty
  // otherwise, also when there is no file yet.
  std::string unusable() const;

 private:
  std::string path_;
  std::string type_problem_;  // what is at the path when it is not a regular file
  std::string write_failure_;  // "PATH: REASON" of the first write that failed; later writes are dropped
  std::unique_ptr<QSettings> settings_;  // null when unusable
  std::map<std::string, std::string> pending_;  // "section/key" -> text, until commit
};

// The user's store file: <configuration directory>/kelvorn/kelvorn.ini.
std::string default_settings_path();

// Why a settings file at `path` could not be written now ("is a FIFO, not a
// settings file", "Permission denied", "Read-only file system"), checked
// without writing; empty when it could.
std::string settings_write_problem(const std::string& path);

}  // namespace kelvorn
