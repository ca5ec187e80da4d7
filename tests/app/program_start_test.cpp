// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop program started as a process: a SOURCE_DATE_EPOCH that names
// no moment stops it with exit status 2 and a message, before a window opens
// or a disk is touched; --help and --version are answered without a window.
#include <gtest/gtest.h>

#include "tests/support/system_tools.h"

namespace kelvorn {
namespace {

TEST(ProgramStart, MalformedSourceDateEpochStopsTheProgram) {
  for (const char* value : {"1.5", "-3", "abc"}) {
    SCOPED_TRACE(value);
    // No display: were the value taken, the program would fail to open its window instead.
    const test::CommandResult run = test::run_command(
        {"env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM=", std::string("SOURCE_DATE_EPOCH=") + value,
         KELVORN_PROGRAM});
    EXPECT_EQ(run.exit_code, 2) << run.output;
    EXPECT_EQ(run.output, std::string("kelvorn: SOURCE_DATE_EPOCH is '") + value +
                              "', not a whole number of seconds since 1970-01-01 00:00 UTC (or empty)\n");
  }
}

// --help and --version answer on the terminal, with no display to open a window on.
TEST(ProgramStart, HelpAndVersionNeedNoDisplay) {
  for (const char* argument : {"--help", "--version"}) {
    SCOPED_TRACE(argument);
    const test::CommandResult run = test::run_command(
        {"env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM=", KELVORN_PROGRAM, argument});
    EXPECT_EQ(run.exit_code, 0) << run.output;
    const std::string first = std::string(argument) == "--help" ? "Usage: kelvorn [QT-OPTIONS]\n" : "kelvorn ";
    EXPECT_EQ(run.output.substr(0, first.size()), first) << run.output;
  }
}

}  // namespace
}  // namespace kelvorn
