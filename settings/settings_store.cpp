// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/settings_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "settings/file_replace.h"
#include "os/linux/fd_device.h"
#include "base/printable.h"

namespace kelvorn {

namespace {

QString key_of(const std::string& section, const std::string& key) {
  return QString::fromStdString(section) + "/" + QString::fromStdString(key);
}

std::string not_a_settings_file(mode_t mode) { return "is " + file_kind_name(mode) + ", not a settings file"; }

// Something at `path` that is not a regular file (links followed); empty otherwise.
std::string type_problem(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode)) return {};
  return not_a_settings_file(st.st_mode);
}

// Whether a file can be made or replaced in `folder`, or in the nearest folder
// above it that exists (the missing ones are made on the way).
std::string folder_problem(std::filesystem::path folder) {
  while (!folder.empty()) {
    struct stat st {};
    if (::stat(folder.c_str(), &st) == 0) {
      if (!S_ISDIR(st.st_mode)) return printable(folder.string()) + " is " + file_kind_name(st.st_mode) + ", not a folder";
      if (::access(folder.c_str(), W_OK | X_OK) != 0) return printable(folder.string()) + ": " + std::strerror(errno);
      return {};
    }
    if (errno != ENOENT) return printable(folder.string()) + ": " + std::strerror(errno);
    if (folder == folder.parent_path()) break;
    folder = folder.parent_path();
  }
  return {};
}

// Makes the folders of `folder` that do not exist yet, from the top down, each
// readable by its owner only (as the XDG convention asks of the configuration
// folder); "FOLDER: REASON" for one that cannot be made.
std::string make_missing_folders(const std::filesystem::path& folder) {
  if (folder.empty()) return {};
  struct stat st {};
  if (::stat(folder.c_str(), &st) == 0) return {};
  if (folder != folder.parent_path()) {
    if (std::string problem = make_missing_folders(folder.parent_path()); !problem.empty()) return problem;
  }
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return printable(folder.string()) + ": " + std::strerror(errno);
  return {};
}

// The file's bytes with `values` set over those of the file at `path` (if any),
// as QSettings writes them; made in a scratch folder, never beside `path`.
bool render_with(const std::string& path, const std::map<std::string, std::string>& values, std::string* bytes) {
  QTemporaryDir scratch;
  if (!scratch.isValid()) return false;
  const QString draft = scratch.filePath("draft.ini");
  QFile old(QString::fromStdString(path));
  if (old.exists() && !old.copy(draft)) return false;
  {
    QSettings settings(draft, QSettings::IniFormat);
    for (const auto& [key, text] : values) settings.setValue(QString::fromStdString(key), QString::fromStdString(text));
    settings.sync();
    if (settings.status() != QSettings::NoError) return false;
  }
  QFile made(draft);
  if (!made.open(QIODevice::ReadOnly)) return false;
  *bytes = made.readAll().toStdString();
  return true;
}

}  // namespace

std::string settings_write_problem(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode)) return not_a_settings_file(st.st_mode);
    int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);  // opened, never written
    if (fd < 0) return std::strerror(errno);
    ::close(fd);
  } else if (errno != ENOENT) {
    return std::strerror(errno);
  }
  // The file is written anew beside the old one and renamed over it.
  return folder_problem(std::filesystem::absolute(path).parent_path());
}

std::string default_settings_path() {
  QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
  return (folder + "/kelvorn/kelvorn.ini").toStdString();
}

FileSettingsStore::FileSettingsStore() : FileSettingsStore(default_settings_path()) {}

FileSettingsStore::FileSettingsStore(const std::string& path) : path_(path), type_problem_(type_problem(path)) {
  if (type_problem_.empty()) settings_ = std::make_unique<QSettings>(QString::fromStdString(path), QSettings::IniFormat);
}

std::string FileSettingsStore::unusable() const {
  return type_problem_.empty() ? std::string() : printable(path_) + ": " + type_problem_;
}

FileSettingsStore::~FileSettingsStore() = default;
FileSettingsStore::FileSettingsStore(FileSettingsStore&&) noexcept = default;

std::string FileSettingsStore::read_text(const std::string& section, const std::string& key,
                                         const std::string& fallback) {
  if (auto kept = pending_.find(key_of(section, key).toStdString()); kept != pending_.end()) return kept->second;
  if (!settings_) return fallback;
  QVariant value = settings_->value(key_of(section, key));
  if (!value.isValid()) return fallback;
  // An INI value with an unquoted comma reads as a list: it is still one text.
  if (value.typeId() == QMetaType::QStringList) return value.toStringList().join(",").toStdString();
  return value.toString().toStdString();
}

void FileSettingsStore::write_text(const std::string& section, const std::string& key, const std::string& text) {
  if (write_failure_.empty()) pending_[key_of(section, key).toStdString()] = text;
}

Outcome FileSettingsStore::commit() {
  if (!write_failure_.empty()) return system_failure(write_failure_);
  if (pending_.empty()) return {};
  std::string problem = settings_ ? settings_write_problem(path_) : type_problem_;
  std::string bytes;
  if (problem.empty() && !render_with(path_, pending_, &bytes)) problem = "the file could not be written";
  if (problem.empty()) problem = make_missing_folders(std::filesystem::absolute(path_).parent_path());
  if (problem.empty()) problem = replace_file(path_, bytes);
  pending_.clear();
  if (!problem.empty()) {
    write_failure_ = printable(path_) + ": " + problem;
    return system_failure(write_failure_);
  }
  settings_ = std::make_unique<QSettings>(QString::fromStdString(path_), QSettings::IniFormat);
  return {};
}

}  // namespace kelvorn
