// SPDX-License-Identifier: GPL-3.0-or-later
// The calls the disk provider makes to the udisks2 service on the system bus.
//
// Every call that may need an administrator's consent allows interactive
// authorisation (the desktop's polkit agent asks for the password) and waits
// long enough for a person to type it. A failed call says why in `why`: for a
// refusal by polkit, a text that starts with "not authorized".
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "os/udisks2/udisks_objects.h"

namespace kelvorn {

// How long a call that may ask for a password waits for its answer.
constexpr int kAuthorisedCallTimeoutMs = 5 * 60 * 1000;

class UdisksClient {
 public:
  // Connects to the system bus. Null when there is no system bus or the udisks2
  // service neither runs nor can be started there; `why` says which.
  static std::unique_ptr<UdisksClient> connect(std::string* why);

  // Every block and drive object the service shows now.
  bool objects(UdisksObjects* out, std::string* why);

  // Block.OpenDevice: a file descriptor on the block device, owned by the
  // caller. `mode` is "r" or "rw"; `exclusive` adds O_EXCL.
  bool open_device(const std::string& block_path, const std::string& mode, bool exclusive, int* fd,
                   std::string* why);
  // Filesystem.Unmount (never forced).
  bool unmount(const std::string& block_path, std::string* why);
  // Swapspace.Stop.
  bool stop_swap(const std::string& block_path, std::string* why);
  // Block.Rescan: the kernel re-reads the partition table, the service its view.
  bool rescan(const std::string& block_path, std::string* why);

 private:
  UdisksClient() = default;
};

// The text for a failed call: "not authorized" for a refusal by polkit (the
// service's NotAuthorized errors), otherwise the service's own message.
std::string udisks_error_text(const std::string& error_name, const std::string& message);

}  // namespace kelvorn
