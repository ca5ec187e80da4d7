// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/terminal.h"

#include <cstdio>
#include <iostream>

namespace kelvorn::cli {

namespace {

// Asks a yes/no question and builds the text of progress lines. The question and its echo go to
// `err` and the answer comes from `in`. progress_bar_text turns partitions begun into a share of
// the run and hands it to run_bar_text, which keeps it within the bar and draws it.
constexpr int kBarWidth = 24;

bool is_yes(const std::string& answer) {
  return answer == "y" || answer == "Y" || answer == "yes" || answer == "Yes" || answer == "YES";
}

}  // namespace

bool ask_yes_no(Terminal& terminal, const std::string& question, bool assume_yes) {
  terminal.err << question << " [y/N] ";
  if (assume_yes) {
    terminal.err << "yes (--yes)" << std::endl;
    return true;
  }
  if (!terminal.interactive) {
    terminal.err << "no" << std::endl << "Not confirmed: no terminal to ask on; give --yes to answer it." << std::endl;
    return false;
  }
  terminal.err << std::flush;
  std::string answer;
  // End of input counts as no, and so does an empty answer.
  return std::getline(terminal.in, answer) && is_yes(answer);
}

std::string plain_lines(std::string text) {
  for (std::size_t at; (at = text.find("\r\n")) != std::string::npos;) text.erase(at, 1);
  return text;
}

std::string run_bar_text(double run_fraction, int started, int count, const std::string& status) {
  const int done = started > 0 ? started - 1 : 0;  // before the first partition: none done
  int filled = static_cast<int>(run_fraction * kBarWidth);
  if (filled > kBarWidth) filled = kBarWidth;
  if (filled < 0) filled = 0;
  return "[" + std::string(filled, '#') + std::string(kBarWidth - filled, '-') + "] " + std::to_string(done) + "/" +
         std::to_string(count) + "  " + status;
}

std::string progress_bar_text(int started, int count, double fraction, const std::string& status) {
  // With 2 of 4 started and half of the second done this is 1.5, so 0.375 of the run and 9 of 24
  // cells. With none started it is below zero, which run_bar_text draws as an empty bar.
  const double partitions = started - 1 + (started <= count ? fraction : 0);
  return run_bar_text(count > 0 ? partitions / count : 0, started, count, status);
}

std::string seconds_text(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f s", seconds);
  return text;
}

}  // namespace kelvorn::cli
