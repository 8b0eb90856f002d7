// The long strip across several screens: stretches in order, the world's
// frame, and the pointer and pets mapped between screens and strip.
#include <gtest/gtest.h>

#include "app/strip_geometry.h"

namespace pawlane {
namespace {

struct Probe {
    PointF global;
    PointF strip;
    std::size_t stretch;
};

struct LayoutCase {
    const char* what;
    std::vector<ScreenGeometry> screens;  // in the order the platform lists them
    std::vector<StripStretch> stretches;  // at scale 3: 90 points high
    RectF world;
    std::vector<Probe> pointer;
};

TEST(StripLayout, LaysTheScreensEndToEndLeftToRight) {
    const ScreenGeometry laptop{{0, 0, 1440, 900}, {0, 40, 1440, 860}, 2};
    const LayoutCase cases[] = {
        {"side by side, the right one with a panel",
         {laptop, {{1440, 0, 1920, 1080}, {1440, 48, 1920, 1032}, 1}},
         {{{0, 40, 1440, 90}, 0, 2}, {{1440, 48, 1920, 90}, 1440, 1}},
         {0, 0, 3360, 900},
         {{{100, 60}, {100, 20}, 0}, {{1500, 148}, {1500, 100}, 1}}},
        {"different heights: each strip on its own bottom edge",
         {laptop, {{1440, -540, 2560, 1440}, {1440, -540, 2560, 1440}, 1}},
         {{{0, 40, 1440, 90}, 0, 2}, {{1440, -540, 2560, 90}, 1440, 1}},
         {0, 0, 4000, 900},
         {{{2000, -500}, {2000, 40}, 1}}},
        {"primary right of the laptop, listed first",
         {{{0, 0, 1920, 1080}, {0, 0, 1920, 1080}, 1}, {{-1440, 0, 1440, 900}, {-1440, 0, 1440, 900}, 2}},
         {{{-1440, 0, 1440, 90}, 0, 2}, {{0, 0, 1920, 90}, 1440, 1}},
         {0, 0, 3360, 900},
         {{{-10, 5}, {1430, 5}, 0}, {{10, 5}, {1450, 5}, 1}}},
        {"stacked: the lower one first, the upper one continues it",
         {{{0, 1080, 1920, 1080}, {0, 1080, 1920, 1080}, 1}, {{0, 0, 1920, 1080}, {0, 0, 1920, 1080}, 1}},
         {{{0, 0, 1920, 90}, 0, 1}, {{0, 1080, 1920, 90}, 1920, 1}},
         {0, 0, 3840, 1080},
         {{{100, 1200}, {2020, 120}, 1}, {{100, 50}, {100, 50}, 0}}},
        {"a gap between screens: the strip has none",
         {laptop, {{2000, 0, 1920, 1080}, {2000, 0, 1920, 1080}, 1}},
         {{{0, 40, 1440, 90}, 0, 2}, {{2000, 0, 1920, 90}, 1440, 1}},
         {0, 0, 3360, 900},
         {{{2100, 10}, {1540, 10}, 1}, {{1500, 10}, {1440, -30}, 0} /* in the gap: the nearer laptop's edge */}},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.what);
        const StripLayout layout = StripLayout::across(c.screens, 3);
        EXPECT_EQ(layout.stretches(), c.stretches);
        EXPECT_EQ(layout.worldFrame(), c.world);
        for (const Probe& p : c.pointer) {
            EXPECT_EQ(layout.toStrip(p.global), p.strip) << p.global.x << "," << p.global.y;
            EXPECT_EQ(layout.stretchAt(p.global), p.stretch);
        }
    }
}

TEST(StripLayout, OneScreenIsTheSingleScreenStripExactly) {
    const ScreenGeometry screens[] = {
        {{0, 0, 1440, 900}, {0, 70, 1440, 830}, 1},
        {{0, 0, 2560, 1440}, {48, 0, 2512, 1440}, 1.5},
    };
    for (const ScreenGeometry& screen : screens) {
        for (double scale : {2.0, 3.0, 4.0}) {
            const StripLayout one = StripLayout::single(screen, scale);
            const StripLayout across = StripLayout::across({screen}, scale);
            const std::vector<StripStretch> expected{{stripRect(screen, scale), 0, screen.scale}};
            EXPECT_EQ(one.stretches(), expected);
            EXPECT_EQ(across.stretches(), expected);
            EXPECT_EQ(one.worldFrame(), screen.frame);
            EXPECT_EQ(across.worldFrame(), screen.frame);
            EXPECT_EQ(across.toStrip({300, 100}), (PointF{300, 100 - stripRect(screen, scale).y}));
        }
    }
}

TEST(StripLayout, StripXFindsItsScreenAndEndsBelongToTheEndScreens) {
    const StripLayout layout = StripLayout::across(
        {{{1440, 0, 1920, 1080}, {}, 1}, {{0, 0, 1440, 900}, {}, 1}, {{3360, 0, 1280, 1024}, {}, 1}}, 3);
    struct {
        double worldX;
        std::size_t stretch;
        double x;
    } cases[] = {{-50, 0, -50}, {0, 0, 0}, {1439.5, 0, 1439.5}, {1440, 1, 0}, {3359, 1, 1919}, {3360, 2, 0},
                 {4700, 2, 1340}};
    for (const auto& c : cases) {
        const auto on = layout.onScreen(c.worldX);
        EXPECT_EQ(on.stretch, c.stretch) << c.worldX;
        EXPECT_EQ(on.x, c.x) << c.worldX;
    }
}

TEST(StripLayout, NoUsableScreenNoStrip) {
    EXPECT_TRUE(StripLayout::across({}, 3).empty());
    EXPECT_TRUE(StripLayout::across({{{0, 0, 0, 0}, {}, 1}}, 3).empty());
    const StripLayout none;
    EXPECT_EQ(none.toStrip({5, 6}), (PointF{5, 6}));
}

}  // namespace
}  // namespace pawlane
