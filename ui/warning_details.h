// SPDX-License-Identifier: GPL-3.0-or-later
// The lines below the warning before formatting (which leads with the disk's
// identity and size): what is on it now (each partition's filesystem, label, size and
// where it is mounted) and what the run makes of it.
#pragma once

#include <string>

#include "job/format_warning.h"

namespace kelvorn {

// The name of a partition table type code: "FAT32", "Linux", "type 0xDA".
std::string table_type_name(std::uint8_t type);

// The lines to add below the warning's text, each block after a blank line.
std::string warning_details(const FormatWarning& warning);

}  // namespace kelvorn
