// The partition plan against a real settings file.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "job/plan.h"
#include "job/settings_store.h"
#include "tests/support/system_tools.h"

namespace kelvorn {
namespace {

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
  expect_default(load());  // no file at all
  write_file("");
  expect_default(load());
  write_file("[Other]\nPartitions=2\n");
  expect_default(load());
}

TEST_F(PlanFile, StoredValuesAndTheirEdgeCases) {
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
  plan.types[7] = 0;
  plan.labels[7] = "LAST";
  {
    FileSettingsStore store(path());
    store_plan(store, plan);
  }
  std::string text = file_text();
  for (const char* line : {"[Settings]", "Partitions=2", "Sizes=0", "Type1=0", "Type2=1", "Type3=1", "Type8=0",
                           "Label1=SWAP", "Label3=KOLU2", "Label8=LAST"}) {
    EXPECT_NE(text.find(std::string(line) + "\n"), std::string::npos) << line << " in\n" << text;
  }
  PartitionPlan loaded = load();
  EXPECT_EQ(loaded.count, 2);
  EXPECT_EQ(loaded.labels[7], "LAST");
  EXPECT_EQ(loaded.types[7], 0);
}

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

  write_file(std::string("\x00\xff\xfe[Settings\n===\n", 15));
  expect_default(load());
}

TEST(SettingsStore, UserStoreIsNamedAfterTheApplication) {
  std::string path = default_settings_path();
  EXPECT_NE(path.find("/kelvorn/kelvorn.ini"), std::string::npos) << path;
}

}  // namespace
}  // namespace kelvorn
