// SPDX-License-Identifier: GPL-3.0-or-later
// The program's dialog templates and string table. Coordinates are dialog
// units: a horizontal unit is a quarter of the dialog font's average character
// width, a vertical unit an eighth of its height.
#include "res/dialog_templates.h"

#include <map>
#include <stdexcept>

#include "kelvorn_version.h"
#include "registry/file_systems.h"
#include "res/resource.h"

namespace kelvorn::res {
namespace {

using K = ControlKind;

// The type list: entry k names the file system stored as code k.
std::vector<std::string> type_names() {
  std::vector<std::string> names;
  for (PartitionType code = 0; const FileSystem* kind = find_file_system(code); ++code) names.emplace_back(kind->name());
  return names;
}

DialogTemplate main_template() {
  // Wide enough for the list's entries and "Removable Only", the Show All
  // button's second text.
  return {IDD_MAIN, "Kelvorn", 330, 110, "MS Shell Dlg", 8, {
      {K::DefPushButton, IDOK,               "OK",                  256, 87,  16,  16, kHidden},
      {K::PushButton,    IDCANCEL,           "Exit",                273, 87,  50,  16},
      {K::ComboList,     IDC_DISK_LIST,      "",                     66,  7, 180, 114, kVScroll},
      {K::Static,        IDC_STATIC,         "Select USB Stick:",     7,  9,  57,   8},
      {K::PushButton,    IDC_SHOW_ALL,       "Show All",            252,  7,  71,  13},
      {K::PushButton,    IDC_FORMAT,         "Format",              123, 76,  83,  27},
      {K::Static,        IDC_STATUS,         "",                      7, 42, 316,  15, kCentre | kNoPrefix},
      {K::PushButton,    IDC_CHECK_CAPACITY, "Check capacity...",     7, 71,  66,  14},
      {K::PushButton,    IDC_SETTINGS,       "Settings...",           7, 89,  66,  14},
  }};
}

DialogTemplate about_template() {
  // KELVORN_VERSION has to be a string literal, because the compiler joins it to the text before
  // it.
  return {IDD_ABOUTBOX, "About Kelvorn", 235, 55, "MS Shell Dlg", 8, {
      {K::Icon,          IDC_STATIC, "",                     11, 17,  20, 20},
      {K::Static,        IDC_STATIC, "Kelvorn Version " KELVORN_VERSION,  40, 10, 119,  8, kNoPrefix},
      {K::DefPushButton, IDOK,       "OK",                  178,  7,  50, 16},
  }};
}

// The template moved down by room for the bar of the layout, which goes above
// its controls (first in the list; it takes no focus).
DialogTemplate with_picture_above(DialogTemplate t) {
  constexpr int kPictureHeight = 30, kRoom = kPictureHeight + 6;
  for (ControlTemplate& control : t.controls) control.y += kRoom;
  t.cy += kRoom;
  t.controls.insert(t.controls.begin(), {K::LayoutPicture, IDC_LAYOUT_PICTURE, "", 7, 7, t.cx - 14, kPictureHeight});
  return t;
}

DialogTemplate settings_template() {
  DialogTemplate t{IDD_SETTINGS, "", 282, 221, "MS Shell Dlg", 8, {
      {K::Static,     IDC_STATIC,          "Partitions:",             7,  9,  39,   8},
      {K::ComboList,  IDC_COUNT,           "",                       49,  7,  27, 114, kVScroll,
       {"1", "2", "3", "4", "5", "6", "7", "8"}},
      {K::CheckBox,   IDC_DIFFERENT_SIZES, "Enter different sizes", 117,  9,  79,  10},
  }};
  // One row per partition: caption, type, "Label:", label, "Size:", size, "MB",
  // and plan mode's "Files..." with the folder in the place of the sizes. The
  // template's order is the tab order: row by row, each label followed by its
  // "Files..." button.
  const int row_top[8] = {36, 54, 72, 91, 109, 127, 145, 164};
  const std::vector<std::string> types = type_names();
  for (int r = 0; r < 8; ++r) {
    const RowIds& ids = kRowIds[r];
    const int y = row_top[r];
    const unsigned size_style = kNumber | (r == 7 ? kReadOnly : 0u);
    t.controls.insert(t.controls.end(), {
        {K::Static,     ids.caption,       "Partition " + std::to_string(r + 1) + ":", 7, y + 2, 40, 8},
        {K::ComboList,  ids.type,          "",         49, y,      39, 50, kVScroll, types},
        {K::Static,     ids.label_caption, "Label:",   89, y + 2,  20,  8},
        {K::Edit,       ids.label,         "",        111, y,      62, 12},
        {K::PushButton, ids.files,         "Files...", 175, y,     34, 12},
        {K::Static,     ids.content,       "",        212, y + 2,  63,  8, kNoPrefix},
        {K::Static,     ids.size_caption,  "Size:",   175, y + 2,  16,  8},
        {K::Edit,       ids.size,          "",        192, y,      40, 12, size_style},
        {K::Static,     ids.mb,            "MB",      234, y + 2,  41,  8, kRight},
    });
  }
  t.controls.insert(t.controls.end(), {
      {K::CheckBox,  IDC_CAPACITY_CHECK, "Check the real capacity of sticks first",   7, 22, 150, 10},
      {K::Static,    IDC_TABLE_CAPTION,  "Table:",                                   205,  9,  24,  8},
      {K::ComboList, IDC_TABLE,          "",                                         230,  7,  45, 50, kVScroll, {"MBR", "GPT"}},
      {K::CheckBox,  IDC_ALIGN,          "Align partitions to 1 MB",                 175, 22, 100, 10},
  });
  t.controls.insert(t.controls.end(), {
      {K::PushButton,    IDC_DEFAULT,          "Default",    7, 200,  50, 14},
      {K::PushButton,    IDC_OK_BUTTON,        "OK",       225, 200,  50, 14},
      {K::PushButton,    IDCANCEL,             "Cancel",   169, 200,  50, 14},
      {K::Static,        IDC_CYLINDER_HEADING, "Cylinder", 192,  27,  40,  8, kCentre},
      {K::Static,        IDC_TOTALS,           "Static",    84,  14, 191,  8, kRight},
      // Above the buttons, on two lines: a label's problem as it is typed,
      // and in size mode what the sizes add up to.
      {K::Static,        IDC_NOTE,             "",           7, 180, 268, 17, kNoPrefix | kWordWrap},
      {K::DefPushButton, IDOK,                 "OK",       109, 200,  28, 14, kHidden},
  });
  return with_picture_above(t);
}

}  // namespace

// The templates are built together on the first call and live until the program ends, so callers
// may keep the reference. An unknown id throws.
const DialogTemplate& dialog_template(int id) {
  static const std::map<int, DialogTemplate> templates = {
      {IDD_MAIN, main_template()}, {IDD_ABOUTBOX, about_template()}, {IDD_SETTINGS, settings_template()}};
  auto it = templates.find(id);
  if (it == templates.end()) throw std::out_of_range("no dialog template " + std::to_string(id));
  return it->second;
}

// Unlike dialog_template, an unknown id is no error here and gives an empty string.
std::string load_string(int id) {
  static const std::map<int, std::string> strings = {
      {IDS_ABOUTBOX, "&About Kelvorn..."},
  };
  auto it = strings.find(id);
  return it == strings.end() ? std::string() : it->second;
}

}  // namespace kelvorn::res
