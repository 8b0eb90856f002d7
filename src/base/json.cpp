#include "base/json.h"

namespace pawlane {

namespace {

// The parser itself keeps its stack on the heap; the callback stops it from
// building anything below the limit, so the deep part never becomes a value.
template <class J>
std::optional<J> parseWithinDepth(std::string_view text) {
    bool tooDeep = false;
    const typename J::parser_callback_t limit = [&tooDeep](int depth, nlohmann::json::parse_event_t event, J&) {
        if (tooDeep) return false;
        const bool opens = event == nlohmann::json::parse_event_t::object_start ||
                           event == nlohmann::json::parse_event_t::array_start;
        if (opens && depth >= kMaxJsonDepth) tooDeep = true;
        return !tooDeep;
    };
    J j = J::parse(text.begin(), text.end(), limit, /*allow_exceptions=*/false);
    if (tooDeep || j.is_discarded()) return std::nullopt;
    return j;
}

}  // namespace

std::optional<nlohmann::json> parseJson(std::string_view text) { return parseWithinDepth<nlohmann::json>(text); }

std::optional<nlohmann::ordered_json> parseOrderedJson(std::string_view text) {
    return parseWithinDepth<nlohmann::ordered_json>(text);
}

}  // namespace pawlane
