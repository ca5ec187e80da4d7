// SPDX-License-Identifier: GPL-3.0-or-later
// A settings dialog as the main window's logic opens it: the shared settings
// logic, run modally by the front end's own dialog.
#pragma once

#include "ui/settings_presenter.h"

namespace kelvorn {

class SettingsDialog : public SettingsPresenter {
 public:
  using SettingsPresenter::SettingsPresenter;
  // Runs the dialog modally over the main window; true when it ended with OK.
  virtual bool run_modal() = 0;
};

}  // namespace kelvorn
