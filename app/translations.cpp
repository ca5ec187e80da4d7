// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/translations.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "ui/text_translation.h"

namespace kelvorn {

bool install_translations(QCoreApplication& app, const QLocale& locale, const QString& folder) {
  // Owned by the application, which keeps them for as long as it runs.
  auto* program = new QTranslator(&app);
  const bool found = program->load(locale, QStringLiteral("kelvorn"), QStringLiteral("_"), folder);
  if (found) QCoreApplication::installTranslator(program);
  auto* qt = new QTranslator(&app);
  if (qt->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    QCoreApplication::installTranslator(qt);
  return found;
}

QString translations_folder() {
  return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../share/kelvorn/translations"));
}

QString shown(const std::string& text) {
  return QString::fromStdString(translated_text(text, [](int, std::string_view source) {
    const std::string key(source);
    const QString translation = QCoreApplication::translate(kTranslationContext, key.c_str());
    // Without a translation Qt answers the source itself.
    return translation == QString::fromStdString(key) ? std::string() : translation.toStdString();
  }));
}

BoxRequest shown_box(const BoxRequest& request) {
  BoxRequest box = request;
  box.text = shown(request.text).toStdString();
  if (!box.extra_button.empty()) box.extra_button = shown(request.extra_button).toStdString();
  return box;
}

}  // namespace kelvorn
