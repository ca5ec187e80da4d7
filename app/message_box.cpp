// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/message_box.h"

#include <QApplication>
#include <QCursor>
#include <QGridLayout>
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
  // Wide enough for its title, which the window frame elides where it does not
  // fit: a spacer across the box's last row holds it open.
  if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
    const int width = box.fontMetrics().horizontalAdvance(box.windowTitle()) * 2 + 160;
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                  grid->columnCount());
  }
  if (request.picture) {
    // The layout below the text, in the row the box keeps for a second text.
    auto* picture = new LayoutPictureWidget(&box);
    picture->setObjectName(QStringLiteral("layoutPicture"));
    picture->set_picture(*request.picture);
    picture->setFixedHeight(picture->sizeHint().height());
    picture->setMinimumWidth(picture->sizeHint().width());
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) grid->addWidget(picture, 1, 1);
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
