#pragma once
// A silhouette that reads on any panel: panels that never say their colour
// (most StatusNotifierItem hosts, many XEmbed trays) may be dark or light, so
// the shape gets a thin rim of the opposite lightness around it.
#include "platform/image.h"
#include "sprites/pixel_map.h"

namespace pawlane {

// The lightness-opposite colour for a rim around `body`: white-ish around dark
// bodies, near-black around light ones.
Rgb haloColour(Rgb body);

// `image` grown by `radius` pixels on every side, each transparent pixel that
// lies within `radius` (square distance) of an opaque one painted `halo`.
Image withHalo(const Image& image, Rgb halo, int radius);

}  // namespace pawlane
