#pragma once
// The one way this program reads JSON. Documents nested deeper than
// kMaxJsonDepth are refused while parsing, before anything recursive (dump,
// copy, comparison) could run on them: a hand-edited or hostile file, pet code
// or server answer nested 100,000 levels would otherwise exhaust the stack.
#include <nlohmann/json.hpp>

#include <optional>
#include <string_view>

namespace pawlane {

// Far deeper than any document the program writes or expects (four levels).
inline constexpr int kMaxJsonDepth = 64;

// Nothing when the text is not JSON or nests objects and arrays deeper than
// kMaxJsonDepth levels.
std::optional<nlohmann::json> parseJson(std::string_view text);
// The same, keeping the members of objects in the order written.
std::optional<nlohmann::ordered_json> parseOrderedJson(std::string_view text);

}  // namespace pawlane
