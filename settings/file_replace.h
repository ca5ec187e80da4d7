// SPDX-License-Identifier: GPL-3.0-or-later
// Replacing a small file as one step: whoever reads it, and whatever stops the
// writer midway, sees the old contents or the new ones, never a mixture.
#pragma once

#include <string>

namespace kelvorn {

// Writes `bytes` to a new file beside `path` (same folder, so one rename
// moves it), puts it on the medium (fsync), renames it over `path` and syncs
// the folder. The new file keeps the old one's permissions. Empty on success;
// otherwise the system's reason ("No space left on device"), with the old
// file untouched and no temporary file left behind. New files that earlier
// writers, killed midway, left beside `path` are removed first.
std::string replace_file(const std::string& path, const std::string& bytes);

}  // namespace kelvorn
