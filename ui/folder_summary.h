// SPDX-License-Identifier: GPL-3.0-or-later
// What a row of the settings dialog shows of the folder whose files go onto
// its partition: the folder's own name and the bytes of its files.
#pragma once

#include <string>

namespace kelvorn {

// "name, 12.30 MB" (in the disk list's unit; a file with several names counted once);
// "name (not found)" when there is no such folder, "name (cannot be read)"
// when it cannot be read; empty for no folder.
std::string folder_summary(const std::string& folder);

}  // namespace kelvorn
