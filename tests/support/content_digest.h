// SPDX-License-Identifier: GPL-3.0-or-later
// Telling whether a disk or an image was written: a digest of what it holds.
#pragma once

#include <string>

namespace kelvorn::test {

// A digest of every byte a file or device holds, skipping the holes of a
// sparse file (so a 3 TiB image is digested in a moment), with the file's size.
std::string content_digest(const std::string& path);

}  // namespace kelvorn::test
