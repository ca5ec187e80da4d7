// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/settings_dlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPushButton>

#include "app/layout_picture_widget.h"
#include "app/message_box.h"
#include "app/translations.h"
#include "res/resource.h"
#include "ui/button_texts.h"

namespace kelvorn {

CSettingsDlg::CSettingsDlg(int mode, QWidget* parent, MessageBoxHandler boxes)
    : TemplateDialog(res::IDD_SETTINGS, parent),
      SettingsDialog(static_cast<SettingsView&>(*this), mode),
      boxes_(std::move(boxes)) {
  for (int r = 0; r < 8; ++r) {
    control_as<QLineEdit>(res::kRowIds[r].label)->setMaxLength(kMaxLabelLength);
    // Rows 1 to 7: leaving a size box settles the last row's size.
    if (r < 7) control(res::kRowIds[r].size)->installEventFilter(this);
    // Every row's size and the totals follow the typing.
    connect(control_as<QLineEdit>(res::kRowIds[r].size), &QLineEdit::textEdited, this, [this] { OnSizeChanged(); });
    connect(control_as<QPushButton>(res::kRowIds[r].files), &QPushButton::clicked, this, [this, r] { OnFiles(r); });
    // Labels are checked as they are typed, and again when their row's file
    // system changes; the picture of the layout follows both.
    connect(control_as<QComboBox>(res::kRowIds[r].type), &QComboBox::activated, this, [this] { OnRowChanged(); });
    connect(control_as<QLineEdit>(res::kRowIds[r].label), &QLineEdit::textEdited, this, [this] { OnRowChanged(); });
  }
  for (const ButtonText& button : kSettingsButtonTexts) set_item_text(button.id, QString::fromUtf8(button.text));
  connect(control_as<QComboBox>(res::IDC_COUNT), &QComboBox::activated, this, [this] { OnSelchangeCount(); });
  connect(control_as<QCheckBox>(res::IDC_DIFFERENT_SIZES), &QCheckBox::clicked, this, [this] { OnDifferentSizes(); });
  connect(control_as<QComboBox>(res::IDC_TABLE), &QComboBox::activated, this, [this] { OnSelchangeTable(); });
  connect(control_as<QPushButton>(res::IDC_DEFAULT), &QPushButton::clicked, this, [this] { OnDefault(); });
  connect(control_as<QPushButton>(res::IDC_OK_BUTTON), &QPushButton::clicked, this, [this] { OnOkButton(); });
}

void CSettingsDlg::make_read_only(int id) { control_as<QLineEdit>(id)->setReadOnly(true); }

void CSettingsDlg::set_control_text(int id, const std::string& text) {
  const QString value = QString::fromStdString(text);
  auto* edit = control_as<QLineEdit>(id);
  // A longer stored text is shown whole (the box counts UTF-16 units).
  if (edit && edit->maxLength() < value.size()) edit->setMaxLength(value.size());
  set_item_text(id, value);
  if (edit) edit->setCursorPosition(0);
}

void CSettingsDlg::show_layout(const DiskPicture& picture) {
  control_as<LayoutPictureWidget>(res::IDC_LAYOUT_PICTURE)->set_picture(picture);
}

void CSettingsDlg::limit_text(int id, int characters) { control_as<QLineEdit>(id)->setMaxLength(characters); }

void CSettingsDlg::select_entry(int id, int index) { control_as<QComboBox>(id)->setCurrentIndex(index); }

int CSettingsDlg::selected_entry(int id) const { return control_as<QComboBox>(id)->currentIndex(); }

void CSettingsDlg::set_checked(int id, bool checked) { control_as<QCheckBox>(id)->setChecked(checked); }

bool CSettingsDlg::is_checked(int id) const { return control_as<QCheckBox>(id)->isChecked(); }

void CSettingsDlg::mark_control(int id, bool marked) {
  QWidget* box = control(id);
  if (box->property("marked").toBool() == marked) return;
  box->setProperty("marked", marked);
  // A tinted box with a red frame, in any style.
  box->setStyleSheet(marked ? QStringLiteral("QLineEdit { background: #ffe4e4; border: 1px solid #c00000; }")
                            : QString());
}

void CSettingsDlg::focus_and_select(int id) {
  auto* edit = control_as<QLineEdit>(id);
  edit->setFocus();
  edit->selectAll();
}

std::string CSettingsDlg::pick_folder(const std::string& title, const std::string& start) {
  return QFileDialog::getExistingDirectory(this, shown(title), QString::fromStdString(start))
      .toStdString();
}

void CSettingsDlg::show_message(const std::string& text) {
  boxes_(this, shown_box({text, MessageIcon::Warning, BoxButtons::Ok}));
}

void CSettingsDlg::OnOK() {
  // Enter presses OK, as in any dialog, unless a label holds it back. A size
  // box keeps the focus: what it holds counts as typed.
  OnEnter();
}

int CSettingsDlg::size_row(const QObject* box) const {
  const auto* widget = qobject_cast<const QWidget*>(box);
  return widget ? settling_size_row(widget->property(kControlIdProperty).toInt()) : -1;
}

bool CSettingsDlg::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusOut && !in_killfocus_ && size_row(watched) >= 0) {
    // Focus that leaves with the window (another window, a menu) comes back to
    // the box; only a move inside the dialog counts as leaving it.
    const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
    if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason && isVisible()) {
      // The control the focus goes to has it already.
      QWidget* next = QApplication::focusWidget();
      const int next_id = next ? next->property(kControlIdProperty).toInt() : 0;
      in_killfocus_ = true;
      OnKillfocusSize(size_row(watched), next_id);
      in_killfocus_ = false;
    }
  }
  return TemplateDialog::eventFilter(watched, event);
}

}  // namespace kelvorn
