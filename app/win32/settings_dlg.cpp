// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/win32/settings_dlg.h"

#include <shlobj.h>
#include <shobjidl.h>

#include "app/win32/layout_picture_paint.h"
#include "app/win32/translations.h"
#include "res/resource.h"
#include "ui/button_texts.h"

namespace kelvorn::win32 {

namespace {

// A COM interface pointer released with its holder.
template <typename T>
struct Held {
  // Filled through its address by the call that creates the object, and null if that call fails. A
  // holder must not be copied, since both copies would release the same reference.
  T* p = nullptr;
  ~Held() {
    if (p) p->Release();
  }
  T* operator->() const { return p; }
};

}  // namespace

std::string CSettingsDlg::pick_folder(const std::string& title, const std::string& start) {
  // The system's folder picker, with its path field, at the row's folder;
  // Cancel keeps that folder. It wants the COM apartment of this thread.
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  // Stands as the answer on every path that brings no new choice: no picker, Cancel, or an item
  // without a file system path.
  std::string folder = start;
  Held<IFileOpenDialog> picker;
  if (SUCCEEDED(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&picker.p)))) {
    FILEOPENDIALOGOPTIONS options = 0;
    picker->GetOptions(&options);
    // Adds to the options the picker already has, so its defaults stay in force.
    picker->SetOptions(options | FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM | FOS_PATHMUSTEXIST | FOS_NOCHANGEDIR);
    picker->SetTitle(widen(shown(title)).c_str());
    Held<IShellItem> at;
    // An empty folder, or one the shell cannot resolve, is passed over, and the picker opens at a
    // place of its own choosing.
    if (!start.empty() &&
        SUCCEEDED(SHCreateItemFromParsingName(widen(start).c_str(), nullptr, IID_PPV_ARGS(&at.p)))) {
      picker->SetFolder(at.p);
    }
    Held<IShellItem> chosen;
    wchar_t* path = nullptr;
    // Each step runs only if the one before succeeded; Cancel makes Show fail, so no result is
    // asked for.
    if (SUCCEEDED(picker->Show(window())) && SUCCEEDED(picker->GetResult(&chosen.p)) &&
        SUCCEEDED(chosen->GetDisplayName(SIGDN_FILESYSPATH, &path))) {
      folder = narrow(path);
      // The path was allocated by the shell for its caller, who has to free it with COM's
      // allocator.
      CoTaskMemFree(path);
    }
  }
  if (SUCCEEDED(com)) CoUninitialize();
  return folder;
}

CSettingsDlg::CSettingsDlg(int mode, HWND owner)
    : DialogWindow(res::IDD_SETTINGS), SettingsDialog(static_cast<SettingsView&>(*this), mode), owner_(owner) {}

CSettingsDlg::~CSettingsDlg() {
  // The brush is made only when a marked field is first painted, so there may be none.
  if (marked_brush_) DeleteObject(marked_brush_);
}

namespace {

constexpr COLORREF kMarkedBackground = RGB(255, 228, 228);

}  // namespace

void CSettingsDlg::mark_control(int id, bool marked) {
  // Leaves when the mark is already as asked: inserting a present id or erasing an absent one
  // changes nothing, and the control is not repainted for it.
  if (marked ? !marked_.insert(id).second : marked_.erase(id) == 0) return;
  InvalidateRect(item(id), nullptr, TRUE);
}


void CSettingsDlg::on_init() {
  for (const ButtonText& button : kSettingsButtonTexts) set_item_text(button.id, button.text);
  // A row's folder takes a second line where its name and size, or what
  // stops its reading, need one: down to the next row.
  RECT two_lines{0, 0, 1, 16};
  // A character is 8 dialog units high, so 16 make two lines; where the dialog font's height is 16
  // pixels, the bottom becomes 32.
  MapDialogRect(window(), &two_lines);
  for (const res::RowIds& ids : res::kRowIds) {
    HWND content = item(ids.content);
    RECT at{};
    GetWindowRect(content, &at);
    // Treats the rectangle as two points and turns them from screen to client coordinates. Only
    // the width is used below; the position stays as it is.
    MapWindowPoints(nullptr, window(), reinterpret_cast<POINT*>(&at), 2);
    SetWindowPos(content, nullptr, 0, 0, at.right - at.left, two_lines.bottom, SWP_NOMOVE | SWP_NOZORDER);
  }
  OnInitDialog();
}

