// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/win32/main_dlg.h"

#include <commctrl.h>
#include <dbt.h>
#include <windowsx.h>

#include <algorithm>
#include <cwchar>
#include <memory>

#include "app/win32/settings_dlg.h"
#include "app/win32/translations.h"
#include "res/dialog_templates.h"
#include "res/resource.h"
#include "ui/button_texts.h"

namespace kelvorn::win32 {

namespace {

// Work handed to the dialog's thread: sent (wparam 0, lparam the caller's
// std::function) or posted (wparam 1, lparam a std::function to take over).
constexpr UINT kRunMessage = WM_APP + 1;

// Turns a place given as corner and size into the edges a RECT holds, still in dialog units: x 10
// with cx 50 gives left 10 and right 60. The conversion to pixels is left to add_child.
constexpr RECT dialog_rect(const res::DialogRect& place) {
  return {place.x, place.y, place.x + place.cx, place.y + place.cy};
}
// The bar's full range. show_progress hands its permille over as the bar's position unscaled, so
// this has to stay 1000 for 500 to stand at the middle.
constexpr int kProgressSteps = 1000;

// F5 in a dialog's message loop, whichever control has the focus: the
// dialog it belongs to gets "Refresh" (a dialog without that command ignores it).
LRESULT CALLBACK dialog_keys(int code, WPARAM wparam, LPARAM lparam) {
  const MSG* message = reinterpret_cast<const MSG*>(lparam);
  if (code == MSGF_DIALOGBOX && message->message == WM_KEYDOWN && message->wParam == VK_F5) {
    // Posted, not sent, so the hook returns before the refresh starts. The focused window may be a
    // control or a part of one, hence the walk up to its top-level window.
    PostMessageW(GetAncestor(message->hwnd, GA_ROOT), WM_COMMAND, MAKEWPARAM(res::IDM_REFRESH, BN_CLICKED), 0);
    // A nonzero answer tells the message loop that the key is dealt with, so the focused control
    // does not get it as well.
    return TRUE;
  }
  return CallNextHookEx(nullptr, code, wparam, lparam);
}

class CAboutDlg : public DialogWindow {
 public:
  CAboutDlg() : DialogWindow(res::IDD_ABOUTBOX) {}

