// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop's texts in the user's language: the program's translations
// (kelvorn_<language>.qm, made from res/kelvorn_<language>.ts) and Qt's own for
// its dialogs' buttons, chosen by the system's language. Every text the
// dialogs show passes through shown(); without translations it is the text as made.
#pragma once

#include <QString>
#include <string>

#include "ui/message_request.h"

class QCoreApplication;
class QLocale;

namespace kelvorn {

// The context of the program's texts in its translation files.
inline constexpr const char* kTranslationContext = "Kelvorn";

// Installs into `app` the program's translations for `locale` from `folder`
// and Qt's own; true when the program's were found.
bool install_translations(QCoreApplication& app, const QLocale& locale, const QString& folder);

// Where the program's translations lie: share/kelvorn/translations beside the
// folder the program is in (so in the build tree too).
QString translations_folder();

// One of the program's texts as shown, in the user's language where it has translations.
QString shown(const std::string& text);

// A box with its texts in the user's language.
BoxRequest shown_box(const BoxRequest& request);

}  // namespace kelvorn
