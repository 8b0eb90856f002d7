// The layer-shell strip: which strip runs and why, presses counted into
// clicks, the pets' areas as an input region; and against a stand-in
// compositor, frames paced by its callbacks and buffers that catch up.
#include <gtest/gtest.h>

#include <memory>
#include <tuple>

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
    LayerStripTest() {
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
    // they sent back reaches it too.
    void settle() {
        connection->roundtrip();
        connection->roundtrip();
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

    test::FakeCompositor compositor{640};
    ImageLayer sprite;
    std::unique_ptr<Connection> connection;
    std::unique_ptr<LayerStrip> strip;
};

TEST_F(LayerStripTest, FramesWaitForTheCompositorAndCarryOnlyWhatChanged) {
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

    compositor.sendFrameDone();
    settle();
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
