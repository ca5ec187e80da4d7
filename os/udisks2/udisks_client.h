// SPDX-License-Identifier: GPL-3.0-or-later
// The calls the disk provider makes to the udisks2 service on the system bus.
//
// Every call that may need an administrator's consent allows interactive
// authorisation (the desktop's polkit agent asks for the password) and waits
// long enough for a person to type it. A failed call says why in its
// failure's reason: for a refusal by polkit, a text that starts with "not
// authorized".
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "base/failure.h"
#include "os/udisks2/udisks_objects.h"

namespace kelvorn {

// How long a call that may ask for a password waits for its answer.
constexpr int kAuthorisedCallTimeoutMs = 5 * 60 * 1000;

class UdisksClient {
 public:
  // Connects to the system bus. Fails when there is no system bus or the
  // udisks2 service neither runs nor can be started there; its reason says which.
  static Result<std::unique_ptr<UdisksClient>> connect();

  // Every block and drive object the service shows now. Each call fails with
  // the service's reason (see udisks_error_text).
  Result<UdisksObjects> objects();

  // Block.OpenDevice: a file descriptor on the block device, owned by the
  // caller. `mode` is "r" or "rw"; `exclusive` adds O_EXCL.
  Result<int> open_device(const std::string& block_path, const std::string& mode, bool exclusive);
  // Filesystem.Unmount (never forced).
  Outcome unmount(const std::string& block_path);
  // Swapspace.Stop.
  Outcome stop_swap(const std::string& block_path);
  // Block.Rescan: the kernel re-reads the partition table, the service its view.
  Outcome rescan(const std::string& block_path);

 private:
  UdisksClient() = default;
};

// The text for a failed call: "not authorized" for a refusal by polkit (the
// service's NotAuthorized errors), otherwise the service's own message.
std::string udisks_error_text(const std::string& error_name, const std::string& message);

}  // namespace kelvorn
