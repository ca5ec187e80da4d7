// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/win32/main_dlg.h"

#include <memory>

#include "app/win32/settings_dlg.h"
#include "job/disk_list.h"
#include "res/dialog_templates.h"
#include "res/resource.h"

namespace kelvorn::win32 {

namespace {

// Posted by the worker: a status text (lparam: a std::string to take over),
// the wait cursor shown (wparam 1) or hidden (0).
constexpr UINT kStatusMessage = WM_APP + 1;
constexpr UINT kCursorMessage = WM_APP + 2;

UINT box_icon(MessageIcon icon) {
  switch (icon) {
    case MessageIcon::Information:
      return MB_ICONINFORMATION;
    case MessageIcon::Question:
      return MB_ICONQUESTION;
    case MessageIcon::Warning:
      return MB_ICONWARNING;
    case MessageIcon::None:
      break;
  }
  return 0;
}

// Icon 128 of the program; the system's application icon where the program
// carries none (the test programs).
HICON program_icon() {
  HICON icon = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(res::IDI_MAINFRAME));
  return icon ? icon : LoadIconW(nullptr, IDI_APPLICATION);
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
  bool on_command(int id, int) override {
    if (id != IDOK && id != IDCANCEL) return false;
    end(id);
    return true;
  }
};

}  // namespace

void show_about_box(HWND owner) {
  CAboutDlg about;
  about.run(owner);
}

CMainDlg::CMainDlg(SettingsStore& store) : DialogWindow(res::IDD_MAIN), store_(store) {
  plan = load_plan(store_);
}

void CMainDlg::on_init() {
  dialog_thread_ = GetCurrentThreadId();
  HICON icon = program_icon();
  SendMessageW(window(), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
  SendMessageW(window(), WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
  std::string about = res::load_string(res::IDS_ABOUTBOX);
  if (HMENU menu = GetSystemMenu(window(), FALSE); menu && !about.empty()) {
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(menu, MF_STRING, res::IDM_ABOUTBOX, widen(about).c_str());
  }
  fill_disk_list(false);
  SetFocus(item(res::IDC_DISK_LIST));
}

bool CMainDlg::on_command(int id, int notification) {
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
    case IDCANCEL:
      // "Exit", Escape and the close box end the program, but never in the
      // middle of a format run.
      if (!job_running_) end(IDCANCEL);
      return true;
    case IDOK:
      return true;  // the hidden default button: Enter does nothing
    default:
      return false;
  }
}

bool CMainDlg::on_message(UINT message, WPARAM wparam, LPARAM lparam, INT_PTR* result) {
  if (message == WM_SYSCOMMAND && (wparam & 0xFFF0) == res::IDM_ABOUTBOX) {
    show_about_box(window());
    *result = 0;
    return true;
  }
  if (message == kStatusMessage) {
    std::unique_ptr<std::string> text(reinterpret_cast<std::string*>(lparam));
    set_item_text(res::IDC_STATUS, *text);
    return true;
  }
  if (message == kCursorMessage) {
    wparam ? begin_wait_cursor() : end_wait_cursor();
    return true;
  }
  if (message == WM_SETCURSOR && wait_depth_ > 0) {
    SetCursor(LoadCursorW(nullptr, IDC_WAIT));
    *result = TRUE;
    return true;
  }
  return false;
}

void CMainDlg::fill_disk_list(bool all) {
  begin_wait_cursor();
  HWND list = item(res::IDC_DISK_LIST);
  SendMessageW(list, CB_RESETCONTENT, 0, 0);
  int chosen = -1;
  listed_devices_.clear();
  for (const DiskListEntry& entry : list_disks(all, &chosen)) {
    auto at = SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(widen(entry.text).c_str()));
    SendMessageW(list, CB_SETITEMDATA, static_cast<WPARAM>(at), entry.drive_number);
    listed_devices_.push_back(entry.kernel_name);
  }
  SendMessageW(list, CB_SETCURSEL, static_cast<WPARAM>(chosen), 0);
  end_wait_cursor();
}

void CMainDlg::OnShowAll() {
  if (!ask_yes_no("Only removable disks are shown in the list.\r\n\r\nDo you really want to list all disks ?")) return;
  fill_disk_list(true);
  show_all_ = true;
  show_item(res::IDC_SHOW_ALL, false);
}

