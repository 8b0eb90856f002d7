#include "sprites/species.h"

namespace pawlane {

std::string_view familyName(Family family) {
    switch (family) {
    case Family::Dog: return "dog";
    case Family::Cat: return "cat";
    case Family::Other: break;
    }
    return "other";
}

namespace {
constexpr std::string_view kCustomPrefix = "custom:";
}  // namespace

std::string customSpeciesId(std::string_view defId) { return std::string(kCustomPrefix) + std::string(defId); }
bool isCustomSpeciesId(std::string_view id) { return id.starts_with(kCustomPrefix); }

int Species::pixelW() const {
    if (runMaps.empty() || runMaps.front().empty()) return 1;
    return mapWidth(runMaps.front());
}

std::vector<Image> Species::runImages() const {
    std::vector<Image> out;
    out.reserve(runMaps.size());
    for (const auto& m : runMaps) out.push_back(renderMap(m, palette));
    return out;
}

std::vector<Image> Species::idleImages() const {
    std::vector<Image> out;
    out.reserve(idleMaps.size());
    for (const auto& m : idleMaps) out.push_back(renderMap(m, palette));
    return out;
}

}  // namespace pawlane
