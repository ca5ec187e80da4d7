/*
 * Installs a drive provider that holds the disk and script by reference, so both must outlive it.
 */
#include "tests/fat32/fat_test_disk.h"

namespace kelvorn::test {

ServedDisk::ServedDisk(DiskDevice& device, FaultScript& script)
    : provider_([&device, &script](int, bool) { return std::make_unique<FaultDevice>(device, script); }) {}

}  // namespace kelvorn::test
