// The layer-shell strip: which strip runs and why, presses counted into
// clicks, the pets' areas as an input region; and against a stand-in
// compositor, frames paced by its callbacks and buffers that catch up.
#include <gtest/gtest.h>

#include <memory>
#include <tuple>

#include <wayland-client.h>

#include <QTimer>

#include "fake_compositor.h"
#include "qt_app.h"
#include "wayland/connection.h"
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
             // Not asked: the layer shell where a Wayland session offers it.
             Case{"", true, true, StripKind::Wayland, "the compositor offers a layer shell"},
             Case{"", true, false, StripKind::X11, "the compositor offers no layer shell"},
             Case{"", false, false, StripKind::X11, "no Wayland session"},
             Case{"Wayland ", true, true, StripKind::Wayland, "is neither x11 nor wayland"},
             Case{"Wayland ", false, false, StripKind::X11, "is neither x11 nor wayland"},
         }) {
        const StripChoice choice = chooseStrip(c.override, c.session, c.layerShell);
        EXPECT_EQ(choice.kind, c.kind) << c.override << " " << c.session << c.layerShell;
        EXPECT_NE(choice.why.find(c.why), std::string::npos) << choice.why;
    }
    EXPECT_FALSE(needsCompositor("x11", true));
    EXPECT_TRUE(needsCompositor("wayland", false));
    EXPECT_TRUE(needsCompositor("", true));
    EXPECT_FALSE(needsCompositor("", false));
}