 protected:
  void on_init() override {
    for (const res::ControlTemplate& control : res::dialog_template(res::IDD_ABOUTBOX).controls) {
      if (control.kind != res::ControlKind::Icon) continue;
      // The icon control has no id of its own: it is the first static of the box.
      HWND icon = FindWindowExW(window(), nullptr, L"Static", nullptr);
      SendMessageW(icon, STM_SETICON, reinterpret_cast<WPARAM>(program_icon()), 0);
    }
  }
  // Enter arrives here as IDOK, Escape and the close box as IDCANCEL, so each of them closes the
  // box just as its button does.
  bool on_command(int id, int) override {
    if (id != IDOK && id != IDCANCEL) return false;
    end(id);
    return true;
  }
};

// A child control at `units` (dialog units) of `dialog`, in the dialog's font.
HWND add_child(HWND dialog, const wchar_t* window_class, DWORD style, RECT units, int id) {
  // Converts the edges in place by the dialog's font, so width and height may be taken from them
  // only after this call.
  MapDialogRect(dialog, &units);
  // For a child window the menu parameter carries the control's id. WS_VISIBLE is not added here:
  // a control whose `style` lacks it, such as the progress bar, starts hidden.
  HWND child = CreateWindowExW(0, window_class, L"", WS_CHILD | style, units.left, units.top,
                               units.right - units.left, units.bottom - units.top, dialog,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
  // A new control draws in the system font until it is told otherwise.
  SendMessageW(child, WM_SETFONT, SendMessageW(dialog, WM_GETFONT, 0, 0), FALSE);
  return child;
}

// The open list as wide as its longest entry, so that each shows whole.
void widen_drop_down(HWND list) {
  HDC context = GetDC(list);
  // A fresh device context has the system font selected; without the list's own font the widths
  // measured below would be wrong for what the list draws.
  HGDIOBJ old_font = SelectObject(context, reinterpret_cast<HFONT>(SendMessageW(list, WM_GETFONT, 0, 0)));
  LONG widest = 0;
  const auto count = SendMessageW(list, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    // CB_GETLBTEXTLEN leaves out the terminating null that CB_GETLBTEXT writes, hence one
    // character more.
    std::wstring text(static_cast<std::size_t>(SendMessageW(list, CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0)) + 1, L'\0');
    SendMessageW(list, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text.data()));
    SIZE extent{};
    GetTextExtentPoint32W(context, text.c_str(), static_cast<int>(wcslen(text.c_str())), &extent);
    widest = std::max(widest, extent.cx);
  }
  SelectObject(context, old_font);
  ReleaseDC(list, context);
  // The two scroll bar widths leave room for a vertical scroll bar and the margins: a longest
  // entry of 300 pixels with bars of 17 asks for 334. An empty list asks for the bars alone, and
  // Windows never makes the open list narrower than the combo box.
  SendMessageW(list, CB_SETDROPPEDWIDTH, static_cast<WPARAM>(widest + 2 * GetSystemMetrics(SM_CXVSCROLL)), 0);
}

}  // namespace

void show_about_box(HWND owner) {
  CAboutDlg about;
  about.run(owner);
}

// The dialog is its own view. The bases are built in the header's order, so the MainView part
// exists before the presenter takes its reference, but the overrides and members of CMainDlg come
// later: the presenter's constructor must not call the view.
CMainDlg::CMainDlg(SettingsStore& store, const DiskSource& disks, DiskListSource* listed)
    : DialogWindow(res::IDD_MAIN), MainPresenter(static_cast<MainView&>(*this), store, disks, listed) {}

void CMainDlg::on_init() {
  // run_on_window_thread compares against this id, so it has to be set before any other thread
  // hands work over.
  dialog_thread_ = GetCurrentThreadId();
  std::string about = res::load_string(res::IDS_ABOUTBOX);
  if (HMENU menu = GetSystemMenu(window(), FALSE); menu && !about.empty()) {
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(menu, MF_STRING, res::IDM_ABOUTBOX, widen(shown(about)).c_str());
  }
  // Comes before the list is filled, because show_disks also writes the identity control made
  // here.
  add_controls();
  for (const ButtonText& button : kMainButtonTexts) set_item_text(button.id, button.text);
  fill_disk_list(false);
  SetFocus(item(res::IDC_DISK_LIST));
  // Bound to this thread, the hook sees the keys of the dialogs and message boxes that run on it,
  // not those of other programs. The destructor takes it out again.
  keys_ = SetWindowsHookExW(WH_MSGFILTER, dialog_keys, nullptr, GetCurrentThreadId());
}

CMainDlg::~CMainDlg() {
  if (keys_) UnhookWindowsHookEx(keys_);
}

void CMainDlg::add_controls() {
  // The progress bar's window class has to be registered before a bar can be created.
  const INITCOMMONCONTROLSEX classes{sizeof(INITCOMMONCONTROLSEX), ICC_PROGRESS_CLASS};
  InitCommonControlsEx(&classes);
  HWND bar = add_child(window(), PROGRESS_CLASSW, PBS_SMOOTH, dialog_rect(res::kMainProgressPlace), kProgressBarId);
  // A new bar runs from 0 to 100, where 100 permille would already look complete.
  SendMessageW(bar, PBM_SETRANGE32, 0, kProgressSteps);
  show_text_over(bar);
  add_child(window(), L"Static", WS_VISIBLE | SS_LEFT | SS_NOPREFIX, dialog_rect(res::kMainIdentityPlace), kIdentityId);
  // The caption is found by the text it shows, so this must run before set_list_caption changes
  // that text. If nothing matches, the handle stays null and later captions are skipped.
  list_caption_ = FindWindowExW(window(), nullptr, L"Static", widen(shown(kRemovableCaption)).c_str());
}

bool CMainDlg::on_command(int id, int notification) {
  if (id == res::IDC_DISK_LIST && notification == CBN_SELCHANGE) {
    show_identity();
    // Passes the stored permission through enable_format again, which weighs it against the new
    // choice: Format needs both an allowed list and a chosen disk.
    enable_format(format_allowed_);
    return true;
  }
  // BN_CLICKED is 0, which is also what menu entries, Enter and Escape carry, so those commands
  // get past this test together with real button clicks.
  if (notification != BN_CLICKED) return false;
  switch (id) {
    case res::IDC_SHOW_ALL:
      OnShowAll();
      return true;
    case res::IDC_SETTINGS:
      OnSettings();
      return true;
    case res::IDC_FORMAT:
      OnFormat();
      return true;
    case res::IDC_CHECK_CAPACITY:
      OnCheckCapacity();
      return true;
    case res::IDM_REFRESH:
      refresh_disk_list();  // waits for the end of a run
      return true;
    case IDCANCEL:
      // "Exit", Escape and the close box end the program, but never in the
      // middle of a format run.
      if (!job_running()) end(IDCANCEL);
      return true;
    case IDOK:
      return true;  // the hidden default button: Enter does nothing
    default:
      return false;
  }
}

void CMainDlg::open_context_menu(LPARAM at, bool over_list) {
  if (job_running()) return;
  // These macros keep the sign, which matters on a monitor left of or above the primary one, where
  // screen coordinates are negative.
  POINT point{GET_X_LPARAM(at), GET_Y_LPARAM(at)};
  if (at == -1) {  // from the keyboard: over the focused control
    RECT list;
    GetWindowRect(GetFocus() ? GetFocus() : window(), &list);
    point = {(list.left + list.right) / 2, (list.top + list.bottom) / 2};
  }
  HMENU menu = CreatePopupMenu();
  AppendMenuW(menu, MF_STRING, res::IDM_ABOUTBOX, widen(shown(res::load_string(res::IDS_ABOUTBOX))).c_str());
  if (over_list) {
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(menu, MF_STRING, res::IDM_REFRESH, widen(shown(kRefreshEntry) + "\tF5").c_str());
    AppendMenuW(menu, MF_STRING, res::IDM_CHECK_CAPACITY, widen(shown(kCheckCapacityEntry)).c_str());
  }
  // With TPM_RETURNCMD the call returns the chosen id instead of sending a WM_COMMAND. A menu
  // closed without a choice gives 0, which matches none of the entries below.
  const int chosen = TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, point.x, point.y, 0, window(), nullptr);
  DestroyMenu(menu);
  if (chosen == res::IDM_CHECK_CAPACITY) OnCheckCapacity();
  if (chosen == res::IDM_REFRESH) refresh_disk_list();
  if (chosen == res::IDM_ABOUTBOX) show_about_box(window());
}

