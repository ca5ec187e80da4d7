// SPDX-License-Identifier: GPL-3.0-or-later
// The layout picture as Qt paints it: grabbed to an image, each block's own
// colour where the presenter placed it and the frame between blocks; the same
// bar above the settings dialog's rows and below the warning's text.
#include "app/layout_picture_widget.h"

#include <QAbstractButton>
#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <QHelpEvent>
#include <QTest>
#include <QToolTip>

#include "app/settings_dlg.h"
#include "res/resource.h"
#include "tests/app/app_test_support.h"

namespace kelvorn::test {
namespace {

constexpr std::uint64_t kGiB = 1ull << 30;

QColor colour_of(PictureColour colour) { return QColor(colour.red, colour.green, colour.blue); }

// Each block's fill just below its frame (the texts keep their margin), in the
// middle of its width; the frame at each block's left edge.
void expect_painted(LayoutPictureWidget& widget) {
  const QImage image = widget.grab().toImage();
  const LayoutDrawing drawing = widget.drawing();
  ASSERT_FALSE(drawing.blocks.empty());
  for (const PictureBlock& block : drawing.blocks) {
    SCOPED_TRACE("block at x " + std::to_string(block.rect.x));
    const int middle = block.rect.x + block.rect.width / 2;
    EXPECT_EQ(image.pixelColor(middle, block.rect.y + 1), colour_of(block.fill));
    EXPECT_EQ(image.pixelColor(middle, block.rect.y + block.rect.height - 2), colour_of(block.fill));
    EXPECT_EQ(image.pixelColor(block.rect.x, block.rect.height / 2), colour_of(drawing.frame));
  }
}

TEST(LayoutPictureWidget, PaintsEachBlockInItsColourWhereThePresenterPlacedIt) {
  // FAT32, a tiny ext2, exFAT, and free space at the end.
  const DiskPicture picture{64 * kGiB,
                            {{1, 0, 20 * kGiB, kTypeFat32, "SWAP"},
                             {2, 20 * kGiB, 1 << 20, kTypeExt2, "KOLU1"},
                             {3, 20 * kGiB + (1 << 20), 30 * kGiB, kTypeExfat, "MEDIA"}},
                            true};
  LayoutPictureWidget widget;
  widget.resize(480, widget.sizeHint().height());
  widget.set_picture(picture);
  const LayoutDrawing drawing = widget.drawing();
  ASSERT_EQ(drawing.blocks.size(), 4u);
  EXPECT_EQ(drawing.blocks[1].rect.width, kMinBlock);
  EXPECT_EQ(drawing.blocks[3].number, 0);
  // Three lines fit the widget's own height at this width: number and label, size, file system.
  EXPECT_EQ(drawing.blocks[0].lines, (std::vector<std::string>{"1 SWAP", "20.00 GB", "FAT32"}));
  expect_painted(widget);
  // The tiny block's tip names it whole.
  const QPoint over_tiny(drawing.blocks[1].rect.x + kMinBlock / 2, widget.height() / 2);
  widget.show();
  QHelpEvent help(QEvent::ToolTip, over_tiny, widget.mapToGlobal(over_tiny));
  QApplication::sendEvent(&widget, &help);
  EXPECT_EQ(QToolTip::text().toStdString(), "2: ext2 \"KOLU1\", 1.00 MB");
  QToolTip::hideText();
  // Three colours of their own and the free space's.
  EXPECT_NE(drawing.blocks[0].fill, drawing.blocks[1].fill);
  EXPECT_NE(drawing.blocks[1].fill, drawing.blocks[2].fill);
  EXPECT_NE(drawing.blocks[2].fill, drawing.blocks[3].fill);
}

TEST(LayoutPictureWidget, TheSettingsDialogShowsItsRowsAboveThem) {
  CSettingsDlg dlg(0);
  SizesRequest request;
  request.count = 3;
  request.bytes_per_cylinder = 8225280;
  for (int r = 0; r < 3; ++r) {
    request.sizes[r] = 100 * (r + 1);
    request.types[r] = r == 0 ? kTypeFat32 : kTypeExt2;
    request.labels[r] = "R" + std::to_string(r + 1);
  }
  dlg.load_sizes(request);
  dlg.show();
  QApplication::processEvents();
  auto* widget = dlg.control_as<LayoutPictureWidget>(res::IDC_LAYOUT_PICTURE);
  ASSERT_NE(widget, nullptr);
  EXPECT_TRUE(widget->isVisible());
  EXPECT_LT(widget->geometry().bottom(), dlg.control(res::kRowIds[0].type)->geometry().top());
  ASSERT_EQ(widget->picture().partitions.size(), 3u);
  const LayoutDrawing drawing = widget->drawing();
  ASSERT_EQ(drawing.blocks.size(), 3u);
  // 100, 200 and 300 cylinders: widths 1 to 2 to 3.
  EXPECT_NEAR(drawing.blocks[1].rect.width, 2.0 * drawing.blocks[0].rect.width, 2.0);
  EXPECT_NEAR(drawing.blocks[2].rect.width, 3.0 * drawing.blocks[0].rect.width, 2.0);
  expect_painted(*widget);

  // Typing a row's label redraws it.
  auto* label = dlg.control_as<QLineEdit>(res::kRowIds[1].label);
  label->selectAll();
  QTest::keyClicks(label, "DATA");
  EXPECT_EQ(widget->picture().partitions[1].label, "DATA");
  dlg.reject();
}

TEST(LayoutPictureWidget, TheWarningShowsTheNewLayoutBelowItsText) {
  BoxRequest request{"Format Disk 1?", MessageIcon::Warning, BoxButtons::YesNo, BoxAnswer::No};
  request.picture = DiskPicture{16 * kGiB, {{1, 1 << 20, 8 * kGiB, kTypeFat32, "A"}, {2, 8 * kGiB, 8 * kGiB, kTypeExt2, "B"}}};
  QWidget owner;
  owner.show();
  with_modal<QMessageBox>(
      [&](QMessageBox& box) {
        auto* widget = box.findChild<LayoutPictureWidget*>("layoutPicture");
        ASSERT_NE(widget, nullptr);
        EXPECT_TRUE(widget->isVisible());
        EXPECT_EQ(widget->picture(), *request.picture);
        expect_painted(*widget);
        QTest::mouseClick(box.button(QMessageBox::No), Qt::LeftButton);
      },
      [&] { EXPECT_EQ(message_box(&owner, request), BoxAnswer::No); });
}

}  // namespace
}  // namespace kelvorn::test
