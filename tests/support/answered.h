// SPDX-License-Identifier: GPL-3.0-or-later
// An operation's answer as a test assertion: success, or a failure that
// shows the operation's message.
#pragma once

#include <gtest/gtest.h>

#include "base/failure.h"

namespace kelvorn::test {

inline ::testing::AssertionResult succeeded(const Outcome& outcome) {
  if (!outcome) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << outcome->message();
}

}  // namespace kelvorn::test
