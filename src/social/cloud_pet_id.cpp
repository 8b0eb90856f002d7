#include "social/cloud_pet_id.h"

#include <cstdio>

#include "base/sha256.h"
#include "base/unicode.h"
#include "custom/uuid.h"

namespace pawlane {

std::string unicodeUpper(std::string_view text) { return upperCased(text); }

std::string cloudPetId(std::string_view localId, std::string_view owner) {
    const std::string name = upperUuid(owner) + ":" + unicodeUpper(localId);
    auto b = sha256(name);
    b[6] = static_cast<std::uint8_t>((b[6] & 0x0F) | 0x50);
    b[8] = static_cast<std::uint8_t>((b[8] & 0x3F) | 0x80);
    char out[37];
    std::snprintf(out, sizeof out, "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X", b[0], b[1],
                  b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
    return out;
}

}  // namespace pawlane
