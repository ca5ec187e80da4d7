// SPDX-License-Identifier: GPL-3.0-or-later
// Why something did not happen, as one value from the disk requests up to the
// front ends: what failed (the fixed text the user is shown first), the
// system's reason or the detail (shown on the next line), and the partition
// it concerns when there is one.
#pragma once

#include <optional>
#include <string>
#include <utility>

namespace kelvorn {

struct Failure {
  std::string what;       // "can't open device", "Size too big!"
  std::string reason;     // "/dev/sdb: Permission denied"; empty when the system gave none
  std::string partition;  // the partition as the user names it ("Partition 2 ext2 (KOLU1)"); empty for the disk

  Failure() = default;
  Failure(std::string what_failed, std::string why = {}, std::string about = {})
      : what(std::move(what_failed)), reason(std::move(why)), partition(std::move(about)) {}

  // The message as shown: `what`, and `reason` on its next line when there is one.
  std::string message() const { return reason.empty() ? what : what + "\n" + reason; }

  // The same failure with a reason, where it had none yet.
  Failure because(std::string why) const& {
    Failure failure = *this;
    if (failure.reason.empty()) failure.reason = std::move(why);
    return failure;
  }
};

// An operation's answer: nothing on success, else its failure.
using Outcome = std::optional<Failure>;

}  // namespace kelvorn
