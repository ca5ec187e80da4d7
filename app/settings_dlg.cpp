// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/settings_dlg.h"

#include <algorithm>
#include <cstdint>

#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPushButton>

#include "app/message_box.h"
#include "job/format_job.h"
#include "job/label_rules.h"
#include "job/plan.h"
#include "job/size_rules.h"
#include "res/resource.h"

namespace kelvorn {
namespace {

void widen_sizes(const int (&sizes)[8], std::int64_t (&wide)[8]) { std::copy(sizes, sizes + 8, wide); }

}  // namespace

CSettingsDlg::CSettingsDlg(int mode, QWidget* parent)
    : TemplateDialog(res::IDD_SETTINGS, parent), m_bPlanMode(mode != 0) {
  set_defaults();
  m_bDifferentSizes = 0;
  for (int& size : m_nSize) size = 0;

  for (int r = 0; r < 8; ++r) {
    auto* label = control_as<QLineEdit>(res::kRowIds[r].label);
    label->setMaxLength(kMaxLabelLength);
    // Rows 1 to 7: leaving a size box settles the last row's size.
    if (r < 7) control(res::kRowIds[r].size)->installEventFilter(this);
  }
  connect(control_as<QComboBox>(res::IDC_COUNT), &QComboBox::activated, this, [this] { OnSelchangeCount(); });
  connect(control_as<QCheckBox>(res::IDC_DIFFERENT_SIZES), &QCheckBox::clicked, this, [this] { OnDifferentSizes(); });
  connect(control_as<QPushButton>(res::IDC_DEFAULT), &QPushButton::clicked, this, [this] { OnDefault(); });
  connect(control_as<QPushButton>(res::IDC_OK_BUTTON), &QPushButton::clicked, this, [this] { OnOkButton(); });
}

// The plan's own first-run defaults.
void CSettingsDlg::set_defaults() {
  const PartitionPlan defaults;
  m_nCount = defaults.count;
  for (int r = 0; r < kMaxPartitions; ++r) {
    m_nType[r] = defaults.types[r];
    m_strLabel[r] = QString::fromStdString(defaults.labels[r]);
  }
}

bool CSettingsDlg::UpdateData(bool save) {
  for (int r = 0; r < 8; ++r) {
    const res::RowIds& ids = res::kRowIds[r];
    auto* type = control_as<QComboBox>(ids.type);
    auto* label = control_as<QLineEdit>(ids.label);
    auto* size = control_as<QLineEdit>(ids.size);
    if (!save) {
      // A type code the list does not know shows as no selection.
      type->setCurrentIndex(m_nType[r] == kTypeFat32 || m_nType[r] == kTypeExt2 ? m_nType[r] : -1);
      // A longer stored label is shown whole; reading it back refuses it.
      label->setMaxLength(std::max<int>(kMaxLabelLength, m_strLabel[r].size()));
      label->setText(m_strLabel[r]);
      label->setCursorPosition(0);
      size->setText(QString::number(m_nSize[r]));
      continue;
    }
    m_nType[r] = type->currentIndex();
    if (label->text().size() > kMaxLabelLength) {
      show_ok_box(this, "Enter no more than 12 characters.");
      label->setFocus();
      label->selectAll();
      return false;
    }
    label->setMaxLength(kMaxLabelLength);
    m_strLabel[r] = label->text();
    bool ok = false;
    const int value = size->text().trimmed().toInt(&ok);
    if (!ok) {
      show_ok_box(this, "Please enter an integer.");
      size->setFocus();
      size->selectAll();
      return false;
    }
    m_nSize[r] = value;
  }
  auto* check = control_as<QCheckBox>(res::IDC_DIFFERENT_SIZES);
  if (save) m_bDifferentSizes = check->isChecked() ? 1 : 0;
  else check->setChecked(m_bDifferentSizes != 0);
  return true;
}

long long CSettingsDlg::row_megabytes(int row) const {
  return static_cast<long long>(m_nSize[row]) * m_nBytesPerCylinder / 1024 / 1024;
}

void CSettingsDlg::show_row_megabytes(int row) {
  set_item_text(res::kRowIds[row].mb, QStringLiteral("%1 MB").arg(row_megabytes(row)));
}

void CSettingsDlg::OnInitDialog() {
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
    control_as<QLineEdit>(res::kRowIds[last_row()].size)->setReadOnly(true);
    long long total = 0;
    for (int r = 0; r < m_nCount; ++r) total += m_nSize[r];
    m_nTotalCylinders = static_cast<int>(total);
    for (int r = 0; r < m_nCount; ++r) show_row_megabytes(r);
    set_item_text(res::IDC_TOTALS, QStringLiteral("%1 Cylinders, 1 Cylinder = %2 MB")
                                       .arg(m_nTotalCylinders)
                                       .arg(m_nBytesPerCylinder / 1024 / 1024));
  }
  control_as<QComboBox>(res::IDC_COUNT)->setCurrentIndex(m_nCount - 1);
  ShowRows();
  UpdateData(false);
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
    control_as<QComboBox>(res::IDC_COUNT)->setCurrentIndex(m_nCount - 1);
    return;
  }
  m_nCount = control_as<QComboBox>(res::IDC_COUNT)->currentIndex() + 1;
  ShowRows();
}

void CSettingsDlg::OnDifferentSizes() {
  if (!UpdateData(true)) return;
  ShowRows();
}

void CSettingsDlg::OnDefault() {
  if (!UpdateData(true)) return;
  set_defaults();
  control_as<QComboBox>(res::IDC_COUNT)->setCurrentIndex(m_nCount - 1);
  ShowRows();
  UpdateData(false);
}

int CSettingsDlg::size_row(const QObject* box) const {
  for (int r = 0; r < 8; ++r) {
    if (control(res::kRowIds[r].size) == box) return r;
  }
  return -1;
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
  const std::string partition =
      row < 0 ? std::string() : partition_title(row, m_nType[row], m_strLabel[row].toStdString());
  show_ok_box(this, size_warning_text(warning, partition));
}

bool CSettingsDlg::LabelsFit() {
  for (int r = 0; r < m_nCount; ++r) {
    const LabelProblem problem = label_problem(m_nType[r], m_strLabel[r].toStdString());
    if (problem == LabelProblem::None) continue;
    show_ok_box(this, label_problem_text(r, problem));
    auto* label = control_as<QLineEdit>(res::kRowIds[r].label);
    label->setFocus();
    label->selectAll();
    return false;
  }
  return true;
}

void CSettingsDlg::OnOkButton() {
  if (!UpdateData(true) || !LabelsFit()) return;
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
    if (!UpdateData(true)) return;
  }
  accept();
}

void CSettingsDlg::OnOK() {
  // Enter moves on, as Tab does; it never ends the dialog.
  focusNextChild();
}

bool CSettingsDlg::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusOut && !in_killfocus_ && !m_bPlanMode) {
    // Focus that leaves with the window (another window, a menu) comes back to
    // the box; only a move inside the dialog counts as leaving it.
    const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
    if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason && isVisible()) {
      in_killfocus_ = true;
      OnKillfocusSize(size_row(watched));
      in_killfocus_ = false;
    }
  }
  return TemplateDialog::eventFilter(watched, event);
}

}  // namespace kelvorn
