/*
 * Formats one exFAT test volume and fails only if that returns an error; the reports of
 * fsck.exfat, dump.exfat and blkid are printed, not checked.
 */
#include <gtest/gtest.h>
#include "tests/exfat/exfat_test_volume.h"
namespace kelvorn {
TEST(ExfatSmoke, Formats) {
  test::ExfatTestVolume volume({1 * test::MiB, 40 * test::MiB, 512});
  Outcome failed = volume.format("KELVORN");
  ASSERT_FALSE(failed) << failed->message();
  std::cout << test::run_command({"fsck.exfat", "-n", volume.partition()}).output;
  std::cout << test::run_command({"dump.exfat", volume.partition()}).output;
  std::cout << test::run_command({"blkid", "-p", volume.partition()}).output;
}
}
