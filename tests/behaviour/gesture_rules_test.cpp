// Pointer gestures at their edges: the hold time, the drag clamp on both sides,
// the jump after petting, the click counts that throw a ball.
#include "world_fixture.h"

namespace pawlane {
namespace {

class GestureRulesTest : public WorldTest {
protected:
    StripView& view = world.stripView();
};

TEST_F(GestureRulesTest, PettingStartsExactlyWhenTheHoldTimeIsUp) {
    auto pet = addPet(SHIBA, 300);
    const double pressedAt = clock.now();
    pet->lastPetEmoteAt = pressedAt;
    pet->frameClock = 0.05;
    pet->frameIdx = 1;
    view.mouseDown({pet->centreX(), 10}, 1);
    clock.set(pressedAt + 0.35 - 1e-6);
    queue.runDue();
    EXPECT_FALSE(view.isPetting);
    EXPECT_TRUE(pet->state.is(K::Running));
    clock.set(pressedAt + 0.35);
    queue.runDue();
    EXPECT_TRUE(view.isPetting);
    EXPECT_TRUE(pet->state.is(K::Petted));
    EXPECT_EQ(pet->lastPetEmoteAt, 0) << "the first purr or heart comes at once";
    EXPECT_EQ(pet->frameClock, 0);
    EXPECT_EQ(pet->frameIdx, 0);

    const double releasedAt = clock.now() + 2;
    clock.set(releasedAt);
    view.mouseUp({pet->centreX(), 10}, 1);
    EXPECT_DOUBLE_EQ(pet->jumpUntil, releasedAt + 0.4);
    EXPECT_TRUE(pet->state.is(K::Running));
}

TEST_F(GestureRulesTest, DraggedPetIsCentredUnderThePointerAndKeptEightPointsInsideBothEdges) {
    struct Case {
        double pointerX;
        double (*x)(double spriteWidth);
    };
    const Case cases[] = {
        {700, [](double sw) { return 700 - sw / 2; }},
        {2, [](double) { return 8.0; }},
        {-500, [](double) { return 8.0; }},
        {1439, [](double sw) { return 1440 - 8 - sw; }},
        {3000, [](double sw) { return 1440 - 8 - sw; }},
    };
    for (const Case& c : cases) {
        world.pets.clear();
        auto pet = addPet(SHIBA, 300);
        pet->frameClock = 0.05;
        pet->frameIdx = 1;
        view.mouseDown({pet->centreX(), 10}, 1);
        view.mouseDragged({c.pointerX, 10});
        EXPECT_EQ(pet->frameClock, 0);
        EXPECT_EQ(pet->frameIdx, 0);
        EXPECT_DOUBLE_EQ(pet->x, c.x(pet->spriteWidth())) << "pointer at " << c.pointerX;
        view.mouseUp({c.pointerX, 10}, 1);
    }
}

TEST_F(GestureRulesTest, OnlyASecondClickThrowsAndOnlyAFirstPressStartsTheHold) {
    struct Case {
        int clickCount;
        bool holdTimer;
        bool throws;
    };
    for (const Case c : {Case{0, true, false}, Case{1, true, false}, Case{2, false, true}, Case{3, false, true}}) {
        world.pets.clear();
        world.clearBall();
        auto dog = addPet(SHIBA, 300);
        view.mouseDown({dog->centreX(), 10}, c.clickCount);
        EXPECT_EQ(view.holdTimer.has_value(), c.holdTimer) << "click count " << c.clickCount;
        view.mouseUp({dog->centreX(), 10}, c.clickCount);
        ASSERT_EQ(world.ball != nullptr, c.throws) << "click count " << c.clickCount;
        if (c.throws) {
            // Drawn where it starts before the first tick moves it.
            EXPECT_EQ(world.ball->layer.position(), (PointF{world.ball->x, 8 * settings.scale()}));
        }
    }
}

TEST_F(GestureRulesTest, PettedPetFacesThePointerFromItsCentre) {
    struct Case {
        double cursorFromCentre;
        double dir;
    };
    for (const Case c : {Case{0, 1}, Case{0.5, 1}, Case{-0.5, -1}}) {
        world.pets.clear();
        auto pet = addPet(CAT, 300, c.dir > 0 ? -1 : 1);
        pet->state = Pet::State::petted();
        pet->tick(World::kFrame, clock.now(), 8, 1200, false, std::nullopt, pet->centreX() + c.cursorFromCentre);
        EXPECT_EQ(pet->dir, c.dir) << c.cursorFromCentre;
        EXPECT_EQ(pet->emote.string(), "♪") << "a cat purrs";
        EXPECT_DOUBLE_EQ(pet->emoteUntil, clock.now() + 0.9);
    }
}

TEST_F(GestureRulesTest, APetIsHitFromItsLeftEdgeAndFeetUpToEightPointsAboveItsHead) {
    auto pet = addPet(SHIBA, 300);
    const double sw = pet->spriteWidth(), sh = pet->spriteHeight();
    struct Case {
        double x, y;
        bool hit;
    };
    const Case cases[] = {
        {300, 0, true},           {300 - 0.01, 5, false},    {300 + sw - 0.01, 5, true},
        {300 + sw, 5, false},     {310, -0.01, false},       {310, sh + 8 - 0.01, true},
        {310, sh + 8, false},
    };
    for (const Case& c : cases) EXPECT_EQ(world.petAt({c.x, c.y}) == pet, c.hit) << c.x << "," << c.y;
}

}  // namespace
}  // namespace pawlane
