// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/win32/translations.h"

#include <windows.h>

#include "base/win32/wide_text.h"
#include "ui/text_translation.h"

namespace kelvorn::win32 {

// Finds a text's translation in the running module's string table by catalogue index, with the
// lookup passed to translated_text as a callback. shown_box sends a copied box's texts through the
// same path, so the caller's request stays unchanged.
std::string shown(const std::string& text) {
  return translated_text(text, [](int index, std::string_view source) {
    const wchar_t* stored = nullptr;
    // With no buffer, the string in the resource itself (not terminated) and its length.
    const int length = LoadStringW(GetModuleHandleW(nullptr), static_cast<UINT>(kFirstCatalogueString + index),
                                   reinterpret_cast<wchar_t*>(&stored), 0);
    if (length <= 0 || !stored) return std::string();
    const std::string translation = narrow(std::wstring(stored, static_cast<std::size_t>(length)));
    // An entry equal to its source gives the same empty answer as a missing one.
    return translation == source ? std::string() : translation;
  });
}

BoxRequest shown_box(const BoxRequest& request) {
  BoxRequest box = request;
  box.text = shown(request.text);
  if (!box.extra_button.empty()) box.extra_button = shown(request.extra_button);
  return box;
}

}  // namespace kelvorn::win32
