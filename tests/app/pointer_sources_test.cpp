// Which pointer counts, decided once: the X pointer, a shell helper's, the
// layer-shell strip's own events and the last guess, as the composition root
// registers them for each kind of session.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "app/pointer_sources.h"
#include "support/manual_clock.h"

namespace pawlane {
namespace {

TEST(PointerSourcesTest, TheDesktopsReading) {
    struct Case {
        const char* what;
        bool x, shell;  // registered
        std::optional<PointF> xSays, shellSays;
        PointF expected;
    };
    const PointF guess{1, 2}, fromX{300, 400}, fromShell{500, 600};
    for (const Case& c : {
             Case{"nothing registered: the guess", false, false, {}, {}, guess},
             Case{"the X pointer", true, false, fromX, {}, fromX},
             Case{"the X server cannot tell: the guess", true, false, {}, {}, guess},
             Case{"the shell helper's over X's", true, true, fromX, fromShell, fromShell},
             Case{"the helper has said nothing yet: X's", true, true, fromX, {}, fromX},
             Case{"no X answer: the guess, whatever the helper says", true, true, {}, fromShell, guess},
         }) {
        PointerSources sources([] { return RectF{0, 0, 1440, 900}; }, [guess] { return guess; });
        if (c.x) sources.addXPointer([&c] { return c.xSays; });
        if (c.shell) sources.addShellPointer([&c] { return c.shellSays; });
        EXPECT_EQ(sources.pointer(), c.expected) << c.what;
        EXPECT_EQ(sources.screenFrame(), (RectF{0, 0, 1440, 900}));
    }
}

TEST(PointerSourcesTest, TheSourceThatChangedLastWins) {
    struct Step {
        const char* what;
        uint64_t stripMoves;
        bool inside;
        PointF strip, x;
        PointF expected;
    };
    const PointF onStrip{300, 10}, leftStrip{320, 41}, overX{900, 500}, overX2{950, 520},
                overX3{990, 520}, overX4{990, 560};
    // With XWayland.
    const std::vector<Step> withX = {
        {"nothing from the strip yet: the X pointer", 0, false, {}, overX, overX},
        {"over the strip: its own events", 1, true, onStrip, overX, onStrip},
        {"left for a native window: where it left", 2, false, leftStrip, overX, leftStrip},
        {"the X pointer moves: it went to an X window", 2, false, leftStrip, overX2, overX2},
        {"back over the strip", 3, true, onStrip, overX2, onStrip},
        {"off the strip onto an X window between two reads", 4, false, leftStrip, overX, overX},
        {"onto the strip from an X window between two reads", 5, true, onStrip, overX2, onStrip},
        {"left for a native window again", 6, false, leftStrip, overX2, leftStrip},
        {"the X pointer moves along a row: it went to an X window", 6, false, leftStrip, overX3, overX3},
        {"left for a native window once more", 7, false, leftStrip, overX3, leftStrip},
        {"the X pointer moves down a column: it went to an X window", 7, false, leftStrip, overX4, overX4},
    };
    PointF x;
    PointerSample seen;
    PointerSources pointer([] { return RectF{0, 0, 1440, 900}; }, [] { return PointF{-1, -1}; });
    pointer.addXPointer([&x]() -> std::optional<PointF> { return x; });
    pointer.addStripPointer([&seen] { return seen; });
    for (const Step& step : withX) {
        seen = {step.stripMoves, step.inside, step.strip};
        x = step.x;
        EXPECT_EQ(pointer.pointer(), step.expected) << step.what;
        EXPECT_EQ(pointer.pointer(), step.expected) << step.what << ", read again";
    }
    // Without XWayland the guess is Qt's on Wayland: only the strip counts, once it saw something.
    PointerSources waylandOnly([] { return RectF{0, 0, 1440, 900}; }, [&x] { return x; });
    waylandOnly.addStripPointer([&seen] { return seen; });
    seen = {};
    x = overX;
    EXPECT_EQ(waylandOnly.pointer(), overX) << "nothing seen yet";
    seen = {1, true, onStrip};
    EXPECT_EQ(waylandOnly.pointer(), onStrip);
    seen = {2, false, leftStrip};
    x = overX2;
    EXPECT_EQ(waylandOnly.pointer(), leftStrip);
    EXPECT_EQ(waylandOnly.screenFrame(), (RectF{0, 0, 1440, 900}));
}

TEST(PointerSourcesTest, TheDesktopsReadingKeptAFewMilliseconds) {
    ManualClock clock{1000.0};
    int reads = 0;
    PointerSources sources([] { return RectF{}; }, [] { return PointF{}; }, &clock);
    sources.addXPointer([&reads]() -> std::optional<PointF> { return PointF{double(++reads), 0}; });
    EXPECT_EQ(sources.pointer().x, 1);
    clock.advance(0.003);
    EXPECT_EQ(sources.pointer().x, 1) << "within 4 ms: the answer read before";
    clock.advance(0.002);
    EXPECT_EQ(sources.pointer().x, 2);
}

}  // namespace
}  // namespace pawlane
