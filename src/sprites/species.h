#pragma once
// One kind of pet: names, colours, animation frames and movement numbers.
#include <string>
#include <string_view>
#include <vector>

#include "sprites/pixel_map.h"

namespace pawlane {

// Which encounters and which fetch a pet takes part in.
enum class Family {
    Dog,    // chases other dogs, fetches the ball, flees a cat's swat
    Cat,    // swats dogs, swats the ball away instead of carrying it
    Other,  // only sniffs (and the fox and chicken have their own scene)
};
// "dog", "cat" or "other", as the catalogue and the logs write it.
std::string_view familyName(Family family);

// Custom pets take part in the pack under "custom:" followed by their design's id.
std::string customSpeciesId(std::string_view defId);
bool isCustomSpeciesId(std::string_view id);

struct Species {
    std::string id;     // settings key: a built-in id or "custom:<def id>"
    std::string name;
    std::string emoji;
    Palette palette;
    std::vector<PixelMap> runMaps;  // never empty
    std::vector<double> runBob;     // lift per run frame, in thirds of a sprite pixel
    std::vector<PixelMap> idleMaps; // 0: plain pose, 1: the same with a small change
    double frameTime = 0.09;        // seconds per run frame
    double speedFactor = 1.0;
    bool hopper = false;
    Family family = Family::Other;

    // Width in pixels of the first run frame (1 when it has no rows).
    int pixelW() const;
    std::vector<Image> runImages() const;
    std::vector<Image> idleImages() const;
};

}  // namespace pawlane
