// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop program's own arguments, read before any window system is
// reached: --help and --version are answered on the terminal (with or without
// a display); everything else goes to the toolkit (its options, such as
// -platform). On Windows the same two are answered before the window opens.
#pragma once

#include <optional>
#include <string>

namespace kelvorn {

// The program's answer when its arguments ask for one: the text for standard
// output and the exit status; nothing when the window is to open.
struct ArgumentsAnswer {
  std::string text;
  int exit_code = 0;
};

std::optional<ArgumentsAnswer> answer_arguments(int argc, const char* const* argv);

}  // namespace kelvorn
