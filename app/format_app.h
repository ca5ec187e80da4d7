// SPDX-License-Identifier: GPL-3.0-or-later
// The application: places the settings store, runs the main window modally,
// and ends the program when it closes.
#pragma once

#include <QApplication>
#include <memory>

#include "os/disk_access.h"
#include "base/seams.h"
#include "settings/settings_store.h"

namespace kelvorn {

class CFormatApp : public QApplication {
  Q_OBJECT

 public:
  CFormatApp(int& argc, char** argv);
  ~CFormatApp() override;

  // Runs the main window over the disks `access` reaches, whose runs stamp
  // the disks with `context`'s seams; false: the program has nothing left to do.
  bool InitInstance(const RunContext& context, const FrontEndDiskAccess& access);

  SettingsStore* settings() { return store_.get(); }

 private:
  std::unique_ptr<FileSettingsStore> store_;
};

}  // namespace kelvorn
