// SPDX-License-Identifier: GPL-3.0-or-later
#include "res/dialog_resource.h"

#include "res/resource.h"

namespace kelvorn::res {

namespace {

// Serialises a dialog from the control table into the run of 16-bit words that Windows reads as a
// dialog template. build_dialog_resource writes the header with the style from dialog_style, then
// one item per control with the styles and class from control_style. The put helpers append to one
// shared vector, so the order of the calls is the binary layout: a field added, dropped or moved
// shifts all that follows it.
void put32(std::vector<std::uint16_t>& out, std::uint32_t value) {
  // Low word first, as a little-endian 32-bit field lies in memory: 0x80C808C0 goes out as 0x08C0,
  // then 0x80C8.
  out.push_back(static_cast<std::uint16_t>(value));
  out.push_back(static_cast<std::uint16_t>(value >> 16));
}

// The template texts are ASCII: each byte is one UTF-16 unit.
void put_text(std::vector<std::uint16_t>& out, const std::string& text) {
  for (unsigned char c : text) out.push_back(c);
  out.push_back(0);
}

// Each value takes one word and must fit a signed 16-bit integer; -1 becomes 0xFFFF.
void put_rect(std::vector<std::uint16_t>& out, int x, int y, int cx, int cy) {
  for (int v : {x, y, cx, cy}) out.push_back(static_cast<std::uint16_t>(static_cast<std::int16_t>(v)));
}

}  // namespace

ControlStyle control_style(const ControlTemplate& control) {
  std::uint32_t style = kWsChild;
  if (!(control.style & kHidden)) style |= kWsVisible;
  if (control.style & kDisabled) style |= kWsDisabled;
  switch (control.kind) {
    case ControlKind::PushButton:
      return {style | kWsTabStop | kBsPushButton, 0, kClassButton};
    case ControlKind::DefPushButton:
      return {style | kWsTabStop | kBsDefPushButton, 0, kClassButton};
    case ControlKind::CheckBox:
      return {style | kWsTabStop | kBsAutoCheckBox, 0, kClassButton};
    case ControlKind::Static: {
      // With both bits set, kCentre wins over kRight; with neither, the text is left-aligned.
      std::uint32_t align = (control.style & kCentre) ? kSsCenter : (control.style & kRight) ? kSsRight : kSsLeft;
      return {style | align | ((control.style & kNoPrefix) ? kSsNoPrefix : 0u), 0, kClassStatic};
    }
    case ControlKind::Icon:
      return {style | kSsIcon, 0, kClassStatic};
    case ControlKind::LayoutPicture:  // mouse messages for the tips over its blocks
      return {style | kSsOwnerDraw | kSsNotify, 0, kClassStatic};
    case ControlKind::ComboList:
      return {style | kWsTabStop | kCbsDropDownList | ((control.style & kVScroll) ? kWsVScroll : 0u), 0,
              kClassComboBox};
    case ControlKind::Edit:
      // A visible, enabled field with kNumber and kReadOnly comes to 0x50012880.
      return {style | kWsTabStop | kEsAutoHScroll | ((control.style & kNumber) ? kEsNumber : 0u) |
                  ((control.style & kReadOnly) ? kEsReadOnly : 0u),
              kWsExClientEdge, kClassEdit};
  }
  // Reached only by a value outside the enumeration, since each enumerator returns within the
  // switch.
  return {style, 0, kClassStatic};
}

std::uint32_t dialog_style(const DialogTemplate& dialog) {
  // kDsSetFont announces a point size and face name after the caption, so the flag and those two
  // fields must stay or go together.
  std::uint32_t style = kWsPopup | kWsCaption | kWsSysMenu | kDsModalFrame | kDsSetFont | kDsCenter;
  return dialog.id == IDD_MAIN ? style | kWsMinimizeBox : style;
}

std::vector<std::uint16_t> build_dialog_resource(const DialogTemplate& dialog) {
  std::vector<std::uint16_t> out;
  put32(out, dialog_style(dialog));
  put32(out, 0);  // extended style
  // Must equal the number of items the loop writes, as Windows reads that many.
  out.push_back(static_cast<std::uint16_t>(dialog.controls.size()));
  put_rect(out, 0, 0, dialog.cx, dialog.cy);
  out.push_back(0);  // no menu
  out.push_back(0);  // the dialog class
  put_text(out, dialog.caption);
  out.push_back(static_cast<std::uint16_t>(dialog.font_points));
  put_text(out, dialog.font_name);
  for (const ControlTemplate& control : dialog.controls) {
    // Texts vary in length, so an item can end on an odd word. A control with the text "OK" takes
    // 15 words, and the next one needs a padding word first.
    if (out.size() % 2) out.push_back(0);  // every item starts on a 32-bit boundary
    ControlStyle style = control_style(control);
    put32(out, style.style);
    put32(out, style.ex_style);
    put_rect(out, control.x, control.y, control.cx, control.cy);
    out.push_back(static_cast<std::uint16_t>(control.id));  // IDC_STATIC becomes 0xFFFF
    // Marks the next word as a class atom; without it the class would be read as a name string.
    out.push_back(0xFFFF);
    out.push_back(style.window_class);
    put_text(out, control.text);
    out.push_back(0);  // no creation data
  }
  return out;
}

}  // namespace kelvorn::res
