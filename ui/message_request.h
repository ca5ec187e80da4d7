// SPDX-License-Identifier: GPL-3.0-or-later
// A message box as the dialogs' logic asks for it: the text, the icon, the
// buttons, and for a question the answer Enter gives.
#pragma once

#include <optional>
#include <string>

#include "job/run_events.h"
#include "ui/layout_picture.h"

namespace kelvorn {

enum class BoxButtons { Ok, YesNo };
enum class BoxAnswer { Ok, Yes, No, Extra };

struct BoxRequest {
  std::string text;
  MessageIcon icon = MessageIcon::None;
  BoxButtons buttons = BoxButtons::Ok;
  BoxAnswer default_button = BoxAnswer::Yes;  // of a Yes / No box: what Enter answers
  // An OK box's second button, never the default, answered Extra; a front end
  // without such buttons asks it as a Yes / No question below the text (No the default).
  std::string extra_button = {};
  // A bar of a disk's layout below the text (the warning's new layout).
  std::optional<DiskPicture> picture = {};
};

}  // namespace kelvorn
