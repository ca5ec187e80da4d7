// SPDX-License-Identifier: GPL-3.0-or-later
// The bar of a disk's layout in an owner-drawn static control: paints the
// blocks that the layout picture's presenter (ui/layout_picture.h) computes
// for the control's size and font, nothing of its own. The settings dialog
// carries one above its rows; a message box with a picture gets one added
// below its text.
#pragma once

#include <windows.h>

#include "ui/layout_picture.h"

namespace kelvorn::win32 {

// The blocks of `picture` in a control of `size` whose texts are in `font`
// (measured on `dc`).
LayoutDrawing layout_drawing_for(HDC dc, HFONT font, SIZE size, const DiskPicture& picture);

// Paints `picture` as WM_DRAWITEM asks for it.
void paint_layout_picture(const DRAWITEMSTRUCT& item, const DiskPicture& picture);

// Tips over the blocks of the picture control `control` as `picture` makes
// them there, each the block's description (the tip window, owned by the
// control's parent, is made on first use).
void set_block_tips(HWND control, const DiskPicture& picture);
// The control's tip window, null before the first set_block_tips.
HWND block_tips(HWND control);

// The height the bar takes in a window of `font`: three lines and the margins.
int layout_picture_height(HWND window, HFONT font);

// The picture's control id in a message box.
constexpr int kBoxPictureId = 0x5A0;

// Adds the picture to a message box being activated, between its text and its
// buttons, once the box has laid out its own (it grows by the picture's
// height about its middle); `picture` must outlive the box.
void add_picture_to_box(HWND box, const DiskPicture& picture);

}  // namespace kelvorn::win32
