// SPDX-License-Identifier: GPL-3.0-or-later
// The dialog templates as Windows takes them: an in-memory DLGTEMPLATE with
// its DLGITEMTEMPLATEs (16-bit words, items on 32-bit boundaries), built from
// the one table of controls in dialog_templates.cpp, so that the Windows
// dialogs and the Qt ones share their layouts and control ids. Combo-box
// lists are not part of a template: the dialog fills them from the table.
#pragma once

#include <cstdint>
#include <vector>

#include "res/dialog_templates.h"

namespace kelvorn::res {

// Window and control styles of the Windows SDK that the templates use.
enum : std::uint32_t {
  kWsPopup = 0x80000000u, kWsChild = 0x40000000u, kWsVisible = 0x10000000u, kWsDisabled = 0x08000000u,
  kWsCaption = 0x00C00000u, kWsBorder = 0x00800000u, kWsVScroll = 0x00200000u, kWsSysMenu = 0x00080000u,
  kWsTabStop = 0x00010000u, kWsMinimizeBox = 0x00020000u,
  kDsSetFont = 0x40u, kDsModalFrame = 0x80u, kDsCenter = 0x0800u,
  kBsPushButton = 0, kBsDefPushButton = 1, kBsAutoCheckBox = 3,
  kSsLeft = 0, kSsCenter = 1, kSsRight = 2, kSsIcon = 3, kSsOwnerDraw = 0x0Du, kSsNoPrefix = 0x80u, kSsNotify = 0x100u,
  kCbsDropDownList = 3,
  kEsAutoHScroll = 0x80u, kEsReadOnly = 0x800u, kEsNumber = 0x2000u,
  kWsExClientEdge = 0x200u,
};

// The predefined window classes, by atom.
enum : std::uint16_t { kClassButton = 0x80, kClassEdit = 0x81, kClassStatic = 0x82, kClassComboBox = 0x85 };

struct ControlStyle {
  std::uint32_t style;
  std::uint32_t ex_style;
  std::uint16_t window_class;
};

// The Windows style of one control of the table.
ControlStyle control_style(const ControlTemplate& control);

// The style of a dialog: a modal popup with caption and system menu, the
// font of the template, centred; the main dialog can be minimised.
std::uint32_t dialog_style(const DialogTemplate& dialog);

// The whole template, ready for DialogBoxIndirectParamW.
std::vector<std::uint16_t> build_dialog_resource(const DialogTemplate& dialog);

}  // namespace kelvorn::res
