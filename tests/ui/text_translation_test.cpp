// SPDX-License-Identifier: GPL-3.0-or-later
// Shown texts matched against the catalogue of the program's texts: whole or
// run of lines by run of lines, the parts filled in put where the translation
// wants them and translated in turn; whatever matches nothing left as it is.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "ui/text_translation.h"

namespace kelvorn {
namespace {

// A language of the test's own, where the parts come in another order.
const std::map<std::string, std::string, std::less<>> kTest = {
    {"Disk %1 (%2)", "Platte %1 (%2)"},
    {"%1, fixed", "%1, fest"},
    {"Disk %1", "Platte %1"},
    {"%1 reports %2 but holds only %3!", "Nur %3 statt %2 hat %1!"},
    {"WARNING: All data on Disk %1 will be deleted!\nDo you really want to format Disk %1 ?",
     "ACHTUNG: Platte %1 wird gelöscht!\nPlatte %1 formatieren?"},
    {"On it now:", "Jetzt darauf:"},
    {"%1, mounted at %2", "%1, eingehängt in %2"},
    {"%1 (not found)", "%1 (fehlt)"},
    {"Size too big!", "Zu groß!"},
    {"Format", "Formatieren"},
    {"%1: Linux swap, %2", "%1: Auslagerung, %2"},
};

std::string in_test_language(std::string_view text) {
  return translated_text(text, [](int index, std::string_view source) {
    EXPECT_EQ(catalogue_sources()[index], source);
    auto it = kTest.find(source);
    return it == kTest.end() ? std::string() : it->second;
  });
}

TEST(TextTranslation, FillsThePartsInWhereTheTranslationWantsThem) {
  struct Case {
    const char* shown;
    const char* translated;
  } cases[] = {
      {"Size too big!", "Zu groß!"},
      {"Disk 3 reports 16.00 GB (17.18 GB as sold) but holds only 4.00 GB!",
       "Nur 4.00 GB statt 16.00 GB (17.18 GB as sold) hat Platte 3!"},
      // A part is translated in turn, but a single word (a label, a name) is not.
      {"Disk 2 (SanDisk Ultra, 14.91 GB, /dev/sdb, fixed)", "Platte 2 (SanDisk Ultra, 14.91 GB, /dev/sdb, fest)"},
      {"Format (not found)", "Format (fehlt)"},
      // The most specific text first, its parts translated in turn.
      {"  5: Linux swap, 1.00 GB, mounted at [SWAP]", "  5: Auslagerung, 1.00 GB, eingehängt in [SWAP]"},
      // A part named twice is the same text both times.
      {"WARNING: All data on Disk 4 will be deleted!\nDo you really want to format Disk 4 ?",
       "ACHTUNG: Platte 4 wird gelöscht!\nPlatte 4 formatieren?"},
      {"WARNING: All data on Disk 4 will be deleted!\nDo you really want to format Disk 5 ?",
       "WARNING: All data on Disk 4 will be deleted!\nDo you really want to format Disk 5 ?"},
      // Line by line where the whole matches nothing; a line of no text stays.
      {"Disk 1 (1.00 GB)\n\nWARNING: All data on Disk 1 will be deleted!\nDo you really want to format Disk 1 ?\n\n"
       "/tmp/disk1.img\n\nOn it now:\n  1: vfat \"STICK\", 14.00 GB, mounted at /media/ann/STICK\n",
       "Platte 1 (1.00 GB)\n\nACHTUNG: Platte 1 wird gelöscht!\nPlatte 1 formatieren?\n\n"
       "/tmp/disk1.img\n\nJetzt darauf:\n  1: vfat \"STICK\", 14.00 GB, eingehängt in /media/ann/STICK\n"},
      // A part never spans lines.
      {"Disk 1\n2 (x)", "Platte 1\n2 (x)"},
      {"nothing the program says", "nothing the program says"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(in_test_language(c.shown), c.translated) << c.shown;
}

TEST(TextTranslation, WithoutTranslationsEveryTextStaysAsMade) {
  const auto none = [](int, std::string_view) { return std::string(); };
  for (std::string_view source : catalogue_sources()) EXPECT_EQ(translated_text(source, none), source);
  EXPECT_EQ(translated_text("Disk 1 (1.00 GB)\n\nSize too big!", none), "Disk 1 (1.00 GB)\n\nSize too big!");
}

TEST(TextTranslation, TheCatalogueHoldsEachTextOnce) {
  std::vector<std::string_view> sorted(catalogue_sources().begin(), catalogue_sources().end());
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
  for (const auto& [source, translation] : kTest)
    EXPECT_NE(std::find(sorted.begin(), sorted.end(), source), sorted.end()) << source << " is not in the catalogue";
}

}  // namespace
}  // namespace kelvorn