bool CMainDlg::on_message(UINT message, WPARAM wparam, LPARAM lparam, INT_PTR* result) {
  // Windows uses the low four bits of this parameter itself, so they are masked off; the About
  // entry's id must have them clear to be recognized.
  if (message == WM_SYSCOMMAND && (wparam & 0xFFF0) == res::IDM_ABOUTBOX) {
    if (!job_running()) show_about_box(window());
    *result = 0;
    return true;
  }
  if (message == WM_CONTEXTMENU) {
    // The About entry everywhere; over the disk list its own command too.
    open_context_menu(lparam, reinterpret_cast<HWND>(wparam) == item(res::IDC_DISK_LIST));
    *result = TRUE;
    return true;
  }
  if (message == WM_HELP) {  // F1
    if (!job_running()) show_about_box(window());
    *result = TRUE;
    return true;
  }
  if (message == kRunMessage) {
    if (wparam) {
      // Takes back the function that run_on_window_thread released into the message, so it is
      // freed once it has run. Sent work stays with its waiting caller and is only called.
      std::unique_ptr<std::function<void()>> posted(reinterpret_cast<std::function<void()>*>(lparam));
      (*posted)();
    } else {
      (*reinterpret_cast<const std::function<void()>*>(lparam))();
    }
    return true;
  }
  if (message == WM_DEVICECHANGE && (wparam == DBT_DEVICEARRIVAL || wparam == DBT_DEVICEREMOVECOMPLETE)) {
    refresh_disk_list();  // waits for the end of a run
    return false;
  }
  // Without this answer the next mouse movement over the window would put the ordinary cursor
  // back.
  if (message == WM_SETCURSOR && waiting_) {
    SetCursor(LoadCursorW(nullptr, IDC_WAIT));
    *result = TRUE;
    return true;
  }
  return false;
}

