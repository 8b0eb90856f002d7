#include "custom/pet_codes.h"

#include "custom/text_cleaning.h"

#include "base/base64.h"
#include "base/json.h"

namespace pawlane {

bool hasPetCodePrefix(std::string_view s) {
    if (s.size() < PET_CODE_PREFIX.size()) return false;
    for (std::size_t i = 0; i < PET_CODE_PREFIX.size(); ++i) {
        char c = s[i];
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
        if (c != PET_CODE_PREFIX[i]) return false;
    }
    return true;
}

std::optional<std::string> petCode(const CustomPetDef& def) {
    const auto json = encodeJson(def);
    if (!json) return std::nullopt;
    return std::string(PET_CODE_PREFIX) + base64Encode(*json);
}

std::optional<CustomPetDef> petDef(std::string_view code) {
    const std::string compact = withoutWhiteSpace(code);
    if (!hasPetCodePrefix(compact)) return std::nullopt;
    const auto bytes = base64Decode(std::string_view(compact).substr(PET_CODE_PREFIX.size()));
    if (!bytes) return std::nullopt;
    const auto json = parseJson(*bytes);
    if (!json) return std::nullopt;
    auto def = customPetDefFromJson(*json);
    if (!def) return std::nullopt;
    def->id = newUuid();
    return def;
}

}  // namespace pawlane
