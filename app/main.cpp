// SPDX-License-Identifier: GPL-3.0-or-later
// kelvorn: the desktop program.
#include "app/format_app.h"

int main(int argc, char** argv) {
  kelvorn::CFormatApp app(argc, argv);
  app.InitInstance();
  return 0;
}
