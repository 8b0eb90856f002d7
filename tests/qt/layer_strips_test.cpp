// The layer-shell strip across outputs: a surface per stretch on its own
// output at its own scale, showing its part of the pets and taking clicks
// only there, with its pointer events handed on in the long strip's terms.
#include <gtest/gtest.h>

#include <linux/input-event-codes.h>

#include <map>
#include <memory>
#include <vector>

#include "fake_compositor.h"
#include "qt_app.h"
#include "wayland/connection.h"
#include "wayland/layer_strips.h"

namespace pawlane::wayland {
namespace {

class Presses final : public StripPointerHandler {
public:
    std::vector<PointF> downs;
    void mouseDown(PointF p, int) override { downs.push_back(p); }
    void mouseDragged(PointF) override {}
    void mouseUp(PointF, int) override {}
    void contextMenu(PointF) override {}
};

// Two outputs side by side, the second at scale 2; a red 30 x 20 pet on the
// second stretch and none on the first.
class LayerStripsTest : public ::testing::Test {
protected:
    LayerStripsTest() : compositor(test::FakeCompositor::Options{.outputs = 2, .seat = true}) {
        testApp();
        compositor.setOutputScale(1, 2);
        connection = Connection::open(compositor.takeClientFd());
        EXPECT_TRUE(connection && connection->offersLayerStrip());
        strips = std::make_unique<LayerStrips>(*connection, "", QPoint());
        strips->setFrameSource([] { return RectF{0, 0, 640, 40}; });
        strips->setStretchSource([this] { return stretches; });
        strips->setPointerHandler(&presses);
        strips->refreshFrame();
        strips->rootLayer().addSublayer(pet);
        pet.setContents(Image(1, 1, {255, 0, 0, 255}));
        pet.setNearestFilter(true);
        pet.setAnchor({0, 0});
        pet.setBounds({30, 20});
        pet.setPosition({700, 0});
        strips->setHitAreas({{700, 0, 30, 20}}, {});
        strips->setShown(true);
        settle();
        tick();
    }
    void settle() {
        for (int i = 0; i < 3; ++i) connection->roundtrip();
    }
    // A tick's changes, and the frames the compositor then asks for.
    void tick() {
        strips->commit();
        settle();
        compositor.releaseBuffers();
        compositor.sendFrameDone();
        settle();
    }
    // The last frame sent on each output.
    std::map<int, test::FakeCompositor::Commit> lastFrames() const {
        std::map<int, test::FakeCompositor::Commit> last;
        for (auto& commit : compositor.commits())
            if (commit.buffer) last[commit.output] = commit;
        return last;
    }
    // The input region each output's surface set last.
    std::map<int, QRegion> lastInput() const {
        std::map<int, QRegion> last;
        for (auto& commit : compositor.commits())
            if (commit.input) last[commit.output] = *commit.input;
        return last;
    }

    test::FakeCompositor compositor;
    std::vector<StripStretch> stretches{{{0, 0, 640, 40}, 0, 1}, {{640, 0, 640, 40}, 640, 2}};
    ImageLayer pet;
    Presses presses;
    std::unique_ptr<Connection> connection;
    std::unique_ptr<LayerStrips> strips;
};

TEST_F(LayerStripsTest, EachOutputShowsItsStretchAtItsScaleAndTakesClicksOnlyOnItsPets) {
    EXPECT_EQ(compositor.layerOutputs(), (std::vector<int>{0, 1}));
    auto frames = lastFrames();
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].pixels.size(), QSize(640, 40));
    EXPECT_EQ(frames[0].scale, 1);
    EXPECT_EQ(frames[1].pixels.size(), QSize(1280, 80));
    EXPECT_EQ(frames[1].scale, 2);
    // The pet 60 points into the second stretch, in that output's pixels.
    EXPECT_EQ(frames[1].pixels.pixelColor(2 * 65, 79), QColor(Qt::red));
    EXPECT_EQ(frames[1].pixels.pixelColor(2 * 55, 79).alpha(), 0);
    for (int x = 0; x < 640; x += 10) ASSERT_EQ(frames[0].pixels.pixelColor(x, 39).alpha(), 0) << x;

    auto input = lastInput();
    EXPECT_TRUE(input[0].isEmpty()) << "no pet on the first stretch: every click falls through";
    EXPECT_EQ(input[1], QRegion(60, 20, 30, 20));

    // The pet walks over to the first stretch: each surface follows.
    pet.setPosition({100, 0});
    strips->setHitAreas({{100, 0, 30, 20}}, {});
    tick();
    frames = lastFrames();
    EXPECT_EQ(frames[0].pixels.pixelColor(110, 39), QColor(Qt::red));
    EXPECT_EQ(frames[1].pixels.pixelColor(2 * 65, 79).alpha(), 0);
    input = lastInput();
    EXPECT_EQ(input[0], QRegion(100, 20, 30, 20));
    EXPECT_TRUE(input[1].isEmpty());
}

TEST_F(LayerStripsTest, APressOnTheSecondSurfaceIsInTheLongStripsTerms) {
    // The pointer enters the surface made last: the second output's.
    compositor.pointerEnter(65, 35);
    settle();
    const StripPointerSeen seen = strips->pointerSeen();
    EXPECT_TRUE(seen.inside);
    EXPECT_EQ(seen.at, (PointF{705, 5})) << "global: the stretch's place plus the surface's x";
    compositor.pointerButton(BTN_LEFT, true);
    settle();
    ASSERT_EQ(presses.downs.size(), 1u);
    EXPECT_EQ(presses.downs[0], (PointF{705, 5}));
}

TEST_F(LayerStripsTest, AnOutputGoingTakesItsSurfaceAndTheOtherGoesOn) {
    compositor.removeOutput(1);
    settle();
    EXPECT_EQ(compositor.layerOutputs(), (std::vector<int>{0}));
    EXPECT_FALSE(connection->broken());

    // Frames go on on the first output.
    const size_t before = compositor.commits().size();
    pet.setPosition({200, 0});
    tick();
    const auto commits = compositor.commits();
    ASSERT_GT(commits.size(), before);
    for (size_t i = before; i < commits.size(); ++i) EXPECT_EQ(commits[i].output, 0);
    EXPECT_EQ(lastFrames()[0].pixels.pixelColor(210, 39), QColor(Qt::red));

    // The layout down to one screen: the single strip, on the main output.
    stretches.clear();
    strips->refreshFrame();
    settle();
    EXPECT_EQ(strips->stripCount(), 1u);
    EXPECT_EQ(compositor.layerOutputs(), (std::vector<int>{0}));
}

TEST_F(LayerStripsTest, OneStretchIsTheSingleStripOnTheMainOutput) {
    stretches.clear();
    strips->refreshFrame();
    settle();
    EXPECT_EQ(strips->stripCount(), 1u);
    EXPECT_EQ(compositor.layerOutputs(), (std::vector<int>{0}));
    // And back across both.
    stretches = {{{0, 0, 640, 40}, 0, 1}, {{640, 0, 640, 40}, 640, 2}};
    strips->refreshFrame();
    settle();
    EXPECT_EQ(compositor.layerOutputs(), (std::vector<int>{0, 1}));
}

}  // namespace
}  // namespace pawlane::wayland
