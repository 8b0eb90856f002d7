#include "sprites/icon_halo.h"

#include <algorithm>

namespace pawlane {

Rgb haloColour(Rgb body) {
    // Rec. 709 luma, enough to tell dark from light.
    const double luma = 0.2126 * body.r + 0.7152 * body.g + 0.0722 * body.b;
    return luma < 128 ? Rgb{0xf5, 0xf5, 0xf5} : Rgb{0x14, 0x14, 0x14};
}

Image withHalo(const Image& image, Rgb halo, int radius) {
    if (image.isNull()) return image;
    radius = std::max(radius, 0);
    const int w = image.width(), h = image.height();
    const int W = w + 2 * radius, H = h + 2 * radius;
    std::vector<std::uint8_t> out(std::size_t(W) * H * 4, 0);
    auto opaque = [&](int x, int y) { return x >= 0 && y >= 0 && x < w && y < h && image.pixel(x, y)[3] >= 128; };
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const int sx = x - radius, sy = y - radius;
            std::uint8_t* o = &out[(std::size_t(y) * W + x) * 4];
            const auto p = image.pixel(sx, sy);
            if (p[3] > 0) {
                std::copy(p.begin(), p.end(), o);
                if (p[3] >= 128) continue;
            }
            bool near = false;
            for (int dy = -radius; dy <= radius && !near; ++dy)
                for (int dx = -radius; dx <= radius && !near; ++dx) near = opaque(sx + dx, sy + dy);
            if (near) o[0] = halo.r, o[1] = halo.g, o[2] = halo.b, o[3] = 255;
        }
    return Image(W, H, std::move(out));
}

}  // namespace pawlane