void CSettingsDlg::set_control_text(int id, const std::string& text) {
  // Setting an edit's text sends EN_CHANGE before the call returns. The flag lets on_command tell
  // that from typing, so a label filled by the program does not count as a changed row.
  setting_text_ = true;
  set_item_text(id, text);
  setting_text_ = false;
}

void CSettingsDlg::show_layout(const DiskPicture& picture) {
  if (picture == picture_) return;
  // Kept as a copy because painting happens later, when WM_DRAWITEM asks for it.
  picture_ = picture;
  InvalidateRect(item(res::IDC_LAYOUT_PICTURE), nullptr, TRUE);
  set_block_tips(item(res::IDC_LAYOUT_PICTURE), picture_);
}

bool CSettingsDlg::on_message(UINT message, WPARAM wparam, LPARAM lparam, INT_PTR* result) {
  if (message == WM_DRAWITEM && wparam == res::IDC_LAYOUT_PICTURE) {
    paint_layout_picture(*reinterpret_cast<const DRAWITEMSTRUCT*>(lparam), picture_);
    *result = TRUE;
    return true;
  }
  // Read-only and disabled edits ask for their colours with WM_CTLCOLORSTATIC instead, so a mark
  // does not tint them.
  if (message != WM_CTLCOLOREDIT) return false;
  if (marked_.count(GetDlgCtrlID(reinterpret_cast<HWND>(lparam))) == 0) return false;
  // Made once and kept, since the control still paints with the brush after this handler has
  // returned.
  if (!marked_brush_) marked_brush_ = CreateSolidBrush(kMarkedBackground);
  const auto context = reinterpret_cast<HDC>(wparam);
  SetBkColor(context, kMarkedBackground);
  SetTextColor(context, RGB(128, 0, 0));
  *result = reinterpret_cast<INT_PTR>(marked_brush_);
  return true;
}

void CSettingsDlg::make_read_only(int id) { SendMessageW(item(id), EM_SETREADONLY, TRUE, 0); }

void CSettingsDlg::limit_text(int id, int characters) {
  // Limits what the user can type or paste; text set by the program is not cut.
  SendMessageW(item(id), EM_LIMITTEXT, static_cast<WPARAM>(characters), 0);
}

void CSettingsDlg::set_checked(int id, bool checked) {
  CheckDlgButton(window(), id, checked ? BST_CHECKED : BST_UNCHECKED);
}

bool CSettingsDlg::is_checked(int id) const { return IsDlgButtonChecked(window(), id) == BST_CHECKED; }

void CSettingsDlg::focus_and_select(int id) {
  // Unlike a bare SetFocus, this message also keeps the dialog's default button in step with the
  // focus. TRUE says that the parameter is a window handle.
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
  } else if (type_or_label_row(id) >= 0 && (notification == CBN_SELCHANGE || notification == EN_CHANGE)) {
    // The user's choice of a type, or typing in a label: the labels are
    // checked and the picture redrawn.
    if (notification == CBN_SELCHANGE || !setting_text_) OnRowChanged();
  } else if (files_row(id) >= 0 && notification == BN_CLICKED) {
    OnFiles(files_row(id));
  } else if (id == IDOK) {
    OnEnter();  // Enter presses OK, unless a label holds it back
  } else if (id == IDCANCEL) {
    end(IDCANCEL);
  } else if (notification == EN_CHANGE && settling_size_row(id) >= 0) {
    OnSizeChanged();  // every row's size and the totals follow the typing
  } else if (notification == EN_KILLFOCUS && settling_size_row(id) >= 0 && !in_killfocus_) {
    // Should the handler itself take the focus from a size field, for instance by showing a box,
    // the EN_KILLFOCUS this causes is not handled a second time.
    in_killfocus_ = true;
    OnKillfocusSize(settling_size_row(id), GetDlgCtrlID(GetFocus()));  // the focus is on its next control
    in_killfocus_ = false;
  } else {
    return false;
  }
  return true;
}

}  // namespace kelvorn::win32
