// SPDX-License-Identifier: GPL-3.0-or-later
// The layout picture in the Win32 dialogs under Wine: the owner-drawn control
// above the settings dialog's rows paints each block in its file system's
// colour where the presenter placed it, for 1, 4 and 8 partitions, and
// follows a label as it is typed; a message box with a picture shows it
// between its text and its buttons.
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <thread>

#include "app/win32/dialog_window.h"
#include "app/win32/layout_picture_paint.h"
#include "app/win32/settings_dlg.h"
#include "base/win32/wide_text.h"
#include "res/resource.h"
#include "tests/app_win32/dialog_driver.h"
#include "tests/app_win32/window_picture.h"

namespace kelvorn {
namespace {

using namespace test;

COLORREF gdi(PictureColour colour) { return RGB(colour.red, colour.green, colour.blue); }

// The blocks as the control computes them for its size and font.
LayoutDrawing drawing_of(HWND control, const DiskPicture& picture) {
  RECT client{};
  GetClientRect(control, &client);
  HDC dc = GetDC(control);
  const auto font = reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0));
  LayoutDrawing drawing = win32::layout_drawing_for(dc, font, {client.right, client.bottom}, picture);
  ReleaseDC(control, dc);
  return drawing;
}

// Each block's fill below its frame, in the middle of its width, and the frame at its left edge.
void expect_painted(HWND control, const LayoutDrawing& drawing) {
  ASSERT_FALSE(drawing.blocks.empty());
  for (const PictureBlock& block : drawing.blocks) {
    SCOPED_TRACE("block at x " + std::to_string(block.rect.x));
    const int middle = block.rect.x + block.rect.width / 2;
    EXPECT_EQ(screen_colour(control, {middle, block.rect.y + 1}), gdi(block.fill));
    EXPECT_EQ(screen_colour(control, {middle, block.rect.y + block.rect.height - 2}), gdi(block.fill));
    EXPECT_EQ(screen_colour(control, {block.rect.x, block.rect.height / 2}), gdi(drawing.frame));
  }
}

TEST(LayoutPictureWin32, TheSettingsDialogPaintsItsRowsToScale) {
  struct Case {
    int count;
    std::vector<int> cylinders;  // of 2088 (16 GiB)
    std::vector<PartitionType> types;
    const char* shot;
  } cases[] = {
      {1, {2088}, {kTypeFat32}, "win32-layout-1.png"},
      {4, {100, 522, 522, 944}, {kTypeFat32, kTypeExt2, kTypeExt2, kTypeExt2}, "win32-layout-4.png"},
      {8, {40, 400, 200, 200, 300, 300, 400, 248},
       {kTypeFat32, kTypeExfat, kTypeExt2, kTypeExt2, kTypeExfat, kTypeFat32, kTypeExt2, kTypeExfat},
       "win32-layout-8.png"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shot);
    SizesRequest request = sizes_request(c.count, 0);
    for (int r = 0; r < c.count; ++r) {
      request.sizes[r] = c.cylinders[r];
      request.types[r] = c.types[r];
    }
    if (c.count == 1) request.labels[0] = "STICK";
    std::thread dialog_thread([&] {
      win32::CSettingsDlg dlg(0);
      dlg.load_sizes(request);
      dlg.run_modal();
    });
    HWND settings = wait_for_dialog(nullptr, L"Kelvorn");
    ASSERT_TRUE(settings) << "no settings dialog";
    HWND control = GetDlgItem(settings, res::IDC_LAYOUT_PICTURE);
    ASSERT_TRUE(control);
    EXPECT_TRUE(IsWindowVisible(control));
    EXPECT_EQ(GetWindowLongW(control, GWL_STYLE) & SS_TYPEMASK, SS_OWNERDRAW);

    std::int64_t cylinders[8] = {};
    for (int r = 0; r < c.count; ++r) cylinders[r] = c.cylinders[r];
    const DiskPicture expected =
        rows_picture(c.count, request.types, request.labels, cylinders, request.bytes_per_cylinder, 2088);
    const LayoutDrawing drawing = drawing_of(control, expected);
    ASSERT_EQ(drawing.blocks.size(), static_cast<std::size_t>(c.count));
    for (int r = 0; r < c.count; ++r) EXPECT_EQ(drawing.blocks[r].fill, file_system_colour(c.types[r])) << r;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // drawn
    expect_painted(control, drawing);
    picture(control, c.shot);
    // A tip over each block, the narrowest too, says all of it.
    HWND tips = win32::block_tips(control);
    ASSERT_TRUE(tips);
    ASSERT_EQ(SendMessageW(tips, TTM_GETTOOLCOUNT, 0, 0), c.count);
    wchar_t tip[80] = {};
    TOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    tool.lpszText = tip;
    ASSERT_TRUE(SendMessageW(tips, TTM_ENUMTOOLSW, 0, reinterpret_cast<LPARAM>(&tool)));
    EXPECT_EQ(narrow(tip), drawing.blocks[0].description);
    EXPECT_EQ(tool.rect.right - tool.rect.left, drawing.blocks[0].rect.width);

    if (c.count == 4) {
      // A label typed into row 2 is drawn at once: its block's texts change.
      const PictureBlock& block = drawing.blocks[1];
      const RECT area{block.rect.x + 1, 1, block.rect.x + block.rect.width - 1, block.rect.height - 1};
      const std::vector<std::uint32_t> before = screen_colours(control, area);
      select_all_and_type(GetDlgItem(settings, res::kRowIds[1].label), L"DATA");
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      EXPECT_NE(screen_colours(control, area), before);
      DiskPicture typed = expected;
      typed.partitions[1].label = "DATA";
      expect_painted(control, drawing_of(control, typed));
    }
    click(settings, IDCANCEL);
    dialog_thread.join();
  }
}