// --- MainView ---

void CMainDlg::show_disks(const std::vector<DiskListEntry>& entries, int selected) {
  HWND list = item(res::IDC_DISK_LIST);
  SendMessageW(list, CB_RESETCONTENT, 0, 0);
  for (const DiskListEntry& entry : entries) {
    // The list's positions must match those in `entries`: `selected` is used as a list index
    // below, and the selection read back is what identity_text is asked about.
    auto at = SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(widen(shown(entry.text)).c_str()));
    SendMessageW(list, CB_SETITEMDATA, static_cast<WPARAM>(at), entry.drive_number);
  }
  widen_drop_down(list);
  // An index of -1 leaves nothing chosen. Selecting by message sends no CBN_SELCHANGE, so the
  // identity line has to be updated by hand afterwards.
  SendMessageW(list, CB_SETCURSEL, static_cast<WPARAM>(selected), 0);
  show_identity();
}

int CMainDlg::selected_disk_index() const { return combo_selection(res::IDC_DISK_LIST); }

void CMainDlg::show_identity() { set_item_text(kIdentityId, identity_text(selected_disk_index())); }

void CMainDlg::set_status_text(const std::string& text) { set_item_text(res::IDC_STATUS, text); }

void CMainDlg::set_list_caption(const std::string& text) {
  if (list_caption_) SetWindowTextW(list_caption_, widen(shown(text)).c_str());
}

void CMainDlg::set_show_all_text(const std::string& text) { set_item_text(res::IDC_SHOW_ALL, text); }

std::unique_ptr<SettingsDialog> CMainDlg::make_settings_dialog(int mode) {
  return std::make_unique<CSettingsDlg>(mode, window());
}

void CMainDlg::show_wait_cursor(bool shown) {
  // The flag keeps the cursor through later WM_SETCURSOR messages, while SetCursor changes it at
  // once, before the mouse moves.
  waiting_ = shown;
  SetCursor(LoadCursorW(nullptr, shown ? IDC_WAIT : IDC_ARROW));
}

void CMainDlg::run_on_window_thread(std::function<void()> work, bool wait) {
  // On the dialog's own thread the work runs at once, whether or not the caller asked to wait.
  if (GetCurrentThreadId() == dialog_thread_) {
    work();
  } else if (wait) {
    // Sent: the dialog's thread runs it inside whatever loop it is in (its own
    // or a message box's), and the call returns when it has.
    SendMessageW(window(), kRunMessage, 0, reinterpret_cast<LPARAM>(&work));
  } else {
    auto posted = std::make_unique<std::function<void()>>(std::move(work));
    // Ownership passes to the message only if it was queued. When posting fails, the pointer still
    // holds the work and frees it without running it.
    if (PostMessageW(window(), kRunMessage, 1, reinterpret_cast<LPARAM>(posted.get()))) posted.release();
  }
}

// Handles one message per turn and asks `busy` again before the next. The sleep has no time limit,
// so whoever makes `busy` false from another thread must also send or post something here, or the
// loop sleeps on until other input arrives.
void CMainDlg::serve_events_while(const std::function<bool()>& busy) {
  while (busy()) {
    MSG message;
    if (!PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      // Sent work runs inside PeekMessageW: look again before sleeping.
      if (busy()) MsgWaitForMultipleObjectsEx(0, nullptr, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
      continue;
    }
    // Gives Tab, Enter and Escape their dialog meaning; a message it has taken must not be
    // dispatched a second time.
    if (IsDialogMessageW(window(), &message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

}  // namespace kelvorn::win32
