// SPDX-License-Identifier: GPL-3.0-or-later
// The bar of a disk's layout in Qt: paints the blocks that the layout
// picture's presenter (ui/layout_picture.h) computes for the widget's size
// and font, nothing of its own, and each block's description as its tip.
#pragma once

#include <QWidget>

#include "ui/layout_picture.h"

namespace kelvorn {

class LayoutPictureWidget : public QWidget {
  Q_OBJECT

 public:
  explicit LayoutPictureWidget(QWidget* parent = nullptr);

  void set_picture(const DiskPicture& picture);
  const DiskPicture& picture() const { return picture_; }
  // The blocks as painted at the widget's present size.
  LayoutDrawing drawing() const;

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  // A tip over a block says all of it, however narrow the block is.
  bool event(QEvent* event) override;

 private:
  DiskPicture picture_;
};

}  // namespace kelvorn
