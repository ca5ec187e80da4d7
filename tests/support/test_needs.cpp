// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/test_needs.h"

#include "tests/support/system_tools.h"

namespace kelvorn::test {
namespace {

// "a", "a and b", "a, b and c".
std::string listed(const std::vector<std::string>& items) {
  std::string text;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) text += i + 1 == items.size() ? " and " : ", ";
    text += items[i];
  }
  return text;
}

}  // namespace

std::string missing_needs(const TestNeeds& needs) {
  const bool machine_missing = needs.loop_devices && !have_loop_devices();
  bool tool_missing = false;
  // Once one tool is found missing, the || skips the lookups for the rest.
  for (const std::string& tool : needs.tools) tool_missing = tool_missing || !have_tool(tool);
  if (!machine_missing && !tool_missing) return {};
  std::vector<std::string> named;
  // The reason names everything the test asked for, not just what is absent: with sfdisk present
  // and e2fsck missing it still reads "needs sfdisk and e2fsck".
  if (needs.loop_devices) named.push_back("root and loop devices");
  named.insert(named.end(), needs.tools.begin(), needs.tools.end());
  return "needs " + listed(named);
}

}  // namespace kelvorn::test
