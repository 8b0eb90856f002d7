// A stretch's copy of the strip's layer tree: shifted, hidden off the
// stretch, and changed only where the strip changed.
#include <gtest/gtest.h>

#include "canvas/layer_mirror.h"

namespace pawlane {
namespace {

// The stretch shows strip x 1440...2880 (a second 1440-point screen).
class LayerMirrorTest : public ::testing::Test {
protected:
    LayerMirrorTest() {
        for (ImageLayer* l : {&onIt, &offIt}) {
            l->setContents(Image(1, 1, {255, 0, 0, 255}));
            l->setAnchor({0, 0});
            l->setBounds({48, 48});
            world.addSublayer(*l);
        }
        tag.setString("Rex & Co");
        tag.setBounds({60, 14});
        world.addSublayer(tag);
        onIt.setPosition({1500, 0});
        offIt.setPosition({100, 0});
        tag.setPosition({1524, 60});
        mirror.sync(world, -1440, 1440);
        window.clearDamage();
    }
    const Layer& copy(std::size_t i) { return *window.sublayers().at(i); }
    void sync() { mirror.sync(world, -1440, 1440); }

    RootLayer world;
    ImageLayer onIt, offIt;
    TextLayer tag;
    RootLayer window;
    LayerMirror mirror{window};
};

TEST_F(LayerMirrorTest, CopiesShiftedAndHidesWhatLiesOffTheStretch) {
    ASSERT_EQ(window.sublayers().size(), 3u);
    EXPECT_EQ(copy(0).position(), (PointF{60, 0}));
    EXPECT_FALSE(copy(0).hidden());
    EXPECT_EQ(copy(0).bounds(), (SizeF{48, 48}));
    EXPECT_TRUE(static_cast<const ImageLayer&>(copy(0)).contents().sharesPixelsWith(onIt.contents()));
    EXPECT_TRUE(copy(1).hidden()) << "on the first screen only";
    EXPECT_EQ(static_cast<const TextLayer&>(copy(2)).string(), "Rex & Co");
    EXPECT_EQ(copy(2).position(), (PointF{84, 60}));

    // Straddling the edge: shown on both sides.
    offIt.setPosition({1420, 0});
    sync();
    EXPECT_FALSE(copy(1).hidden());
    EXPECT_EQ(copy(1).position().x, -20);
    // Hidden in the strip: hidden here.
    onIt.setHidden(true);
    sync();
    EXPECT_TRUE(copy(0).hidden());
}

TEST_F(LayerMirrorTest, NothingChangesOnAStretchNobodyMovesOn) {
    sync();
    EXPECT_FALSE(window.hasDamage()) << "the same tree again";
    offIt.setPosition({300, 0});
    offIt.setMirrored(true);
    sync();
    EXPECT_FALSE(window.hasDamage()) << "a pet moving on another screen";
    onIt.setPosition({1510, 0});
    sync();
    EXPECT_TRUE(window.hasDamage());
}

TEST_F(LayerMirrorTest, FollowsLayersAddedAndTaken) {
    ImageLayer ball;
    ball.setContents(Image(1, 1, {0, 0, 255, 255}));
    ball.setBounds({8, 8});
    ball.setPosition({2000, 20});
    world.addSublayer(ball);
    sync();
    ASSERT_EQ(window.sublayers().size(), 4u);
    EXPECT_EQ(copy(3).position(), (PointF{560, 20}));
    offIt.removeFromSuperlayer();
    ball.removeFromSuperlayer();
    sync();
    ASSERT_EQ(window.sublayers().size(), 2u);
    EXPECT_EQ(copy(0).position(), (PointF{60, 0}));
    mirror.clear();
    EXPECT_TRUE(window.sublayers().empty());
}

}  // namespace
}  // namespace pawlane
