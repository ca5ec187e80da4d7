// SPDX-License-Identifier: GPL-3.0-or-later
// The German translation file as built: every text of the program's catalogue
// has its German, which fills in the same parts as the English and keeps its
// mnemonic.
#include <QLocale>
#include <QRegularExpression>
#include <QTranslator>
#include <gtest/gtest.h>

#include "app/translations.h"
#include "ui/text_translation.h"

namespace kelvorn::test {
namespace {

// Every text of the catalogue has its German, with the same parts filled in
// (in any order: German puts them where it wants them), and keeps its
// mnemonic where it has one.
TEST(GermanCatalogue, EveryTextHasItsGermanWithTheSameParts) {
  QTranslator translations;
  ASSERT_TRUE(translations.load(QLocale(QLocale::German, QLocale::Germany), "kelvorn", "_", KELVORN_TRANSLATIONS_DIR));
  const QRegularExpression part(QStringLiteral("%[1-9]"));
  auto parts = [&](const QString& text) {
    QStringList found;
    for (auto it = part.globalMatch(text); it.hasNext();) found << it.next().captured();
    found.sort();
    found.removeDuplicates();
    return found;
  };
  for (std::string_view source : catalogue_sources()) {
    const std::string key(source);
    const QString english = QString::fromStdString(key);
    // Null where the file has no translation (an unfinished one is left out).
    const QString german = translations.translate(kTranslationContext, key.c_str());
    EXPECT_FALSE(german.isNull()) << key << " has no German";
    EXPECT_EQ(parts(german), parts(english)) << key << " -> " << german.toStdString();
    EXPECT_EQ(german.count(QLatin1Char('&')), english.count(QLatin1Char('&'))) << key << " -> " << german.toStdString();
  }
}

}  // namespace
}  // namespace kelvorn::test
