// SPDX-License-Identifier: GPL-3.0-or-later
// The partition plan against a real settings file.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <fstream>
#include <sstream>

#include "disk/plan.h"
#include "settings/settings_store.h"
#include "tests/support/system_tools.h"

namespace kelvorn {
namespace {

// Saves and loads partition plans through settings files in a temporary folder and checks both the
// plan and the file's text. A case writes raw text with write_file or a plan with store_plan, then
// load opens a fresh store on the same path and reads it back. The generation counter ties these
// together: path, file_text and load refer to the newest file, so a rewrite must go through
// write_file to get a new name.
class PlanFile : public ::testing::Test {
 protected:
  // QSettings caches a file by name, size and time, so every rewrite of a case
  // goes to a new file.
  std::string path() const { return dir_.path() + "/kelvorn" + std::to_string(generation_) + ".ini"; }
  void write_file(const std::string& text) {
    ++generation_;
    std::ofstream(path()) << text;
  }
  std::string file_text() const {
    std::stringstream s;
    // A missing file adds nothing to the stream, so the result is an empty string and not an
    // error.
    s << std::ifstream(path()).rdbuf();
    return s.str();
  }
  PartitionPlan load() {
    FileSettingsStore store(path());
    return load_plan(store);
  }
  test::TempDir dir_{"settings"};
  int generation_ = 0;
};

// Checks all eight rows, not just the four in use: defaults also fill the rows beyond the count.
void expect_default(const PartitionPlan& plan) {
  EXPECT_EQ(plan.count, 4);
  EXPECT_FALSE(plan.different_sizes);
  const char* labels[] = {"SWAP", "KOLU1", "KOLU2", "KOLU3", "KOLU4", "KOLU5", "KOLU6", "KOLU7"};
  for (int k = 0; k < 8; ++k) {
    EXPECT_EQ(plan.types[k], k == 0 ? kTypeFat32 : kTypeExt2) << k;
    EXPECT_EQ(plan.labels[k], labels[k]) << k;
    EXPECT_EQ(plan.cylinders[k], 0) << k;
  }
}

TEST_F(PlanFile, EmptyOrMissingStoreGivesTheDefaults) {
  // Before the first write_file the path names generation 0, which nobody has created.
  expect_default(load());  // no file at all
  write_file("");
  expect_default(load());
  write_file("[Other]\nPartitions=2\n");
  expect_default(load());
}

TEST_F(PlanFile, StoredValuesAndTheirEdgeCases) {
  // Keys count from 1 and the arrays from 0, so Type3 lands in types[2]. The quotes keep the comma
  // in Label6 from splitting the value into a list.
  write_file(
      "[Settings]\nPartitions=6\nSizes=2\nType1=1\nType3=7\nLabel1=DATA\nLabel2=\nLabel5=with space\n"
      "Label6=\"a,b\"\n");
  PartitionPlan plan = load();
  EXPECT_EQ(plan.count, 6);
  EXPECT_TRUE(plan.different_sizes) << "\"2\" reads as set";
  EXPECT_EQ(plan.types[0], 1);
  EXPECT_EQ(plan.types[2], 7) << "kept as stored";
  EXPECT_FALSE(is_ext2(plan.types[2])) << "handled as FAT32";
  EXPECT_EQ(plan.types[1], 1) << "missing keys keep their defaults";
  EXPECT_EQ(plan.labels[0], "DATA");
  EXPECT_EQ(plan.labels[1], "") << "an empty label stays empty";
  EXPECT_EQ(plan.labels[2], "KOLU2");
  EXPECT_EQ(plan.labels[4], "with space");
  EXPECT_EQ(plan.labels[5], "a,b");

  FileSettingsStore store(path());
  store_plan(store, plan);
  // The store is still open here, so store_plan itself must have brought the text to disk. The
  // flag is written back as 1 although it was read as 2, while the odd type 7 keeps its number.
  std::string text = file_text();
  EXPECT_NE(text.find("Sizes=1\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Type3=7\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Label2=\n"), std::string::npos) << text;
  PartitionPlan again = load();
  for (int k = 0; k < 8; ++k) {
    EXPECT_EQ(again.types[k], plan.types[k]);
    EXPECT_EQ(again.labels[k], plan.labels[k]);
  }
  EXPECT_EQ(again.count, 6);
  EXPECT_TRUE(again.different_sizes);
}

TEST_F(PlanFile, StoreWritesEveryKeyEvenBeyondTheCount) {
  PartitionPlan plan;
  plan.count = 2;
  // Row 8 lies outside a count of 2, yet its values must survive a save and a load, so that
  // raising the count later brings them back.
  plan.types[7] = 0;
  plan.labels[7] = "LAST";
  {
    FileSettingsStore store(path());
    store_plan(store, plan);
  }
  std::string text = file_text();
  for (const char* line : {"[Settings]", "Partitions=2", "Sizes=0", "Type1=0", "Type2=1", "Type3=1", "Type8=0",
                           "Label1=SWAP", "Label3=KOLU2", "Label8=LAST"}) {
    // The added newline makes the value match to its end: Partitions=20 would not pass for
    // Partitions=2.
    EXPECT_NE(text.find(std::string(line) + "\n"), std::string::npos) << line << " in\n" << text;
  }
  PartitionPlan loaded = load();
  EXPECT_EQ(loaded.count, 2);
  EXPECT_EQ(loaded.labels[7], "LAST");
  EXPECT_EQ(loaded.types[7], 0);
}

// Leading blanks and a plus sign are accepted and trailing text is dropped. A count above 8
// becomes 8, while anything below 1, or without a number at all, gives the default 4 and not 1.
TEST_F(PlanFile, NumbersConvertLikeAtoiAndTheCountIsClamped) {
  struct Case {
    const char* stored;
    std::int32_t count;
  } cases[] = {
      {"5", 5},      {" \t7", 7},   {"+3", 3},   {"2abc", 2},   {"8", 8},  {"1", 1},
      {"9", 8},      {"12", 8},     {"99999999999", 8},           {"0", 4},  {"-3", 4},
      {"abc", 4},    {"", 4},       {"- 3", 4},  {"-99999999999", 4},
  };
  for (const Case& c : cases) {
    write_file(std::string("[Settings]\nPartitions=") + c.stored + "\n");
    EXPECT_EQ(load().count, c.count) << "\"" << c.stored << "\"";
  }
  // Types are not clamped to known values, only to the 32-bit range: 2147483648 becomes
  // 2147483647. The same text also goes into Sizes, where any number but 0 means set, so -1 sets
  // it and x1 does not.
  struct TypeCase {
    const char* stored;
    std::int32_t type;
  } types[] = {{"1", 1}, {" 1x", 1}, {"-1", -1}, {"x1", 0}, {"2147483647", 2147483647}, {"2147483648", 2147483647},
               {"-2147483649", -2147483647 - 1}};
  for (const TypeCase& c : types) {
    write_file(std::string("[Settings]\nType2=") + c.stored + "\nSizes=" + c.stored + "\n");
    PartitionPlan plan = load();
    EXPECT_EQ(plan.types[1], c.type) << "\"" << c.stored << "\"";
    EXPECT_EQ(plan.different_sizes, c.type != 0) << "\"" << c.stored << "\"";
  }
}

TEST_F(PlanFile, UnreadableOrUnwritableStoreGivesDefaultsWithoutCrashing) {
  write_file("not a folder");
  std::string below_a_file = path() + "/kelvorn.ini";  // a path under a regular file can be neither read nor made
  FileSettingsStore store(below_a_file);
  expect_default(load_plan(store));
  PartitionPlan plan;
  plan.count = 7;
  store_plan(store, plan);  // dropped, not reported

  std::string folder = dir_.path();  // a folder where the file should be
  FileSettingsStore folder_store(folder);
  expect_default(load_plan(folder_store));
  store_plan(folder_store, plan);

  // The length is given because the text starts with a NUL; without it the string would be empty
  // and the case would repeat the empty file.
  write_file(std::string("\x00\xff\xfe[Settings\n===\n", 15));
  expect_default(load());
}

// A store that could not take the plan says where and why; what is at the path
// when it is no regular file is neither read nor replaced.
TEST_F(PlanFile, StoreThatCannotBeWrittenSaysWhereAndWhy) {
  PartitionPlan plan;
  plan.count = 7;
  {
    FileSettingsStore store(path());
    const Outcome failure = store_plan(store, plan);
    EXPECT_FALSE(failure) << failure->message();
    EXPECT_EQ(load().count, 7);
  }

  write_file("a file, not a folder");
  std::string below_a_file = path() + "/kelvorn.ini";
  std::string fifo = dir_.path() + "/fifo.ini";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    std::string path, message;
  } cases[] = {
      {below_a_file, "can't store the plan in " + below_a_file + ": Not a directory"},
      {fifo, "can't store the plan in " + fifo + ": is a FIFO, not a settings file"},
      {dir_.path(), "can't store the plan in " + dir_.path() + ": is a directory, not a settings file"},
  };
  for (const Case& c : cases) {
    FileSettingsStore store(c.path);
    expect_default(load_plan(store));  // the FIFO is not waited on
    const Outcome failure = store_plan(store, plan);
    ASSERT_TRUE(failure) << c.path;
    EXPECT_EQ(failure->message(), c.message);
  }
  struct stat st {};
  ASSERT_EQ(stat(fifo.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "the FIFO was replaced";
  EXPECT_EQ(FileSettingsStore(fifo).unusable(), fifo + ": is a FIFO, not a settings file");
  EXPECT_EQ(FileSettingsStore(below_a_file).unusable(), "") << "nothing there yet: usable until written";
}

TEST_F(PlanFile, DeviceNodeAndImmutableFileStayAsTheyWere) {
  if (!test::is_root()) GTEST_SKIP() << "needs root (mknod, chattr)";
  std::string node = dir_.path() + "/full.ini";
  ASSERT_EQ(mknod(node.c_str(), S_IFCHR | 0600, makedev(1, 7)), 0);  // the device of /dev/full
  PartitionPlan plan;
  plan.count = 3;
  FileSettingsStore store(node);
  Outcome failure = store_plan(store, plan);
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->message(), "can't store the plan in " + node + ": is a character device, not a settings file");
  struct stat st {};
  ASSERT_EQ(stat(node.c_str(), &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode)) << "the device node was replaced";

  if (!test::have_tool("chattr")) GTEST_SKIP() << "needs chattr";
  write_file("[Settings]\nPartitions=2\n");
  if (test::run_command({"chattr", "+i", path()}).exit_code != 0) GTEST_SKIP() << "no immutable files here";
  {
    FileSettingsStore locked(path());
    failure = store_plan(locked, plan);
  }
  test::run_command({"chattr", "-i", path()});
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->message(), "can't store the plan in " + path() + ": Operation not permitted");
  EXPECT_EQ(file_text(), "[Settings]\nPartitions=2\n");
}

TEST(SettingsStore, UserStoreIsNamedAfterTheApplication) {
  // Only the end of the path is compared, since the part before it depends on the user running the
  // test.
  std::string path = default_settings_path();
  EXPECT_NE(path.find("/kelvorn/kelvorn.ini"), std::string::npos) << path;
}

}  // namespace
}  // namespace kelvorn
