// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop program started as a process: a SOURCE_DATE_EPOCH that names
// no moment stops it with exit status 2 and a message, before a window opens
// or a disk is touched.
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

}  // namespace
}  // namespace kelvorn
