// SPDX-License-Identifier: GPL-3.0-or-later
// kelvorn: the desktop program.
#include <cstdlib>

#include "app/format_app.h"

int main(int argc, char** argv) {
  kelvorn::CFormatApp app(argc, argv);
  app.InitInstance(kelvorn::read_run_context(std::getenv));
  return 0;
}