TEST(PickOutputTest, ByNameThenPlaceThenFirst) {
    std::vector<std::unique_ptr<Output>> outputs;
    for (auto [name, x, width] : {std::tuple{"DP-1", 0, 1920}, std::tuple{"HDMI-A-1", 1920, 1440},
                                  std::tuple{"eDP-1", 3360, 0}}) {
        outputs.push_back(std::make_unique<Output>());
        outputs.back()->name = name;
        outputs.back()->x = x;
        outputs.back()->width = width;
    }
    struct Case {
        const char* name;
        int x;
        const char* picked;
    };
    for (const Case& c : {Case{"HDMI-A-1", 0, "HDMI-A-1"},   // the name wins over the place
                          Case{"XWAYLAND1", 1920, "HDMI-A-1"},  // Qt through XWayland: by place
                          Case{"XWAYLAND2", 3360, "DP-1"},      // a place xdg-output never told
                          Case{"", 5000, "DP-1"}}) {
        const Output* out = pickOutput(outputs, c.name, c.x, 0);
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(out->name, c.picked) << c.name << " at " << c.x;
    }
    EXPECT_EQ(pickOutput({}, "DP-1", 0, 0), nullptr);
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

namespace pawlane::wayland {
namespace {

// A 30 x 20 point red sprite standing on the floor at x.
void standRed(ImageLayer& sprite, double x) {
    sprite.setContents(Image(1, 1, {255, 0, 0, 255}));
    sprite.setNearestFilter(true);
    sprite.setAnchor({0, 0});
    sprite.setBounds({30, 20});
    sprite.setPosition({x, 0});
}

class LayerStripTest : public ::testing::Test {
protected:
    LayerStripTest() : LayerStripTest(test::FakeCompositor::Options{}) {}
    explicit LayerStripTest(const test::FakeCompositor::Options& options) : compositor(options) {
        testApp();
        connection = Connection::open(compositor.takeClientFd());
        EXPECT_TRUE(connection && connection->offersLayerStrip());
        strip = std::make_unique<LayerStrip>(*connection, "", QPoint());
        strip->setFrameSource([] { return RectF{0, 0, 640, 40}; });
        strip->refreshFrame();
        strip->rootLayer().addSublayer(sprite);
        standRed(sprite, 100);
        strip->setShown(true);
        settle();  // the configure, answered by the first frame
    }
    // Requests reach the compositor, its answers are dispatched, and what
    // they sent back reaches it too, for two exchanges (a surface made anew
    // is configured, then shown).
    void settle() {
        for (int i = 0; i < 3; ++i) connection->roundtrip();
    }
    std::vector<test::FakeCompositor::Commit> framesSent() const {
        std::vector<test::FakeCompositor::Commit> frames;
        for (auto& commit : compositor.commits())
            if (commit.buffer) frames.push_back(commit);
        return frames;
    }
    static QRect bounds(const std::vector<QRect>& rects) {
        QRect all;
        for (const QRect& r : rects) all |= r;
        return all;
    }

    // The frames the strip sent from the `from`th on.
    std::vector<test::FakeCompositor::Commit> framesSince(size_t from) const {
        auto frames = framesSent();
        frames.erase(frames.begin(), frames.begin() + std::ptrdiff_t(std::min(from, frames.size())));
        return frames;
    }
    // Runs Qt's event loop until `done`, a while at most.
    template <typename F>
    static bool pumpUntil(F done) {
        QTimer wake;  // the loop looks again now and then, whatever comes
        wake.start(20);
        for (int i = 0; i < 200 && !done(); ++i) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        return done();
    }

    test::FakeCompositor compositor;
    ImageLayer sprite;
    std::unique_ptr<Connection> connection;
    std::unique_ptr<LayerStrip> strip;
};

TEST_F(LayerStripTest, FramesWaitForTheCompositorAndCarryOnlyWhatChanged) {
    // The suites' only sign that a compositor without screenshots paints the strip.
    int shownTraces = 0;
    strip->onTrace = [&](const std::string& line) { shownTraces += line == "strip: the compositor shows the strip"; };
    auto frames = framesSent();
    ASSERT_EQ(frames.size(), 1u) << "the first frame, at the configure";
    EXPECT_EQ(frames[0].pixels.size(), QSize(640, 40));
    EXPECT_EQ(frames[0].pixels.pixelColor(110, 39), QColor(Qt::red));
    EXPECT_TRUE(frames[0].frameAsked);
    EXPECT_EQ(bounds(frames[0].damage), QRect(0, 0, 640, 40));

    // Ticks while the frame is out: painted, not sent.
    sprite.setPosition({300, 0});
    strip->commit();
    sprite.setPosition({400, 0});
    strip->commit();
    settle();
    EXPECT_EQ(framesSent().size(), 1u) << "no frame before the compositor asked";
    EXPECT_TRUE(strip->waitingForFrame());
    EXPECT_EQ(shownTraces, 0);

    compositor.sendFrameDone();
    settle();
    EXPECT_EQ(shownTraces, 1);
    frames = framesSent();
    ASSERT_EQ(frames.size(), 2u) << "one frame for both ticks";
    EXPECT_NE(frames[1].buffer, frames[0].buffer) << "the first is still the compositor's";
    // The places the sprite left and went to, in the sprite's rows only.
    const QRect damaged = bounds(frames[1].damage);
    EXPECT_GE(damaged.top(), 20);
    EXPECT_LE(damaged.left(), 100);
    EXPECT_GE(damaged.right(), 429);
    const QImage& shown = frames[1].pixels;
    EXPECT_EQ(shown.pixelColor(410, 39), QColor(Qt::red));
    EXPECT_EQ(shown.pixelColor(110, 39).alpha(), 0) << "the old place cleared";
    EXPECT_EQ(shown.pixelColor(310, 39).alpha(), 0) << "the place between frames never shown";

    compositor.sendFrameDone();
    settle();
    EXPECT_EQ(shownTraces, 1) << "said once, not every frame";
}

TEST_F(LayerStripTest, AReusedBufferCatchesUpOnEveryChangeSinceItWasShown) {
    sprite.setPosition({300, 0});
    strip->commit();
    compositor.sendFrameDone();
    settle();
    // Both held now: the next change waits for one back.
    sprite.setPosition({500, 0});
    compositor.sendFrameDone();
    settle();
    strip->commit();
    settle();
    auto frames = framesSent();
    ASSERT_EQ(frames.size(), 2u) << "no buffer free";
    compositor.releaseBuffers();
    settle();
    strip->commit();
    settle();
    frames = framesSent();
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[2].buffer, frames[0].buffer) << "two buffers, the free one reused";
    EXPECT_EQ(compositor.buffersCreated(), 2);
    const QImage& shown = frames[2].pixels;
    EXPECT_EQ(shown.pixelColor(510, 39), QColor(Qt::red));
    EXPECT_EQ(shown.pixelColor(110, 39).alpha(), 0) << "what the other buffer showed meanwhile caught up too";
    EXPECT_EQ(shown.pixelColor(310, 39).alpha(), 0);
}

TEST_F(LayerStripTest, InputRegionFollowsThePetsAndAClosedSurfaceEndsQuietly) {
    strip->setHitAreas({{100, 0, 30, 20}}, {0, 0});
    strip->commit();
    settle();
    std::optional<QRegion> input;
    for (auto& commit : compositor.commits())
        if (commit.input) input = commit.input;
    ASSERT_TRUE(input.has_value());
    EXPECT_EQ(*input, QRegion(100, 20, 30, 20));

    compositor.closeLayer();
    settle();
    const size_t before = compositor.commits().size();
    sprite.setPosition({200, 0});
    strip->commit();
    compositor.sendFrameDone();
    settle();
    EXPECT_EQ(compositor.commits().size(), before) << "nothing more on a closed surface";
    EXPECT_FALSE(connection->broken());
}

}  // namespace
}  // namespace pawlane::wayland

