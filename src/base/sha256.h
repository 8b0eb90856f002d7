#pragma once
// SHA-256 (FIPS 180-4) of a byte string, for the few hashes the program takes
// (cloud pet ids, the sign-in challenge) without loading a crypto library.
#include <array>
#include <cstdint>
#include <string_view>

namespace pawlane {

std::array<std::uint8_t, 32> sha256(std::string_view bytes);

}  // namespace pawlane
