// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/win32/dialog_window.h"

#include <commctrl.h>

#include <algorithm>
#include <vector>

#include "app/win32/layout_picture_paint.h"
#include "app/win32/translations.h"
#include "res/dialog_resource.h"
#include "res/dialog_templates.h"
#include "res/resource.h"

namespace kelvorn::win32 {

namespace {

// Ctrl+A (which arrives as character 1) selects an edit box's whole text.
LRESULT CALLBACK edit_with_select_all(HWND edit, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR, DWORD_PTR) {
  if (message == WM_CHAR && wparam == 1) {
    SendMessageW(edit, EM_SETSEL, 0, -1);
    return 0;
  }
  return DefSubclassProc(edit, message, wparam, lparam);
}

BOOL CALLBACK add_select_all(HWND child, LPARAM) {
  wchar_t class_name[16] = {};
  GetClassNameW(child, class_name, 16);
  if (lstrcmpiW(class_name, L"Edit") == 0) SetWindowSubclass(child, &edit_with_select_all, 1, 0);
  return TRUE;
}

// The owner's property that hands a box its layout picture while it is shown.
constexpr wchar_t kBoxPictureProperty[] = L"kelvorn.picture";

// Moves a message box, as it is first activated, over the middle of the
// window that owns it (kept on that window's monitor).
LRESULT CALLBACK centre_boxes(int code, WPARAM wparam, LPARAM lparam) {
  const auto box = reinterpret_cast<HWND>(wparam);
  wchar_t class_name[16] = {};
  if (code == HCBT_ACTIVATE && GetClassNameW(box, class_name, 16) && lstrcmpW(class_name, L"#32770") == 0 &&
      !GetPropW(box, L"kelvorn.placed")) {
    SetPropW(box, L"kelvorn.placed", reinterpret_cast<HANDLE>(1));
    RECT owner{}, rect{};
    HWND over = GetWindow(box, GW_OWNER);
    if (over && GetWindowRect(over, &owner) && GetWindowRect(box, &rect)) {
      MONITORINFO monitor{};
      monitor.cbSize = sizeof monitor;
      GetMonitorInfoW(MonitorFromWindow(over, MONITOR_DEFAULTTONEAREST), &monitor);
      const LONG width = rect.right - rect.left, height = rect.bottom - rect.top;
      LONG x = (owner.left + owner.right - width) / 2, y = (owner.top + owner.bottom - height) / 2;
      x = std::max(monitor.rcWork.left, std::min(x, monitor.rcWork.right - width));
      y = std::max(monitor.rcWork.top, std::min(y, monitor.rcWork.bottom - height));
      SetWindowPos(box, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // The owner asked for a picture of a layout in this box: it goes below the text.
    if (const auto* picture = over ? static_cast<const DiskPicture*>(GetPropW(over, kBoxPictureProperty)) : nullptr) {
      add_picture_to_box(box, *picture);
    }
  }
  return CallNextHookEx(nullptr, code, wparam, lparam);
}

}  // namespace

HICON program_icon() {
  HICON icon = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(res::IDI_MAINFRAME));
  return icon ? icon : LoadIconW(nullptr, IDI_APPLICATION);
}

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
    SetWindowLongPtrW(window, DWLP_USER, lparam);
    self->window_ = window;
    // TRUE lets the dialog focus its first control; FALSE keeps on_init's choice.
    return self->start() ? FALSE : TRUE;
  }
  if (!self) return FALSE;
  if (message == WM_COMMAND && self->on_command(LOWORD(wparam), HIWORD(wparam))) return TRUE;
  INT_PTR result = FALSE;
  if (self->on_message(message, wparam, lparam, &result)) {
    // A control's colours are the brush itself; every other answer goes
    // through the dialog's message result.
    if (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC) return result;
    SetWindowLongPtrW(window, DWLP_MSGRESULT, result);
    return TRUE;
  }
  return FALSE;
}

bool DialogWindow::start() {
  HICON icon = program_icon();
  SendMessageW(window_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
  SendMessageW(window_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
  if (GetWindowTextLengthW(window_) == 0) SetWindowTextW(window_, kProgramTitle);
  EnumChildWindows(window_, &add_select_all, 0);
  show_texts_in_users_language();
  fill_combo_lists();
  HWND before = GetFocus();
  on_init();
  HWND focused = GetFocus();
  return focused != before && focused && IsChild(window_, focused);
}

void DialogWindow::show_texts_in_users_language() const {
  const res::DialogTemplate& dialog = res::dialog_template(template_id_);
  if (!dialog.caption.empty()) SetWindowTextW(window_, widen(shown(dialog.caption)).c_str());
  // Captions, buttons and check boxes; what an edit box or a list holds is the user's.
  for (HWND child = GetWindow(window_, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    wchar_t class_name[16] = L"";
    if (!GetClassNameW(child, class_name, 16) ||
        (lstrcmpiW(class_name, L"Static") != 0 && lstrcmpiW(class_name, L"Button") != 0))
      continue;
    const int length = GetWindowTextLengthW(child);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    GetWindowTextW(child, text.data(), length + 1);
    text.resize(static_cast<std::size_t>(length));
    if (!text.empty()) SetWindowTextW(child, widen(shown(narrow(text))).c_str());
  }
}

void DialogWindow::fill_combo_lists() const {
  for (const res::ControlTemplate& control : res::dialog_template(template_id_).controls) {
    for (const std::string& entry : control.items) {
      SendDlgItemMessageW(window_, control.id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(widen(entry).c_str()));
    }
  }
}

void DialogWindow::set_item_text(int id, const std::string& text) const {
  // An edit box shows what it is given; a caption or a button the program's text in the user's language.
  wchar_t class_name[16] = L"";
  const bool edit = GetClassNameW(item(id), class_name, 16) && lstrcmpiW(class_name, L"Edit") == 0;
  SetDlgItemTextW(window_, id, widen(edit ? text : shown(text)).c_str());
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

BoxAnswer DialogWindow::show_box(const BoxRequest& asked) const {
  const BoxRequest request = shown_box(asked);
  // The box's own button becomes a question below the text, No the default.
  const bool extra = request.buttons == BoxButtons::Ok && !request.extra_button.empty();
  const bool question = request.buttons == BoxButtons::YesNo || extra;
  UINT flags = box_icon(request.icon) | (question ? MB_YESNO : MB_OK);
  if (extra || (question && request.default_button == BoxAnswer::No)) flags |= MB_DEFBUTTON2;
  const std::string text = extra ? request.text + "\r\n\r\n" + request.extra_button + "?" : request.text;
  if (request.picture) SetPropW(window_, kBoxPictureProperty, const_cast<DiskPicture*>(&*request.picture));
  HHOOK placing = SetWindowsHookExW(WH_CBT, &centre_boxes, nullptr, GetCurrentThreadId());
  const int answer = MessageBoxW(window_, widen(text).c_str(), kProgramTitle, flags);
  if (placing) UnhookWindowsHookEx(placing);
  if (request.picture) RemovePropW(window_, kBoxPictureProperty);
  if (extra) return answer == IDYES ? BoxAnswer::Extra : BoxAnswer::Ok;
  if (!question) return BoxAnswer::Ok;
  return answer == IDYES ? BoxAnswer::Yes : BoxAnswer::No;
}

}  // namespace kelvorn::win32