// A dialog that shows one box over itself as it starts, then ends.
class BoxOwner : public win32::DialogWindow {
 public:
  explicit BoxOwner(BoxRequest request) : DialogWindow(res::IDD_ABOUTBOX), request_(std::move(request)) {}
  BoxAnswer answer = BoxAnswer::Ok;

 protected:
  void on_init() override { PostMessageW(window(), WM_APP, 0, 0); }
  bool on_command(int, int) override { return false; }
  bool on_message(UINT message, WPARAM, LPARAM, INT_PTR*) override {
    if (message != WM_APP) return false;
    answer = show_box(request_);
    end(IDOK);
    return true;
  }

 private:
  BoxRequest request_;
};

TEST(LayoutPictureWin32, AWarningShowsItsPictureBetweenTextAndButtons) {
  constexpr std::uint64_t kGiB = 1ull << 30;
  BoxRequest request{"Do you really want to format Disk 1 ?", MessageIcon::Warning, BoxButtons::YesNo, BoxAnswer::No};
  request.picture = DiskPicture{
      16 * kGiB, {{1, 1 << 20, 4 * kGiB, kTypeFat32, "SWAP"}, {2, 4 * kGiB + (1 << 20), 12 * kGiB - (2 << 20), kTypeExt2, "KOLU1"}}};
  BoxOwner owner(request);
  std::thread dialog_thread([&] { owner.run(nullptr); });
  // The box opens as its owner starts, before the owner is first shown.
  for (int i = 0; i < 400 && !owner.window(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  HWND box = owner.window() ? wait_for_dialog(owner.window(), L"Kelvorn") : nullptr;
  if (!box) {
    dialog_thread.detach();
    FAIL() << "no box";
  }
  [&] {
    // The box adds its picture once it has laid out its own controls.
    HWND control = nullptr;
    for (int i = 0; i < 100 && !control; ++i) {
      control = GetDlgItem(box, win32::kBoxPictureId);
      if (!control) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_TRUE(control) << "no picture in the box";
    RECT text{}, picture_rect{}, no{};
    GetWindowRect(GetDlgItem(box, 0xFFFF), &text);
    GetWindowRect(control, &picture_rect);
    GetWindowRect(GetDlgItem(box, IDNO), &no);
    EXPECT_GE(picture_rect.top, text.bottom);
    EXPECT_LE(picture_rect.bottom, no.top);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const LayoutDrawing drawing = drawing_of(control, *request.picture);
    ASSERT_EQ(drawing.blocks.size(), 2u);
    expect_painted(control, drawing);
    HWND tips = win32::block_tips(control);
    ASSERT_TRUE(tips);
    EXPECT_EQ(SendMessageW(tips, TTM_GETTOOLCOUNT, 0, 0), 2);
    picture(box, "win32-warning-picture.png");
  }();
  PostMessageW(box, WM_COMMAND, IDNO, 0);
  dialog_thread.join();
  EXPECT_EQ(owner.answer, BoxAnswer::No);
}

}  // namespace
}  // namespace kelvorn