namespace pawlane::wayland {
namespace {

TEST_F(LayerStripTest, HiddenNothingIsSentAndShownAgainTheWholeStripComesBack) {
    strip->setShown(false);
    settle();
    const size_t before = framesSent().size();
    sprite.setPosition({300, 0});
    strip->commit();
    compositor.sendFrameDone();
    settle();
    EXPECT_EQ(framesSent().size(), before) << "nothing while hidden";
    EXPECT_FALSE(strip->isShown());

    strip->setShown(true);
    settle();
    const auto frames = framesSent();
    ASSERT_EQ(frames.size(), before + 1);
    EXPECT_EQ(bounds(frames.back().damage), QRect(0, 0, 640, 40)) << "a new surface shows all of it";
    EXPECT_EQ(frames.back().pixels.pixelColor(310, 39), QColor(Qt::red));
    EXPECT_EQ(frames.back().pixels.pixelColor(110, 39).alpha(), 0);
}

}  // namespace
}  // namespace pawlane::wayland

namespace pawlane::wayland {
namespace {

class FractionalStripTest : public LayerStripTest {
protected:
    FractionalStripTest() : LayerStripTest({.fractionalScale = true}) {}
};

TEST_F(FractionalStripTest, WholeDevicePixelsShownInPointsWithoutBlends) {
    // A checker of red and blue image pixels, 10 points each, its left edge
    // between device pixels at either scale.
    const uint8_t r[] = {255, 0, 0, 255}, b[] = {0, 0, 255, 255};
    std::vector<uint8_t> checker;
    for (const uint8_t* px : {r, b, r, b, r, b}) checker.insert(checker.end(), px, px + 4);
    sprite.setContents(Image(3, 2, checker));
    sprite.setPosition({101, 0});
    strip->commit();
    for (auto [scale120, pixels] : {std::pair{150, QSize(800, 50)}, std::pair{180, QSize(960, 60)}}) {
        const size_t before = framesSent().size();
        compositor.sendPreferredScale(scale120);
        compositor.sendFrameDone();
        settle();
        const auto frames = framesSince(before);
        ASSERT_FALSE(frames.empty()) << "the new scale shown without a screen change, at " << scale120;
        const auto& shown = frames.back();
        EXPECT_EQ(shown.pixels.size(), pixels) << "round(points x scale)";
        EXPECT_EQ(shown.scale, 1) << "the viewport scales, not the buffer scale";
        EXPECT_EQ(shown.destination, QSize(640, 40)) << "the surface stays in points";
        EXPECT_EQ(bounds(shown.damage), QRect(QPoint(), pixels)) << "a new scale repaints the whole strip";
        int red = 0, blue = 0, other = 0;
        for (int y = 0; y < shown.pixels.height(); ++y)
            for (int x = 0; x < shown.pixels.width(); ++x) {
                const QRgb px = shown.pixels.pixel(x, y);
                if (px == qRgba(255, 0, 0, 255)) ++red;
                else if (px == qRgba(0, 0, 255, 255)) ++blue;
                else if (qAlpha(px) != 0) ++other;
            }
        EXPECT_GT(red, 0);
        EXPECT_GT(blue, 0);
        EXPECT_EQ(other, 0) << "blended edges at " << scale120;
    }
}

// Many compositors offer the viewporter without fractional scales: the
// strip then draws at the output's scale, without a viewport.
class ViewporterOnlyStripTest : public LayerStripTest {
protected:
    ViewporterOnlyStripTest() : LayerStripTest({.viewporter = true}) {}
};

TEST_F(ViewporterOnlyStripTest, DrawnAtTheOutputsScale) {
    const size_t before = framesSent().size();
    compositor.setOutputScale(0, 2);
    compositor.sendFrameDone();
    settle();
    const auto frames = framesSince(before);
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(frames.back().scale, 2);
    EXPECT_EQ(frames.back().pixels.size(), QSize(1280, 80));
    EXPECT_TRUE(frames.back().destination.isEmpty());
    EXPECT_FALSE(connection->broken());
}

TEST_F(LayerStripTest, AnOutputScaleChangeRepaintsAtTheNewScale) {
    const size_t before = framesSent().size();
    compositor.setOutputScale(0, 2);
    compositor.sendFrameDone();
    settle();
    const auto frames = framesSince(before);
    ASSERT_FALSE(frames.empty()) << "no frame at the output's new scale";
    EXPECT_EQ(frames.back().pixels.size(), QSize(1280, 80));
    EXPECT_EQ(frames.back().scale, 2);
    EXPECT_EQ(frames.back().pixels.pixelColor(220, 79), QColor(Qt::red));
}

class TwoOutputsStripTest : public LayerStripTest {
protected:
    TwoOutputsStripTest() : LayerStripTest({.outputs = 2}) {}
};

TEST_F(TwoOutputsStripTest, TheOutputGoingAwayMovesTheStripToTheNext) {
    ASSERT_EQ(framesSent().back().output, 0);
    const size_t before = framesSent().size();
    compositor.removeOutput(0);
    settle();

    const auto frames = framesSince(before);
    ASSERT_FALSE(frames.empty()) << "the strip did not come back";
    for (const auto& frame : frames) EXPECT_EQ(frame.output, 1);
    EXPECT_EQ(frames.front().pixels.pixelColor(110, 39), QColor(Qt::red)) << "the whole strip on its new surface";
    EXPECT_FALSE(connection->broken());
    // The strip goes on there.
    sprite.setPosition({300, 0});
    strip->commit();
    compositor.sendFrameDone();
    settle();
    EXPECT_EQ(framesSent().back().pixels.pixelColor(310, 39), QColor(Qt::red));
}

TEST_F(TwoOutputsStripTest, PlacedOnAnotherScreenTheStripMovesToItsOutput) {
    ASSERT_EQ(compositor.layerOutputs(), std::vector<int>{0});
    strip->place("OUT-1", QPoint(640, 0));
    settle();
    EXPECT_EQ(compositor.layerOutputs(), std::vector<int>{1}) << "the strip stayed where the main screen was";
    strip->place("OUT-0", QPoint(0, 0));
    settle();
    EXPECT_EQ(compositor.layerOutputs(), std::vector<int>{0});
    EXPECT_FALSE(connection->broken());
}

TEST_F(TwoOutputsStripTest, AHiddenStripStaysHiddenWhenAnOutputGoes) {
    strip->setShown(false);
    settle();
    ASSERT_TRUE(compositor.layerOutputs().empty());
    compositor.removeOutput(0);
    settle();
    EXPECT_TRUE(compositor.layerOutputs().empty()) << "the pets came back unasked";
    EXPECT_FALSE(connection->broken());
}

TEST_F(LayerStripTest, ALostCompositorIsToldOnceAndNothingIsReadAfter) {
    // Noticed by the read that finds the socket closed, or by a flush into it.
    for (const bool byFlush : {false, true}) {
        SCOPED_TRACE(byFlush ? "by a flush" : "by a read");
        test::FakeCompositor gone;
        auto c = Connection::open(gone.takeClientFd());
        ASSERT_TRUE(c);
        LayerStrip s(*c, "", QPoint());
        s.setFrameSource([] { return RectF{0, 0, 640, 40}; });
        s.refreshFrame();
        s.setShown(true);
        c->roundtrip();
        c->roundtrip();
        std::vector<std::string> told;
        c->onLost = [&told](const std::string& why) { told.push_back(why); };
        c->attachToEventLoop();
        gone.disconnect();
        if (byFlush) {
            s.setHitAreas({{10, 0, 20, 20}}, {0, 0});
            s.commit();
            EXPECT_EQ(told.size(), 1u) << "told by the flush itself";
        }
        EXPECT_TRUE(pumpUntil([&] { return !told.empty(); }));
        ASSERT_EQ(told.size(), 1u);
        EXPECT_NE(told[0].find("The Wayland connection broke"), std::string::npos) << told[0];
        EXPECT_FALSE(c->reading()) << "a closed socket would wake the loop for ever";
        // Ticks go on until the app has quit: nothing more is told, nothing breaks.
        s.setHitAreas({{50, 0, 20, 20}}, {0, 0});
        s.commit();
        c->flush();
        EXPECT_FALSE(c->roundtrip());
        QCoreApplication::processEvents();
        EXPECT_EQ(told.size(), 1u);
        EXPECT_TRUE(c->broken());
    }
}

TEST_F(LayerStripTest, AFullSocketIsWrittenAsSoonAsItTakesMore) {
    connection->attachToEventLoop();
    wl_surface* other = wl_compositor_create_surface(connection->compositor());
    compositor.pause();
    // Requests until the socket takes no more.
    for (int i = 0; i < 100000 && !connection->waitingToWrite(); ++i) {
        for (int k = 0; k < 100; ++k) wl_surface_damage(other, 0, 0, 1, 1);
        connection->flush();
    }
    ASSERT_TRUE(connection->waitingToWrite());
    const size_t before = compositor.commits().size();
    wl_surface_commit(other);  // queued behind what the socket did not take
    compositor.resume();
    EXPECT_TRUE(pumpUntil([&] { return compositor.commits().size() > before; }))
        << "the rest waited for another request";
    EXPECT_FALSE(connection->waitingToWrite());
    wl_surface_destroy(other);
    EXPECT_TRUE(connection->roundtrip());
}

class PointerStripTest : public LayerStripTest {
protected:
    PointerStripTest() : LayerStripTest({.seat = true}) {}
};

TEST_F(PointerStripTest, ThePointerSeenOnTheStripInGlobalCoordinates) {
    EXPECT_EQ(strip->pointerSeen().moves, 0u);
    compositor.pointerEnter(110, 30);
    settle();
    StripPointerSeen seen = strip->pointerSeen();
    EXPECT_TRUE(seen.inside);
    EXPECT_EQ(seen.at, (PointF{110, 10})) << "y up from the strip's floor";
    // Held (a drag) it may go past the surface's edges, and stays the strip's.
    compositor.pointerMotion(-20, 35);
    settle();
    EXPECT_TRUE(strip->pointerSeen().inside);
    EXPECT_EQ(strip->pointerSeen().at, (PointF{-20, 5}));
    compositor.pointerMotion(200, 35);
    settle();
    EXPECT_EQ(strip->pointerSeen().at, (PointF{200, 5}));
    const uint64_t moves = strip->pointerSeen().moves;
    compositor.pointerLeave();
    settle();
    seen = strip->pointerSeen();
    EXPECT_FALSE(seen.inside);
    EXPECT_GT(seen.moves, moves);
    EXPECT_EQ(seen.at.x, 200) << "the last x stands";
    EXPECT_GT(seen.at.y, 40) << "off the strip: no pet stays hovered";
}

// Frame callbacks and buffer releases wait for the tick that wants them
// rather than waking the app between ticks, once a frame laid out as the
// surface stands has come back; the pointer on a pet is read at once, and
// reading goes back to the socket when the ticks stop.
TEST_F(PointerStripTest, TicksReadWhatCameBetweenThem) {
    connection->attachToEventLoop();
    strip->commit();
    EXPECT_TRUE(connection->reading()) << "the first frame is still out: what follows it is read at once";
    compositor.sendFrameDone();
    settle();
    sprite.setPosition({300, 0});
    strip->commit();
    EXPECT_FALSE(connection->reading()) << "settled: the next tick reads";

    compositor.sendFrameDone();
    compositor.releaseBuffers();
    QCoreApplication::processEvents();
    EXPECT_TRUE(strip->waitingForFrame()) << "read between ticks";
    sprite.setPosition({400, 0});
    strip->commit();
    settle();
    EXPECT_EQ(framesSent().size(), 3u) << "the tick read the callback and sent its frame";

    // A new scale: read at once until a frame drawn at it has come back.
    compositor.setOutputScale(0, 2);
    settle();
    strip->commit();
    EXPECT_TRUE(connection->reading());
    compositor.sendFrameDone();
    settle();
    compositor.sendFrameDone();
    settle();
    strip->commit();
    EXPECT_FALSE(connection->reading());

    compositor.pointerEnter(110, 30);
    QCoreApplication::processEvents();
    EXPECT_FALSE(strip->pointerSeen().inside);
    strip->commit();
    EXPECT_TRUE(strip->pointerSeen().inside) << "read at the tick";
    EXPECT_TRUE(connection->reading()) << "on a pet: every event at once";
    const uint64_t moves = strip->pointerSeen().moves;
    compositor.pointerMotion(120, 30);
    EXPECT_TRUE(pumpUntil([&] { return strip->pointerSeen().moves > moves; }));

    compositor.pointerLeave();
    EXPECT_TRUE(pumpUntil([&] { return !strip->pointerSeen().inside; }));
    EXPECT_FALSE(connection->reading()) << "off the pets, ticking: the ticks read";
    EXPECT_TRUE(pumpUntil([&] { return connection->reading(); })) << "the ticks stopped";
}

}  // namespace
}  // namespace pawlane::wayland
