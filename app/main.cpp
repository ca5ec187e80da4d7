// SPDX-License-Identifier: GPL-3.0-or-later
// kelvorn: the desktop program.
#include <QLocale>
#include <cstdio>
#include <cstdlib>

#include "app/format_app.h"
#include "app/program_arguments.h"
#include "app/translations.h"

int main(int argc, char** argv) {
  // Answered before the toolkit starts, which without a display would abort.
  if (const auto answer = kelvorn::answer_arguments(argc, argv)) {
    std::fputs(answer->text.c_str(), stdout);
    return answer->exit_code;
  }
  const kelvorn::RunContext context = kelvorn::read_run_context(std::getenv);
  if (!context.problem.empty()) {
    std::fprintf(stderr, "kelvorn: %s\n", context.problem.c_str());
    return 2;
  }
  kelvorn::CFormatApp app(argc, argv);
  // The dialogs in the system's language (LANG, LC_MESSAGES, LC_ALL), where it has translations.
  kelvorn::install_translations(app, QLocale::system(), kelvorn::translations_folder());
  // Root and image mode: the disks directly; anyone else: through udisks2.
  const kelvorn::FrontEndDiskAccess disks(context);
  app.InitInstance(context, disks);
  return 0;
}
