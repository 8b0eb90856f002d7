#pragma once
// Standard base64 (RFC 4648, "+/" and "=" padding), kept here rather than taken
// from a crypto library so that reading the preferences at start loads none.
#include <optional>
#include <string>
#include <string_view>

namespace pawlane {

std::string base64Encode(std::string_view bytes);

// Strict: the length is a multiple of four, every character is of the alphabet
// and "=" only pads the end (at most two). Nothing on anything else, white space
// included. Bits left over in the last character are ignored.
std::optional<std::string> base64Decode(std::string_view text);

// The URL-safe alphabet ("-_") without padding.
std::string base64UrlEncode(std::string_view bytes);

}  // namespace pawlane
