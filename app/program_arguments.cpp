// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/program_arguments.h"

#include "kelvorn_version.h"

namespace kelvorn {

namespace {

#ifdef _WIN32
// Looks through the command line for a help or version request and returns the text to print with
// exit status 0, or nothing when neither is asked for. The help text is joined from three pieces,
// the first and last of which depend on the platform.
constexpr const char* kCommand = "Usage: kelvorn.exe\n";
constexpr const char* kOthers =
    "Without a window, kelvorn-cli.exe does the same on the command line\n"
    "(kelvorn-cli.exe --help).\n";
#else
constexpr const char* kCommand = "Usage: kelvorn [QT-OPTIONS]\n";
constexpr const char* kOthers =
    "Other options go to Qt (for example -platform offscreen). Without a window,\n"
    "kelvorn-cli does the same on the command line (kelvorn-cli --help).\n";
#endif
constexpr const char* kOptions =
    "Partitions a USB stick and formats its partitions as FAT32, ext2 or exFAT, in one window.\n"
    "\n"
    "  --help      show this text and exit\n"
    "  --version   show the version and exit\n"
    "\n";

}  // namespace

std::optional<ArgumentsAnswer> answer_arguments(int argc, const char* const* argv) {
  // Starts after the program's name. The first match wins: "--version --help" gives the version.
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    // Arguments after "--" are not searched, so "-- --help" gets no answer.
    if (argument == "--") break;
    if (argument == "--help" || argument == "-h" || argument == "-help") {
      return ArgumentsAnswer{std::string(kCommand) + kOptions + kOthers, 0};
    }
    if (argument == "--version" || argument == "-v") {
      return ArgumentsAnswer{std::string("kelvorn ") + KELVORN_VERSION + "\n", 0};
    }
  }
  return std::nullopt;
}

}  // namespace kelvorn
