// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/about_dlg.h"

#include "res/resource.h"

namespace kelvorn {

// Builds the whole dialog from the IDD_ABOUTBOX template through the base class.
CAboutDlg::CAboutDlg(QWidget* parent) : TemplateDialog(res::IDD_ABOUTBOX, parent) {}

}  // namespace kelvorn
