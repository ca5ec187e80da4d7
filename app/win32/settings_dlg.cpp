// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/win32/settings_dlg.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "job/format_job.h"
#include "job/size_rules.h"
#include "res/resource.h"

namespace kelvorn::win32 {

namespace {

void widen_sizes(const int (&sizes)[8], std::int64_t (&wide)[8]) { std::copy(sizes, sizes + 8, wide); }

}  // namespace

bool parse_whole_number(const std::string& text, int* value) {
  std::size_t begin = text.find_first_not_of(" \t");
  std::size_t end = text.find_last_not_of(" \t");
  if (begin == std::string::npos) return false;
  std::string digits = text.substr(begin, end - begin + 1);
  bool negative = digits[0] == '-';
  if (digits[0] == '+' || negative) digits.erase(0, 1);
  if (digits.empty() || digits.size() > 10 || digits.find_first_not_of("0123456789") != std::string::npos) {
    return false;
  }
  long long number = std::stoll(digits) * (negative ? -1 : 1);
  if (number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max()) return false;
  *value = static_cast<int>(number);
  return true;
}

CSettingsDlg::CSettingsDlg(int mode) : DialogWindow(res::IDD_SETTINGS), m_bPlanMode(mode != 0) {
  set_defaults();
  for (int& size : m_nSize) size = 0;
}

// The plan's own first-run defaults.
void CSettingsDlg::set_defaults() {
  const PartitionPlan defaults;
  m_nCount = defaults.count;
  for (int r = 0; r < kMaxPartitions; ++r) {
    m_nType[r] = defaults.types[r];
    m_strLabel[r] = defaults.labels[r];
  }
}

void CSettingsDlg::focus_text(int id) {
  SendMessageW(window(), WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(item(id)), TRUE);
  SendMessageW(item(id), EM_SETSEL, 0, -1);
}

bool CSettingsDlg::UpdateData(bool save) {
  for (int r = 0; r < 8; ++r) {
    const res::RowIds& ids = res::kRowIds[r];
    if (!save) {
      // A type code the list does not know shows as no selection.
      select_combo(ids.type, m_nType[r] == kTypeFat32 || m_nType[r] == kTypeExt2 ? m_nType[r] : -1);
      // A longer stored label is shown whole; reading it back refuses it.
      std::size_t limit = std::max<std::size_t>(kMaxLabelLength, widen(m_strLabel[r]).size());
      SendMessageW(item(ids.label), EM_LIMITTEXT, limit, 0);
      set_item_text(ids.label, m_strLabel[r]);
      set_item_text(ids.size, std::to_string(m_nSize[r]));
      continue;
    }
    m_nType[r] = combo_selection(ids.type);
    std::string label = item_text(ids.label);
    if (widen(label).size() > static_cast<std::size_t>(kMaxLabelLength)) {
      show_ok_box("Enter no more than 12 characters.");
      focus_text(ids.label);
      return false;
    }
    SendMessageW(item(ids.label), EM_LIMITTEXT, kMaxLabelLength, 0);
    m_strLabel[r] = label;
    if (!parse_whole_number(item_text(ids.size), &m_nSize[r])) {
      show_ok_box("Please enter an integer.");
      focus_text(ids.size);
      return false;
    }
  }
  if (save) {
    m_bDifferentSizes = IsDlgButtonChecked(window(), res::IDC_DIFFERENT_SIZES) == BST_CHECKED ? 1 : 0;
  } else {
    CheckDlgButton(window(), res::IDC_DIFFERENT_SIZES, m_bDifferentSizes ? BST_CHECKED : BST_UNCHECKED);
  }
  return true;
}

void CSettingsDlg::show_row_megabytes(int row) {
  long long mb = static_cast<long long>(m_nSize[row]) * m_nBytesPerCylinder / 1024 / 1024;
  set_item_text(res::kRowIds[row].mb, std::to_string(mb) + " MB");
}

void CSettingsDlg::on_init() {
  m_nCount = std::clamp(m_nCount, 1, kMaxPartitions);
  UpdateData(false);
  if (m_bPlanMode) {
    for (const res::RowIds& ids : res::kRowIds) {
      show_item(ids.size_caption, false);
      show_item(ids.size, false);
      show_item(ids.mb, false);
    }
    show_item(res::IDC_CYLINDER_HEADING, false);
    show_item(res::IDC_TOTALS, false);
  } else {
    show_item(res::IDC_DIFFERENT_SIZES, false);
    enable_item(res::IDC_COUNT, false);
    show_item(res::IDC_DEFAULT, false);
    SendMessageW(item(res::kRowIds[last_row()].size), EM_SETREADONLY, TRUE, 0);
    long long total = 0;
    for (int r = 0; r < m_nCount; ++r) total += m_nSize[r];
    m_nTotalCylinders = static_cast<int>(total);
    for (int r = 0; r < m_nCount; ++r) show_row_megabytes(r);
    set_item_text(res::IDC_TOTALS, std::to_string(m_nTotalCylinders) + " Cylinders, 1 Cylinder = " +
                                       std::to_string(m_nBytesPerCylinder / 1024 / 1024) + " MB");
  }
  select_combo(res::IDC_COUNT, m_nCount - 1);
  ShowRows();
  UpdateData(false);
}

bool CSettingsDlg::on_command(int id, int notification) {
  if (id == res::IDC_COUNT && notification == CBN_SELCHANGE) {
    OnSelchangeCount();
  } else if (id == res::IDC_DIFFERENT_SIZES && notification == BN_CLICKED) {
    OnDifferentSizes();
  } else if (id == res::IDC_DEFAULT && notification == BN_CLICKED && m_bPlanMode) {
    OnDefault();
  } else if (id == res::IDC_OK_BUTTON && notification == BN_CLICKED) {
    OnOkButton();
  } else if (id == IDOK) {
    // Enter moves on, as Tab does; it never ends the dialog.
    SendMessageW(window(), WM_NEXTDLGCTL, 0, FALSE);
  } else if (id == IDCANCEL) {
    end(IDCANCEL);
  } else if (notification == EN_KILLFOCUS && !m_bPlanMode && !in_killfocus_) {
    for (int r = 0; r < 7; ++r) {
      if (id != res::kRowIds[r].size) continue;
      in_killfocus_ = true;
      OnKillfocusSize(r);
      in_killfocus_ = false;
    }
  } else {
    return false;
  }
  return true;
}

void CSettingsDlg::ShowRows() {
  for (int r = 0; r < 8; ++r) {
    const res::RowIds& ids = res::kRowIds[r];
    const bool visible = r < m_nCount;
    for (int id : {ids.caption, ids.type, ids.label_caption, ids.label}) show_item(id, visible);
    for (int id : {ids.size_caption, ids.size, ids.mb}) show_item(id, visible && !m_bPlanMode);
  }
}

void CSettingsDlg::OnSelchangeCount() {
  if (!UpdateData(true)) {
    select_combo(res::IDC_COUNT, m_nCount - 1);
    return;
  }
  m_nCount = combo_selection(res::IDC_COUNT) + 1;
  ShowRows();
}

void CSettingsDlg::OnDifferentSizes() {
  if (!UpdateData(true)) return;
  ShowRows();
}

void CSettingsDlg::OnDefault() {
  if (!UpdateData(true)) return;
  set_defaults();
  select_combo(res::IDC_COUNT, m_nCount - 1);
  ShowRows();
  UpdateData(false);
}

void CSettingsDlg::OnKillfocusSize(int edited) {
  if (!UpdateData(true)) return;
  std::int64_t sizes[8];
  widen_sizes(m_nSize, sizes);
  const std::vector<SizeWarning> warnings =
      settle_last_row(m_nCount, m_nBytesPerCylinder, m_nType, sizes, m_nTotalCylinders, edited);
  m_nSize[last_row()] = static_cast<int>(sizes[last_row()]);
  for (int r = 0; r < m_nCount; ++r) show_row_megabytes(r);
  for (const SizeWarning& warning : warnings) show_size_warning(warning);
  UpdateData(false);
}

void CSettingsDlg::show_size_warning(const SizeWarning& warning) {
  const int row = warning.row;
  const std::string partition = row < 0 ? std::string() : partition_title(row, m_nType[row], m_strLabel[row]);
  show_ok_box(size_warning_text(warning, partition));
}

void CSettingsDlg::OnOkButton() {
  if (!UpdateData(true)) return;
  if (!m_bPlanMode) {
    std::int64_t sizes[8];
    widen_sizes(m_nSize, sizes);
    int row = -1;
    const SizeMessage message =
        check_sizes_on_ok(m_nCount, m_nBytesPerCylinder, m_nType, sizes, m_nTotalCylinders, &row);
    if (message != SizeMessage::None) {
      show_size_warning({message, row});
      return;
    }
  }
  end(IDOK);
}

}  // namespace kelvorn::win32
