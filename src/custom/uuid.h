#pragma once
// UUID texts: made here, written upper-case, read in either case.
#include <optional>
#include <string>
#include <string_view>

namespace pawlane {

// A fresh random (version 4) UUID in upper-case 8-4-4-4-12 form.
std::string newUuid();
// True for 36 characters of 8-4-4-4-12 hexadecimal digits, either case.
bool isUuidText(std::string_view text);
// Upper-case form of a UUID text; nothing when it is not one.
std::optional<std::string> canonicalUuid(std::string_view text);
// The canonical form of a UUID text, or the text as it is when it is not one.
std::string canonicalOrSelf(std::string_view id);
// Case changes of ASCII only, for ids the cloud writes in one case.
std::string upperUuid(std::string_view uuid);
std::string lowerUuid(std::string_view uuid);

}  // namespace pawlane
