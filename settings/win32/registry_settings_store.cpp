// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/win32/registry_settings_store.h"

#include <windows.h>

#include <filesystem>
#include <vector>

#include "base/win32/wide_text.h"

namespace kelvorn {

namespace {

// Opens (creating when missing) HKEY_CURRENT_USER\software\<application>\<section>.
HKEY open_section(const std::string& application, const std::string& section) {
  HKEY key = nullptr;
  std::wstring path = widen("software\\" + application + "\\" + section);
  // An existing key is opened with its values intact, which lets read_text use this call too. Both
  // rights are asked for at once, so a key that grants only reading counts as a failure.
  if (RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                      KEY_READ | KEY_WRITE, nullptr, &key, nullptr) != ERROR_SUCCESS) {
    return nullptr;
  }
  // The caller owns the handle and must close it.
  return key;
}

}  // namespace

std::string executable_base_name() {
  std::vector<wchar_t> path(MAX_PATH);
  for (;;) {
    DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return {};
    // A length equal to the buffer size means the path was cut off, so only a shorter one is
    // accepted; otherwise the buffer doubles, from 260 to 520 and on.
    if (length < path.size()) return narrow(std::filesystem::path(path.data()).stem().wstring());
    path.resize(path.size() * 2);
  }
}

RegistrySettingsStore::RegistrySettingsStore() : application_(executable_base_name()) {}

RegistrySettingsStore::RegistrySettingsStore(std::string application) : application_(std::move(application)) {}

std::string RegistrySettingsStore::read_text(const std::string& section, const std::string& key,
                                             const std::string& fallback) {
  HKEY handle = open_section(application_, section);
  if (!handle) return fallback;
  std::wstring name = widen(key);
  DWORD type = 0, bytes = 0;
  std::string text = fallback;
  // The first query passes no buffer and only learns type and size; a value of another type leaves
  // the fallback in place.
  if (RegQueryValueExW(handle, name.c_str(), nullptr, &type, nullptr, &bytes) == ERROR_SUCCESS && type == REG_SZ) {
    // Sizes are in bytes, and stored text may lack its terminator, hence the spare unit: "MBR"
    // stored with one is 8 bytes and gets 5 units.
    std::wstring value(bytes / sizeof(wchar_t) + 1, L'\0');
    DWORD room = static_cast<DWORD>(value.size() * sizeof(wchar_t));
    // If the value has outgrown the buffer since the first query, this call fails and the fallback
    // stands.
    if (RegQueryValueExW(handle, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(value.data()), &room) ==
        ERROR_SUCCESS) {
      value.resize(wcsnlen(value.c_str(), value.size()));  // the stored text, without its terminator
      text = narrow(value);
    }
  }
  RegCloseKey(handle);
  return text;
}

void RegistrySettingsStore::write_text(const std::string& section, const std::string& key, const std::string& text) {
  HKEY handle = open_section(application_, section);
  if (!handle) return;
  std::wstring value = widen(text);
  // The byte count includes the terminator: "GPT" is stored as 8 bytes.
  RegSetValueExW(handle, widen(key).c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                 static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(handle);
}

}  // namespace kelvorn
