// SPDX-License-Identifier: GPL-3.0-or-later
// What a test needs of the machine, checked in one line at its start:
//
//   KELVORN_SKIP_UNLESS(test::needs_loop_devices({"sfdisk", "e2fsck"}));
//
// skips the test with the reason ("needs root and loop devices, sfdisk and
// e2fsck") when something is missing.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kelvorn::test {

struct TestNeeds {
  bool loop_devices = false;  // root, the loop control device and losetup
  std::vector<std::string> tools;
};

inline TestNeeds needs_tools(std::vector<std::string> tools) { return {false, std::move(tools)}; }
inline TestNeeds needs_loop_devices(std::vector<std::string> tools = {}) { return {true, std::move(tools)}; }

// Why the test cannot run here ("needs sfdisk and e2fsck"); empty when it can.
std::string missing_needs(const TestNeeds& needs);

}  // namespace kelvorn::test

#define KELVORN_SKIP_UNLESS(needs)                                                                       \
  if (const std::string kelvorn_missing_ = ::kelvorn::test::missing_needs(needs); !kelvorn_missing_.empty()) \
  GTEST_SKIP() << kelvorn_missing_
