// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/win32/settings_dlg.h"

#include <shlobj.h>

#include "res/resource.h"
#include "ui/button_texts.h"

namespace kelvorn::win32 {

namespace {

// Opens the folder picker at the folder it was handed.
int CALLBACK select_start_folder(HWND picker, UINT message, LPARAM, LPARAM start) {
  if (message == BFFM_INITIALIZED && start) SendMessageW(picker, BFFM_SETSELECTIONW, TRUE, start);
  return 0;
}

}  // namespace

std::string CSettingsDlg::pick_folder(const std::string& title, const std::string& start) {
  const std::wstring wide_title = widen(title);
  const std::wstring wide_start = widen(start);
  BROWSEINFOW info{};
  info.hwndOwner = window();
  info.lpszTitle = wide_title.c_str();
  info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
  info.lpfn = select_start_folder;
  info.lParam = wide_start.empty() ? 0 : reinterpret_cast<LPARAM>(wide_start.c_str());
  // The picker's newer look wants the COM apartment of this thread.
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  std::string folder;
  if (PIDLIST_ABSOLUTE chosen = SHBrowseForFolderW(&info)) {
    wchar_t path[MAX_PATH];
    if (SHGetPathFromIDListW(chosen, path)) folder = narrow(path);
    CoTaskMemFree(chosen);
  }
  if (SUCCEEDED(com)) CoUninitialize();
  return folder;
}

CSettingsDlg::CSettingsDlg(int mode, HWND owner)
    : DialogWindow(res::IDD_SETTINGS), SettingsDialog(static_cast<SettingsView&>(*this), mode), owner_(owner) {}

void CSettingsDlg::on_init() {
  for (const ButtonText& button : kSettingsButtonTexts) set_item_text(button.id, button.text);
  OnInitDialog();
}

void CSettingsDlg::make_read_only(int id) { SendMessageW(item(id), EM_SETREADONLY, TRUE, 0); }

void CSettingsDlg::limit_text(int id, int characters) {
  SendMessageW(item(id), EM_LIMITTEXT, static_cast<WPARAM>(characters), 0);
}

void CSettingsDlg::set_checked(int id, bool checked) {
  CheckDlgButton(window(), id, checked ? BST_CHECKED : BST_UNCHECKED);
}

bool CSettingsDlg::is_checked(int id) const { return IsDlgButtonChecked(window(), id) == BST_CHECKED; }

void CSettingsDlg::focus_and_select(int id) {
  SendMessageW(window(), WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(item(id)), TRUE);
  SendMessageW(item(id), EM_SETSEL, 0, -1);
}

bool CSettingsDlg::on_command(int id, int notification) {
  if (id == res::IDC_COUNT && notification == CBN_SELCHANGE) {
    OnSelchangeCount();
  } else if (id == res::IDC_TABLE && notification == CBN_SELCHANGE) {
    OnSelchangeTable();
  } else if (id == res::IDC_DIFFERENT_SIZES && notification == BN_CLICKED) {
    OnDifferentSizes();
  } else if (id == res::IDC_DEFAULT && notification == BN_CLICKED) {
    OnDefault();
  } else if (id == res::IDC_OK_BUTTON && notification == BN_CLICKED) {
    OnOkButton();
  } else if (files_row(id) >= 0 && notification == BN_CLICKED) {
    OnFiles(files_row(id));
  } else if (id == IDOK) {
    // Enter moves on, as Tab does; it never ends the dialog.
    SendMessageW(window(), WM_NEXTDLGCTL, 0, FALSE);
  } else if (id == IDCANCEL) {
    end(IDCANCEL);
  } else if (notification == EN_CHANGE && settling_size_row(id) >= 0) {
    OnSizeChanged();  // every row's size and the totals follow the typing
  } else if (notification == EN_KILLFOCUS && settling_size_row(id) >= 0 && !in_killfocus_) {
    in_killfocus_ = true;
    OnKillfocusSize(settling_size_row(id));
    in_killfocus_ = false;
  } else {
    return false;
  }
  return true;
}

}  // namespace kelvorn::win32
