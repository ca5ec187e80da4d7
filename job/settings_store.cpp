/*
 * Keeps text settings in an INI file through QSettings, converting between std::string and QString
 * at this boundary. Reads and writes build the same "section/key" path, so a value written under
 * one pair is found again under that pair. The constructors differ just in how the file is chosen.
 */
#include "job/settings_store.h"

#include <QSettings>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace kelvorn {

namespace {

QString key_of(const std::string& section, const std::string& key) {
  return QString::fromStdString(section) + "/" + QString::fromStdString(key);
}

}  // namespace

FileSettingsStore::FileSettingsStore()
    : settings_(std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, "kelvorn", "kelvorn")) {}

FileSettingsStore::FileSettingsStore(const std::string& path)
    : settings_(std::make_unique<QSettings>(QString::fromStdString(path), QSettings::IniFormat)) {}

FileSettingsStore::~FileSettingsStore() = default;

std::string FileSettingsStore::read_text(const std::string& section, const std::string& key,
                                         const std::string& fallback) {
  QVariant value = settings_->value(key_of(section, key));
  // An invalid value means the key is absent, so a key stored with empty text returns that empty
  // text and not the fallback.
  if (!value.isValid()) return fallback;
  // An INI value with an unquoted comma reads as a list: it is still one text.
  if (value.typeId() == QMetaType::QStringList) return value.toStringList().join(",").toStdString();
  return value.toString().toStdString();
}

void FileSettingsStore::write_text(const std::string& section, const std::string& key, const std::string& text) {
  settings_->setValue(key_of(section, key), QString::fromStdString(text));
  // setValue alone changes QSettings' memory; sync puts it in the file now.
  settings_->sync();
}

std::string FileSettingsStore::path() const { return settings_->fileName().toStdString(); }

std::string default_settings_path() { return FileSettingsStore().path(); }

}  // namespace kelvorn