void CMainDlg::OnSettings() {
  CSettingsDlg dlg(1);
  dlg.m_nCount = plan.count;
  dlg.m_bDifferentSizes = plan.different_sizes ? 1 : 0;
  for (int r = 0; r < kMaxPartitions; ++r) {
    dlg.m_nType[r] = plan.types[r];
    dlg.m_strLabel[r] = plan.labels[r];
  }
  if (dlg.run(window()) != IDOK) return;
  plan.count = dlg.m_nCount;
  plan.different_sizes = dlg.m_bDifferentSizes == 1;
  for (int r = 0; r < kMaxPartitions; ++r) {
    plan.types[r] = dlg.m_nType[r];
    plan.labels[r] = dlg.m_strLabel[r];
  }
  store_plan(store_, plan);
}

void CMainDlg::OnFormat() {
  if (job_running_) return;
  auto index = static_cast<int>(SendDlgItemMessageW(window(), res::IDC_DISK_LIST, CB_GETCURSEL, 0, 0));
  job_running_ = true;
  if (index < 0) {
    run_format_job(*this, plan, std::nullopt, job);
  } else {
    // The run formats the disk the user picked, even when the number names
    // another one by now.
    auto selection = static_cast<int>(SendDlgItemMessageW(window(), res::IDC_DISK_LIST, CB_GETITEMDATA, index, 0));
    const std::string& device = listed_devices_[static_cast<std::size_t>(index)];
    run_format_job(*this, plan, device.empty() ? drive_target(selection) : pinned_target(selection, device), job);
  }
  job_running_ = false;
}

// --- the window the format job works through ---

void CMainDlg::begin_wait_cursor() {
  if (!on_dialog_thread()) {
    PostMessageW(window(), kCursorMessage, 1, 0);
    return;
  }
  if (wait_depth_++ == 0) SetCursor(LoadCursorW(nullptr, IDC_WAIT));
}

void CMainDlg::end_wait_cursor() {
  if (!on_dialog_thread()) {
    PostMessageW(window(), kCursorMessage, 0, 0);
    return;
  }
  if (wait_depth_ > 0 && --wait_depth_ == 0) SetCursor(LoadCursorW(nullptr, IDC_ARROW));
}

void CMainDlg::show_message(const std::string& text, MessageIcon icon) { show_ok_box(text, box_icon(icon)); }

void CMainDlg::set_status(const std::string& text) {
  if (on_dialog_thread()) {
    set_item_text(res::IDC_STATUS, text);
    return;
  }
  auto posted = std::make_unique<std::string>(text);
  if (PostMessageW(window(), kStatusMessage, 0, reinterpret_cast<LPARAM>(posted.get()))) posted.release();
}

bool CMainDlg::ask_question(const std::string& text) { return ask_yes_no(text); }

bool CMainDlg::edit_sizes(SizesRequest& request) {
  CSettingsDlg dlg(0);
  dlg.m_nCount = request.count;
  dlg.m_nBytesPerCylinder = request.bytes_per_cylinder;
  for (int r = 0; r < kMaxPartitions; ++r) {
    dlg.m_nType[r] = request.types[r];
    dlg.m_strLabel[r] = request.labels[r];
    dlg.m_nSize[r] = request.sizes[r];
  }
  if (dlg.run(window()) != IDOK) return false;
  for (int r = 0; r < kMaxPartitions; ++r) {
    request.sizes[r] = dlg.m_nSize[r];
    request.types[r] = dlg.m_nType[r];
    request.labels[r] = dlg.m_strLabel[r];
  }
  return true;
}

void CMainDlg::enable_window(bool enabled) { EnableWindow(window(), enabled); }

void CMainDlg::wait_for_worker(const std::atomic<std::int32_t>& worker_result) {
  // The worker's texts arrive as posted messages and its boxes as windows of
  // its own: serve every message until it has set its result, looking at the
  // result at least every 10 ms.
  while (worker_result.load() == 0) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (IsDialogMessageW(window(), &message)) continue;
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }
}

}  // namespace kelvorn::win32
