#pragma once
// The fuzz entries beside the pet-code one, callable from the corpus replay.
#include <cstddef>
#include <cstdint>

namespace pawlane::fuzz {

// The bytes as the preferences file found at start.
void preferencesFile(const std::uint8_t* data, std::size_t size);
// The first byte picks the HTTP status; the rest is the body of every answer.
void backendAnswer(const std::uint8_t* data, std::size_t size);

}  // namespace pawlane::fuzz
