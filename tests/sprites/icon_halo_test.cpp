#include <gtest/gtest.h>

#include <cmath>

#include "sprites/catalogue.h"
#include "sprites/icon_halo.h"
#include "sprites/icons.h"

using namespace pawlane;

namespace {

double luma(double r, double g, double b) { return 0.2126 * r + 0.7152 * g + 0.0722 * b; }

// Pixels of `icon` laid over `panel` whose lightness differs from the panel's
// by at least a quarter of the range: what a person can make out.
int standingOut(const Image& icon, Rgb panel) {
    int count = 0;
    const double back = luma(panel.r, panel.g, panel.b);
    for (int y = 0; y < icon.height(); ++y)
        for (int x = 0; x < icon.width(); ++x) {
            const auto p = icon.pixel(x, y);
            const double a = p[3] / 255.0;  // premultiplied: p + (1 - a) * panel
            const double over = luma(p[0] + (1 - a) * panel.r, p[1] + (1 - a) * panel.g, p[2] + (1 - a) * panel.b);
            count += std::abs(over - back) >= 64;
        }
    return count;
}

int opaque(const Image& icon) {
    int n = 0;
    for (int y = 0; y < icon.height(); ++y)
        for (int x = 0; x < icon.width(); ++x) n += icon.pixel(x, y)[3] == 255;
    return n;
}

}  // namespace

TEST(IconHalo, RimIsTheOppositeLightness) {
    EXPECT_EQ(haloColour({0, 0, 0}), (Rgb{0xf5, 0xf5, 0xf5}));
    EXPECT_EQ(haloColour({0x1e, 0x1e, 0x1e}), (Rgb{0xf5, 0xf5, 0xf5}));
    EXPECT_EQ(haloColour({0xf2, 0xf2, 0xf2}), (Rgb{0x14, 0x14, 0x14}));
    EXPECT_EQ(haloColour({255, 255, 0}), (Rgb{0x14, 0x14, 0x14}));  // yellow is light
}

TEST(IconHalo, GrowsByTheRadiusAndKeepsTheShape) {
    const Image body = menuBarIcon(SHIBA, 1, {0x1e, 0x1e, 0x1e});
    const Image rimmed = withHalo(body, {0xf5, 0xf5, 0xf5}, 1);
    ASSERT_EQ(rimmed.width(), body.width() + 2);
    ASSERT_EQ(rimmed.height(), body.height() + 2);
    int rim = 0;
    for (int y = 0; y < rimmed.height(); ++y)
        for (int x = 0; x < rimmed.width(); ++x) {
            const auto inner = body.pixel(x - 1, y - 1);
            const auto out = rimmed.pixel(x, y);
            if (inner[3] >= 128) {
                EXPECT_EQ(out, inner) << x << "," << y;  // the shape itself is untouched
            } else if (out[3] != 0) {
                EXPECT_EQ(out, (std::array<std::uint8_t, 4>{0xf5, 0xf5, 0xf5, 255}));
                ++rim;
            }
        }
    EXPECT_GT(rim, 20);
    // The border row and column hold rim only where the shape touched the old edge.
    EXPECT_EQ(rimmed.pixel(0, 0)[3], 0);
    EXPECT_TRUE(withHalo(Image(), {0, 0, 0}, 1).isNull());
}

// The silhouette as sent to trays that never say their colour reads on black,
// dark grey, light grey and white panels alike; a plain one does not.
TEST(IconHalo, ReadsOnDarkAndLightPanels) {
    const std::vector<Rgb> panels = {{0, 0, 0}, {0x2b, 0x2b, 0x2b}, {0x3c, 0x3f, 0x41}, {0xf0, 0xf0, 0xf0}, {255, 255, 255}};
    for (const Species* species : {&SHIBA, &TURTLE}) {
        for (double scale : {1.0, 2.0}) {
            const Image plain = menuBarIcon(*species, scale, {0x1e, 0x1e, 0x1e});
            const Image rimmed = withHalo(plain, haloColour({0x1e, 0x1e, 0x1e}), int(std::lround(scale)));
            const int shape = opaque(plain);
            for (const Rgb& panel : panels) {
                SCOPED_TRACE(species->id + " x" + std::to_string(scale) + " on " + std::to_string(panel.r));
                EXPECT_GE(standingOut(rimmed, panel), shape / 2);
            }
            EXPECT_EQ(standingOut(plain, {0, 0, 0}), 0) << "the fault: black on black";
        }
    }
}
