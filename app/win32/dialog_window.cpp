// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/win32/dialog_window.h"

#include <vector>

#include "res/dialog_resource.h"
#include "res/dialog_templates.h"

namespace kelvorn::win32 {

// Runs a modal dialog from a template built in memory and routes its messages to virtual handlers.
// run() blocks until end() is called, so the template buffer outlives the dialog, and passes
// `this` as the init parameter. procedure() stores that pointer in the window at WM_INITDIALOG and
// recovers it for later messages. The item helpers work through window_, so they are usable only
// from on_init() onwards.
INT_PTR DialogWindow::run(HWND owner) {
  std::vector<std::uint16_t> resource = res::build_dialog_resource(res::dialog_template(template_id_));
  return DialogBoxIndirectParamW(GetModuleHandleW(nullptr), reinterpret_cast<LPCDLGTEMPLATEW>(resource.data()),
                                 owner, &DialogWindow::procedure, reinterpret_cast<LPARAM>(this));
}

INT_PTR CALLBACK DialogWindow::procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* self = reinterpret_cast<DialogWindow*>(GetWindowLongPtrW(window, DWLP_USER));
  if (message == WM_INITDIALOG) {
    self = reinterpret_cast<DialogWindow*>(lparam);
    // window_ and the combo lists are ready before on_init(), so an override can use the item
    // helpers and select entries at once.
    SetWindowLongPtrW(window, DWLP_USER, lparam);
    self->window_ = window;
    self->fill_combo_lists();
    self->on_init();
    return TRUE;
  }
  // Some messages, WM_SETFONT among them, arrive before WM_INITDIALOG, when no object is stored
  // yet.
  if (!self) return FALSE;
  // A command that on_command() declines is still offered to on_message().
  if (message == WM_COMMAND && self->on_command(LOWORD(wparam), HIWORD(wparam))) return TRUE;
  INT_PTR result = FALSE;
  if (self->on_message(message, wparam, lparam, &result)) {
    // Returning TRUE only says "handled"; the sender gets its answer from DWLP_MSGRESULT, set last
    // because nested messages may overwrite it.
    SetWindowLongPtrW(window, DWLP_MSGRESULT, result);
    return TRUE;
  }
  return FALSE;
}

void DialogWindow::fill_combo_lists() const {
  for (const res::ControlTemplate& control : res::dialog_template(template_id_).controls) {
    for (const std::string& entry : control.items) {
      SendDlgItemMessageW(window_, control.id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(widen(entry).c_str()));
    }
  }
}

void DialogWindow::set_item_text(int id, const std::string& text) const {
  SetDlgItemTextW(window_, id, widen(text).c_str());
}

std::string DialogWindow::item_text(int id) const {
  int length = GetWindowTextLengthW(item(id));
  // One extra place for the terminator: "abc" has length 3, needs 4, and is cut back to 3 below.
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  GetDlgItemTextW(window_, id, text.data(), length + 1);
  text.resize(static_cast<std::size_t>(length));
  return narrow(text);
}

int DialogWindow::combo_selection(int id) const {
  // CB_ERR (-1) when nothing is selected; select_combo() with -1 clears the selection.
  return static_cast<int>(SendDlgItemMessageW(window_, id, CB_GETCURSEL, 0, 0));
}

void DialogWindow::select_combo(int id, int index) const {
  SendDlgItemMessageW(window_, id, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

namespace {

UINT box_icon(MessageIcon icon) {
  switch (icon) {
    case MessageIcon::Information:
      return MB_ICONINFORMATION;
    case MessageIcon::Question:
      return MB_ICONQUESTION;
    case MessageIcon::Warning:
      return MB_ICONWARNING;
    case MessageIcon::Error:
      return MB_ICONERROR;
    case MessageIcon::None:
      break;
  }
  return 0;
}

}  // namespace

BoxAnswer DialogWindow::show_box(const BoxRequest& request) const {
  // The box's own button becomes a question below the text, No the default.
  const bool extra = request.buttons == BoxButtons::Ok && !request.extra_button.empty();
  const bool question = request.buttons == BoxButtons::YesNo || extra;
  UINT flags = box_icon(request.icon) | (question ? MB_YESNO : MB_OK);
  if (extra || (question && request.default_button == BoxAnswer::No)) flags |= MB_DEFBUTTON2;
  // Text "Failed" with extra button "Retry" reads "Failed", a blank line, then "Retry?"; Yes gives
  // Extra, No gives Ok.
  const std::string text = extra ? request.text + "\r\n\r\n" + request.extra_button + "?" : request.text;
  const int answer = MessageBoxW(window_, widen(text).c_str(), L"Kelvorn", flags);
  if (extra) return answer == IDYES ? BoxAnswer::Extra : BoxAnswer::Ok;
  if (!question) return BoxAnswer::Ok;
  // Whatever is not IDYES counts as No, including the 0 returned when the box could not be
  // created.
  return answer == IDYES ? BoxAnswer::Yes : BoxAnswer::No;
}

}  // namespace kelvorn::win32
