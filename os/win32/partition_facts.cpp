// SPDX-License-Identifier: GPL-3.0-or-later
// Windows names no partition by a kernel name: the warning shows each
// partition's size and table type only.
#include "os/partition_facts.h"

namespace kelvorn {

PartitionFacts system_partition_facts(const std::string&, int) { return {}; }

}  // namespace kelvorn
