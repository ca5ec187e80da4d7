// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/text_translation.h"

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

namespace kelvorn {
namespace {

// The English texts, generated from res/kelvorn_de.ts at build time.
constexpr std::string_view kSources[] = {
#include "catalogue_sources.inc"
};

// A catalogue text cut into its fixed parts and the parts filled in (1 to 9).
struct Piece {
  std::string_view fixed;
  int argument = 0;  // 0: a fixed part
};

struct Pattern {
  int index = 0;
  std::vector<Piece> pieces;
  std::size_t fixed_length = 0;
  bool fills_in = false;
};

bool is_argument_at(std::string_view s, std::size_t i) {
  return s[i] == '%' && i + 1 < s.size() && s[i + 1] >= '1' && s[i + 1] <= '9';
}

Pattern cut(int index, std::string_view source) {
  Pattern pattern{index, {}, 0, false};
  std::size_t start = 0;
  for (std::size_t i = 0; i < source.size(); ++i) {
    if (!is_argument_at(source, i)) continue;
    if (i > start) pattern.pieces.push_back({source.substr(start, i - start), 0});
    pattern.pieces.push_back({{}, source[i + 1] - '0'});
    pattern.fills_in = true;
    start = i + 2;
    ++i;
  }
  if (start < source.size()) pattern.pieces.push_back({source.substr(start), 0});
  for (const Piece& piece : pattern.pieces) pattern.fixed_length += piece.fixed.size();
  return pattern;
}

// The most specific first: where two texts match, the one with more fixed text wins.
const std::vector<Pattern>& patterns() {
  static const std::vector<Pattern> sorted = [] {
    std::vector<Pattern> all;
    for (int k = 0; k < static_cast<int>(std::size(kSources)); ++k) all.push_back(cut(k, kSources[k]));
    std::stable_sort(all.begin(), all.end(),
                     [](const Pattern& a, const Pattern& b) { return a.fixed_length > b.fixed_length; });
    return all;
  }();
  return sorted;
}

using Arguments = std::array<std::string_view, 10>;

// Whether `text` is `pieces` with some parts filled in (each one line of at
// least one character; a part named twice is the same text both times).
bool matches(std::span<const Piece> pieces, std::string_view text, Arguments& arguments) {
  if (pieces.empty()) return text.empty();
  const Piece& piece = pieces.front();
  if (piece.argument == 0) {
    return text.starts_with(piece.fixed) && matches(pieces.subspan(1), text.substr(piece.fixed.size()), arguments);
  }
  std::string_view& argument = arguments[piece.argument];
  const std::string_view earlier = argument;
  const std::size_t line_end = std::min(text.find('\n'), text.size());
  auto take = [&](std::size_t length) {
    const std::string_view candidate = text.substr(0, length);
    if (!earlier.empty() && candidate != earlier) return false;
    argument = candidate;
    if (matches(pieces.subspan(1), text.substr(length), arguments)) return true;
    argument = earlier;
    return false;
  };
  if (pieces.size() == 1) return line_end == text.size() && line_end > 0 && take(line_end);
  for (std::size_t length = 1; length <= line_end; ++length) {
    if (pieces[1].argument == 0) {  // only where the next fixed part follows
      const std::size_t at = text.find(pieces[1].fixed, length);
      if (at == std::string_view::npos || at > line_end) break;
      length = at;
    }
    if (take(length)) return true;
  }
  return false;
}

std::optional<std::string> translate_whole(std::string_view text, const TranslationLookup& lookup, int depth);

// A part filled in: translated too where it is one of the program's texts
// (a single word is taken for a name, a label, and is left as it is).
std::string translate_part(std::string_view part, const TranslationLookup& lookup, int depth) {
  if (depth > 3 || part.find(' ') == std::string_view::npos) return std::string(part);
  return translate_whole(part, lookup, depth + 1).value_or(std::string(part));
}

std::optional<std::string> translate_whole(std::string_view text, const TranslationLookup& lookup, int depth) {
  if (text.empty()) return std::nullopt;
  for (const Pattern& pattern : patterns()) {
    Arguments arguments{};
    if (!matches(pattern.pieces, text, arguments)) continue;
    std::string translation = lookup(pattern.index, kSources[pattern.index]);
    // A text with parts filled in and the same words in both languages has
    // no translation of its own: its parts are still translated.
    if (translation.empty() && !pattern.fills_in) return std::nullopt;
    if (translation.empty()) translation = kSources[pattern.index];
    if (!pattern.fills_in) return translation;
    std::string shown;
    for (std::size_t i = 0; i < translation.size(); ++i) {
      if (is_argument_at(translation, i)) {
        shown += translate_part(arguments[translation[i + 1] - '0'], lookup, depth);
        ++i;
      } else {
        shown += translation[i];
      }
    }
    return shown;
  }
  return std::nullopt;
}

}  // namespace

std::span<const std::string_view> catalogue_sources() { return kSources; }

std::string translated_text(std::string_view text, const TranslationLookup& lookup) {
  if (auto whole = translate_whole(text, lookup, 0)) return *whole;
  // Line by line, each run of lines as long as one text of the catalogue matches it.
  std::vector<std::size_t> starts{0};
  for (std::size_t i = 0; i < text.size(); ++i)
    if (text[i] == '\n') starts.push_back(i + 1);
  if (starts.size() == 1) return std::string(text);
  const std::size_t lines = starts.size();
  auto run = [&](std::size_t from, std::size_t to) {  // lines [from, to) without the last line break
    const std::size_t end = to < lines ? starts[to] - 1 : text.size();
    return text.substr(starts[from], end - starts[from]);
  };
  std::string shown;
  for (std::size_t from = 0; from < lines;) {
    if (from > 0) shown += '\n';
    std::optional<std::string> translated;
    std::size_t to = lines;
    for (; to > from; --to) {
      if (from == 0 && to == lines) continue;  // the whole text was tried
      if ((translated = translate_whole(run(from, to), lookup, 0))) break;
    }
    if (translated) {
      shown += *translated;
      from = to;
    } else {
      shown += run(from, from + 1);
      ++from;
    }
  }
  return shown;
}

}  // namespace kelvorn
