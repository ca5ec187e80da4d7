// SPDX-License-Identifier: GPL-3.0-or-later
// kelvorn: the desktop program.
#include <cstdlib>

#include "app/format_app.h"

int main(int argc, char** argv) {
  kelvorn::CFormatApp app(argc, argv);
  const kelvorn::RunContext context = kelvorn::read_run_context(std::getenv);
  // Root and image mode: the disks directly; anyone else: through udisks2.
  const kelvorn::FrontEndDiskAccess disks(context);
  app.InitInstance(context, disks);
  return 0;
}
