// SPDX-License-Identifier: GPL-3.0-or-later
// The dialog templates: every dialog's size, caption and font, and each of its
// controls with kind, id, text, style and place, all in dialog units. The
// dialog classes build their windows from these tables (app/template_dialog.h).
#pragma once

#include <string>
#include <vector>

namespace kelvorn::res {

enum class ControlKind {
  PushButton,
  DefPushButton,  // the dialog's default button (the Enter key)
  Static,         // text
  Icon,           // the program's icon
  ComboList,      // drop-down list: a closed list the user picks from
  Edit,
  CheckBox,
  LayoutPicture,  // the bar of the disk's layout, which the program draws itself
};

// Style bits of a control.
enum : unsigned {
  kHidden = 1u << 0,    // not visible
  kDisabled = 1u << 1,
  kCentre = 1u << 2,    // text centred
  kRight = 1u << 3,     // text right-aligned
  kNoPrefix = 1u << 4,  // '&' is shown as it stands
  kReadOnly = 1u << 5,
  kNumber = 1u << 6,    // digits only
  kVScroll = 1u << 7,
  kWordWrap = 1u << 8,  // text wraps onto as many lines as the control is high
};

struct ControlTemplate {
  ControlKind kind;
  int id;             // IDC_STATIC (-1) for captions nobody addresses
  std::string text;
  int x, y, cx, cy;   // dialog units
  unsigned style = 0;
  std::vector<std::string> items = {};  // initial list of a combo box
};

struct DialogTemplate {
  int id;
  std::string caption;
  int cx, cy;                 // client size, dialog units
  std::string font_name;      // the Windows face the template names; see template_dialog.cpp
  int font_points;
  std::vector<ControlTemplate> controls;  // in tab order
};

// A place in dialog units.
struct DialogRect {
  int x, y, cx, cy;
};

// The main dialog's controls that the front ends add to template 102: the
// line under the list (the chosen disk's identity in full, or what to do when
// the list is empty) and the progress bar under the status line.
inline constexpr DialogRect kMainIdentityPlace{7, 21, 316, 19};
inline constexpr DialogRect kMainProgressPlace{7, 58, 316, 10};

// Template 9, 100 or 102.
const DialogTemplate& dialog_template(int id);

// String table.
std::string load_string(int id);

}  // namespace kelvorn::res
