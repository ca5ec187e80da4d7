// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/message_box.h"

#include <QApplication>
#include <QCursor>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include "app/layout_picture_widget.h"

namespace kelvorn {
namespace {

QMessageBox::Icon qt_icon(MessageIcon icon) {
  switch (icon) {
    case MessageIcon::Information: return QMessageBox::Information;
    case MessageIcon::Question: return QMessageBox::Question;
    case MessageIcon::Warning: return QMessageBox::Warning;
    case MessageIcon::Error: return QMessageBox::Critical;
    case MessageIcon::None: break;
  }
  return QMessageBox::NoIcon;
}

// The layout picture in a row of its own between the text and the buttons,
// as wide as the text's column and those right of it.
void add_picture(QMessageBox& box, const DiskPicture& shown) {
  auto* picture = new LayoutPictureWidget(&box);
  picture->setObjectName(QStringLiteral("layoutPicture"));
  picture->set_picture(shown);
  picture->setFixedHeight(picture->sizeHint().height());
  picture->setMinimumWidth(picture->sizeHint().width());
  auto* grid = qobject_cast<QGridLayout*>(box.layout());
  auto* text = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
  auto* buttons = box.findChild<QDialogButtonBox*>(QStringLiteral("qt_msgbox_buttonbox"));
  if (!grid) return;
  if (!text || !buttons || grid->indexOf(text) < 0 || grid->indexOf(buttons) < 0) {
    grid->addWidget(picture, grid->rowCount(), 0, 1, grid->columnCount());
    return;
  }
  int row = 0, column = 0, rows = 0, columns = 0, text_column = 0;
  grid->getItemPosition(grid->indexOf(text), &row, &text_column, &rows, &columns);
  grid->getItemPosition(grid->indexOf(buttons), &row, &column, &rows, &columns);
  grid->removeWidget(buttons);
  grid->addWidget(picture, row, text_column, 1, grid->columnCount() - text_column);
  grid->addWidget(buttons, row + 1, column, rows, columns);
}

}  // namespace

BoxAnswer message_box(QWidget* parent, const BoxRequest& request) {
  // The texts break lines with "\n"; a "\r\n" that came with one (a disk's
  // identity) is one line break as well.
  QString text = QString::fromStdString(request.text);
  text.replace("\r\n", "\n");
  QMessageBox box(qt_icon(request.icon), QApplication::applicationDisplayName(), text,
                  request.buttons == BoxButtons::YesNo ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok,
                  parent);
  box.setTextFormat(Qt::PlainText);
  if (request.picture) add_picture(box, *request.picture);
  // Wide enough for its title, which the window frame elides where it does not
  // fit: a spacer across the box's last row holds it open.
  if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
    const int width = box.fontMetrics().horizontalAdvance(box.windowTitle()) * 2 + 160;
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                  grid->columnCount());
  }
  if (request.buttons == BoxButtons::YesNo)
    box.setDefaultButton(request.default_button == BoxAnswer::No ? QMessageBox::No : QMessageBox::Yes);
  QPushButton* extra = nullptr;
  if (request.buttons == BoxButtons::Ok && !request.extra_button.empty()) {
    extra = box.addButton(QString::fromStdString(request.extra_button), QMessageBox::ActionRole);
    box.setDefaultButton(QMessageBox::Ok);
    box.setEscapeButton(QMessageBox::Ok);
  }
  // A box must be answerable even while the window it belongs to is disabled.
  box.setEnabled(true);
  // The program may be under the wait cursor; the box needs the arrow.
  const bool waiting = QApplication::overrideCursor() != nullptr;
  if (waiting) QApplication::setOverrideCursor(Qt::ArrowCursor);
  const int answer = box.exec();
  if (waiting) QApplication::restoreOverrideCursor();
  if (request.buttons == BoxButtons::Ok) return extra && box.clickedButton() == extra ? BoxAnswer::Extra : BoxAnswer::Ok;
  return answer == QMessageBox::Yes ? BoxAnswer::Yes : BoxAnswer::No;
}

void begin_wait_cursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
void end_wait_cursor() { QApplication::restoreOverrideCursor(); }

}  // namespace kelvorn
