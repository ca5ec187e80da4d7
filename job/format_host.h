// SPDX-License-Identifier: GPL-3.0-or-later
// What the two format entries need of the window that runs them: the wait
// cursor, a message box, and whether the user allowed disks that are not
// removable. The desktop dialog and the command line each implement it; tests
// use a recording fake.
#pragma once

#include <string>

namespace kelvorn {

// None: as the message comes; a window shows a failure's message (None) with the error icon.
enum class MessageIcon { None, Information, Question, Warning, Error };

class FormatterHost {
 public:
  virtual ~FormatterHost() = default;
  virtual void begin_wait_cursor() = 0;
  virtual void end_wait_cursor() = 0;
  // A modal message box with only an OK button.
  virtual void show_message(const std::string& text, MessageIcon icon = MessageIcon::None) = 0;
  // Whether disks that are not removable may be formatted ("Show All" granted).
  virtual bool fixed_disks_allowed() const = 0;
  // The line under "Selected Disk is not a removable medium": how this front
  // end lets a disk that is not removable be formatted; empty for none.
  virtual std::string fixed_disk_hint() const { return {}; }
};

}  // namespace kelvorn
