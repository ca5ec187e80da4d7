// SPDX-License-Identifier: GPL-3.0-or-later
// The program's texts in the user's language. The dialogs' logic and the job
// make their texts in English, as the program has always shown them; a front
// end turns each text into the user's language where it is shown, through
// its toolkit's own translations (Qt's translation files, a Windows string
// table), both made from one file (res/kelvorn_de.ts).
//
// That file lists the program's texts as they are made: a fixed text as it
// stands, a text with parts filled in with %1 to %9 in their place ("Disk %1
// reports %2 but holds only %3"). A shown text is matched against them: whole,
// or run of lines by run of lines; the parts it filled in are translated in
// turn, and put into the translation wherever its word order wants them. A
// line that matches no text stays as it is (a path, a label, the system's own
// reason), and so does every text where the user's language has no translations.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace kelvorn {

// The program's English texts, as res/kelvorn_de.ts lists them (entry k is
// string 1000 + k of the Windows string table).
std::span<const std::string_view> catalogue_sources();
inline constexpr int kFirstCatalogueString = 1000;

// The translation of catalogue text `index` (`source`), with %1 to %9 where
// the source has them; empty where the user's language has none.
using TranslationLookup = std::function<std::string(int index, std::string_view source)>;

// `text` as shown in the user's language.
std::string translated_text(std::string_view text, const TranslationLookup& lookup);

}  // namespace kelvorn
