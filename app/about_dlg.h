// SPDX-License-Identifier: GPL-3.0-or-later
// The About box: icon, program name and version, and OK.
#pragma once

#include "app/template_dialog.h"

namespace kelvorn {

class CAboutDlg : public TemplateDialog {
  Q_OBJECT

 public:
  explicit CAboutDlg(QWidget* parent = nullptr);
};

}  // namespace kelvorn
