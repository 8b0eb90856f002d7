// The layer-shell strip's pieces that need no compositor: which strip runs
// and why, presses counted into clicks, the pets' areas as an input region.
#include <gtest/gtest.h>

#include "wayland/layer_strip.h"
#include "wayland/strip_choice.h"

namespace pawlane::wayland {
namespace {

TEST(StripChoiceTest, OverrideAndFallbacks) {
    struct Case {
        const char* override;
        bool session, layerShell;
        StripKind kind;
        const char* why;  // a part of the reason
    };
    for (const Case& c : {
             Case{"x11", true, true, StripKind::X11, "PAWLANE_STRIP=x11"},
             Case{"wayland", true, true, StripKind::Wayland, "PAWLANE_STRIP=wayland"},
             // Asked for but not there: the X11 strip, saying why.
             Case{"wayland", true, false, StripKind::X11, "offers no layer shell"},
             Case{"wayland", false, false, StripKind::X11, "no Wayland compositor"},
             // Not asked: the X11 strip for now, whatever the session offers.
             Case{"", true, true, StripKind::X11, "the default"},
             Case{"", false, false, StripKind::X11, "the default"},
             Case{"Wayland ", true, true, StripKind::X11, "is neither x11 nor wayland"},
         }) {
        const StripChoice choice = chooseStrip(c.override, c.session, c.layerShell);
        EXPECT_EQ(choice.kind, c.kind) << c.override << " " << c.session << c.layerShell;
        EXPECT_NE(choice.why.find(c.why), std::string::npos) << choice.why;
    }
    EXPECT_FALSE(needsCompositor("x11", true));
    EXPECT_TRUE(needsCompositor("wayland", false));
}

TEST(ClickCounterTest, PressesSoonAndNearCountOn) {
    ClickCounter clicks(400, 4);
    EXPECT_EQ(clicks.press(1000, 10, 10), 1);
    EXPECT_EQ(clicks.press(1300, 12, 11), 2);  // within the interval and the distance
    EXPECT_EQ(clicks.press(1650, 12, 11), 3);  // the interval counts from the last press
    EXPECT_EQ(clicks.press(2100, 12, 11), 1);  // too late
    EXPECT_EQ(clicks.press(2200, 20, 11), 1);  // too far
    // Event times wrap around after 49 days.
    ClickCounter wrapping(400, 4);
    EXPECT_EQ(wrapping.press(0xFFFFFF00u, 5, 5), 1);
    EXPECT_EQ(wrapping.press(0x00000050u, 5, 5), 2);
}

TEST(InputRegionTest, StripAreasFlippedToSurfacePoints) {
    // A strip 100 points high: an area standing on its floor is at its bottom
    // on the surface; fractional edges take in the whole points they touch.
    const QRegion region = inputRegion({{10, 0, 20, 30}, {50.5, 40, 10, 10.2}}, 100);
    EXPECT_TRUE(region.contains(QRect(10, 70, 20, 30)));
    EXPECT_FALSE(region.contains(QPoint(10, 69)));
    EXPECT_TRUE(region.contains(QRect(50, 50, 11, 10)));
    EXPECT_TRUE(inputRegion({}, 100).isEmpty());
}

}  // namespace
}  // namespace pawlane::wayland
