// SPDX-License-Identifier: GPL-3.0-or-later
// The real message boxes, without a recorder.
#include "app/message_box.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include "tests/app/app_test_support.h"

namespace kelvorn::test {
namespace {

// The real boxes, without a recorder: buttons and icons as the program shows
// them, answerable while the window is disabled and a worker waits on them.
TEST(MessageBoxTest, RealBoxesHaveTheirButtonsAndIcons) {
  struct Case {
    BoxRequest request;
    QMessageBox::Icon icon;
    QMessageBox::StandardButtons buttons;
    BoxAnswer answer;
  };
  const Case cases[] = {
      {{"can't open device", MessageIcon::None, BoxButtons::Ok}, QMessageBox::NoIcon, QMessageBox::Ok, BoxAnswer::Ok},
      {{"USB Stick successfully formatted", MessageIcon::Information, BoxButtons::Ok}, QMessageBox::Information,
       QMessageBox::Ok, BoxAnswer::Ok},
      {{"Really?", MessageIcon::Question, BoxButtons::YesNo}, QMessageBox::Question,
       QMessageBox::Yes | QMessageBox::No, BoxAnswer::No},
  };
  QWidget owner;
  owner.show();
  owner.setEnabled(false);
  for (const Case& c : cases) {
    with_modal<QMessageBox>(
        [&](QMessageBox& box) {
          EXPECT_EQ(box.text().toStdString(), c.request.text);
          EXPECT_EQ(box.icon(), c.icon);
          EXPECT_EQ(box.standardButtons(), c.buttons);
          EXPECT_TRUE(box.isEnabled());
          QAbstractButton* press = box.button(c.answer == BoxAnswer::No ? QMessageBox::No : QMessageBox::Ok);
          ASSERT_NE(press, nullptr);
          EXPECT_TRUE(press->isEnabled());
          QTest::mouseClick(press, Qt::LeftButton);
        },
        [&] { EXPECT_EQ(message_box(&owner, c.request), c.answer); });
  }
}

// A box with a button of its own beside OK: OK stays the default (Enter and
// Escape answer it); the own button answers Extra.
TEST(MessageBoxTest, ABoxsOwnButtonIsNotTheDefault) {
  BoxRequest request{"Disk 2 reports 8.00 GB (8.59 GB as sold) but holds only 1.00 GB!", MessageIcon::None, BoxButtons::Ok};
  request.extra_button = "Use only the first 1.00 GB";
  QWidget owner;
  owner.show();
  for (const bool take_own : {false, true}) {
    with_modal<QMessageBox>(
        [&](QMessageBox& box) {
          EXPECT_EQ(static_cast<QAbstractButton*>(box.defaultButton()), box.button(QMessageBox::Ok));
          QAbstractButton* own = nullptr;
          for (QAbstractButton* button : box.buttons()) {
            if (button->text() == "Use only the first 1.00 GB") own = button;
          }
          ASSERT_NE(own, nullptr);
          if (take_own) {
            QTest::mouseClick(own, Qt::LeftButton);
          } else {
            QTest::keyClick(&box, Qt::Key_Return);
          }
        },
        [&] { EXPECT_EQ(message_box(&owner, request), take_own ? BoxAnswer::Extra : BoxAnswer::Ok); });
  }
}

}  // namespace
}  // namespace kelvorn::test
