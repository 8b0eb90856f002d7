#pragma once
// Unicode text rules through ICU: user-perceived characters (extended grapheme
// clusters), white space and full upper-casing. Text is UTF-8; bytes that are
// not UTF-8 never make these fail: each such byte counts as one character of
// its own and passes through unchanged.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace pawlane {

// The White_Space property: tab to carriage return, space, U+0085, no-break
// spaces, the typographic spaces, line and paragraph separators, U+3000.
bool isWhiteSpace(char32_t c);

// How many user-perceived characters the text holds: a flag, a letter with its
// combining accents or an emoji joined with ZWJ counts once.
std::size_t characterCount(std::string_view text);
// The first n user-perceived characters, never cutting one apart.
std::string firstCharacters(std::string_view text, std::size_t n);
// The text split into its user-perceived characters (views into `text`).
std::vector<std::string_view> characters(std::string_view text);

// Full Unicode upper-casing, the same in every locale: "ß" becomes "SS", "ΐ"
// three code points, "և" two letters.
std::string upperCased(std::string_view text);

}  // namespace pawlane
