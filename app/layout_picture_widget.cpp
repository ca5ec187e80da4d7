// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/layout_picture_widget.h"

#include <QFontMetrics>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

#include "app/translations.h"

namespace kelvorn {

namespace {

// Paints a disk picture as framed, coloured blocks with centred text, and answers tooltip requests
// from the same geometry. set_picture() stores the picture and asks for a repaint; painting and
// tooltips each call drawing(), which lays the blocks out afresh for the present size and font, so
// no stored layout can go stale.
QColor qt_colour(PictureColour colour) { return QColor(colour.red, colour.green, colour.blue); }

}  // namespace

LayoutPictureWidget::LayoutPictureWidget(QWidget* parent) : QWidget(parent) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void LayoutPictureWidget::set_picture(const DiskPicture& picture) {
  if (picture == picture_) return;
  picture_ = picture;
  update();
}

LayoutDrawing LayoutPictureWidget::drawing() const {
  const QFontMetrics metrics(font());
  const PictureFont measured{
      [metrics](const std::string& text) { return metrics.horizontalAdvance(QString::fromStdString(text)); },
      metrics.height()};
  return layout_drawing(picture_, width(), height(), measured);
}

QSize LayoutPictureWidget::sizeHint() const {
  // Three lines of text and the margins.
  return {360, QFontMetrics(font()).height() * 3 + 10};
}

bool LayoutPictureWidget::event(QEvent* event) {
  if (event->type() != QEvent::ToolTip) return QWidget::event(event);
  const auto* help = static_cast<QHelpEvent*>(event);
  // The loop's reference to the blocks keeps the temporary drawing alive until the loop ends.
  for (const PictureBlock& block : drawing().blocks) {
    if (QRect(block.rect.x, block.rect.y, block.rect.width, block.rect.height).contains(help->pos())) {
      QToolTip::showText(help->globalPos(), shown(block.description), this);
      return true;
    }
  }
  QToolTip::hideText();
  // An ignored tooltip event goes on to the parent widget, which may have a tip of its own.
  event->ignore();
  return true;
}

void LayoutPictureWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const LayoutDrawing drawn = drawing();
  painter.fillRect(rect(), qt_colour(drawn.background));
  const int line_height = QFontMetrics(font()).height();
  for (const PictureBlock& block : drawn.blocks) {
    const QRect area(block.rect.x, block.rect.y, block.rect.width, block.rect.height);
    painter.fillRect(area, qt_colour(block.fill));
    painter.setPen(qt_colour(drawn.frame));
    // A one-pixel pen draws one pixel beyond the rectangle's width and height: a block 100 wide at
    // x = 0 needs 99 here for its frame to end on column 99.
    painter.drawRect(area.adjusted(0, 0, -1, -1));
    painter.setPen(qt_colour(block.ink));
    const int lines = static_cast<int>(block.lines.size());
    // Centres the lines as a group: two lines of 15 in a height of 50 start 10 below the top. Text
    // taller than the block starts above it.
    int y = area.top() + (area.height() - lines * line_height) / 2;
    for (const std::string& line : block.lines) {
      painter.drawText(QRect(area.left(), y, area.width(), line_height), Qt::AlignHCenter | Qt::AlignVCenter,
                       shown(line));
      y += line_height;
    }
  }
}

}  // namespace kelvorn
