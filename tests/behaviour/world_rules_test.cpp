// The world's rules at their edges: the home zones' limits and slack, the
// ball's floor and walls, the reach of a chasing pet's mouth.
#include "world_fixture.h"

namespace pawlane {
namespace {

class WorldRulesTest : public WorldTest {};

TEST_F(WorldRulesTest, HomeZoneEndsAndTheirPointOfSlack) {
    setMode(1);  // Calm keeps to the edges
    const RectF frame = desktop.screen;
    const double zone = 0.24 * 1440;
    struct Case {
        int homeSide;
        double x;
        bool home;
        double dirIfTravelling;
    };
    auto probe = addPet(SHIBA, 0);
    const double fullMax = 1440 - 8 - probe->spriteWidth();
    const double rightLo = 1440 - zone;
    const Case cases[] = {
        {1, rightLo - 1, true, 0}, {1, rightLo - 1.01, false, 1}, {1, fullMax + 1, true, 0},
        {1, fullMax + 1.01, false, -1}, {0, 7, true, 0}, {0, 6.99, false, 1},
        {0, zone + 1, true, 0}, {0, zone + 1.01, false, -1},
    };
    for (const Case& c : cases) {
        world.pets.clear();
        auto pet = addPet(SHIBA, c.x, c.dirIfTravelling == 0 ? 1 : -c.dirIfTravelling);
        pet->homeSide = c.homeSide;
        const XRange r = world.bounds(*pet, frame, clock.now());
        const XRange zoneRange = c.homeSide == 1 ? XRange{rightLo, fullMax} : XRange{8, zone};
        const XRange expected = c.home ? zoneRange : XRange{8, fullMax};
        EXPECT_DOUBLE_EQ(r.minX, expected.minX) << "side " << c.homeSide << " x " << c.x;
        EXPECT_DOUBLE_EQ(r.maxX, expected.maxX) << "side " << c.homeSide << " x " << c.x;
        if (!c.home) {
            EXPECT_EQ(pet->dir, c.dirIfTravelling) << "side " << c.homeSide << " x " << c.x;
        }
    }
}

TEST_F(WorldRulesTest, ExcursionFallsDueAtItsTimeAndDrawsTheNextFromTwoToFiveMinutes) {
    setMode(1);
    auto pet = addPet(SHIBA, 100);
    const double now = clock.now();
    pet->nextExcursionAt = now + 1e-6;
    world.bounds(*pet, desktop.screen, now);
    EXPECT_EQ(pet->homeSide, 0) << "not yet due";
    pet->nextExcursionAt = now;
    random.clearRanges();
    world.bounds(*pet, desktop.screen, now);
    EXPECT_EQ(pet->homeSide, 1);
    ASSERT_FALSE(random.ranges().empty());
    EXPECT_EQ(random.ranges().back(), (std::pair<double, double>{120, 300}));
}

TEST_F(WorldRulesTest, BallStaysFourPointsInsideTheScreenEdges) {
    struct Case {
        double x;
        double vx;
        double wall;
    };
    for (const Case c : {Case{1430, 600, 1436}, Case{10, -600, 4}}) {
        world.clearBall();
        world.ball = std::make_unique<Ball>(c.x, 20, c.vx, 0, 3);
        tick();
        EXPECT_DOUBLE_EQ(world.ball->x, c.wall);
        EXPECT_DOUBLE_EQ(world.ball->vx, -0.7 * c.vx);
    }
}

TEST_F(WorldRulesTest, ChasingPetReachesTheBallWithinSixSpritePixelsOfItsMouthBelowItsTop) {
    struct Case {
        double mouthToBall;  // ball centre minus mouth, facing right
        double ballY;        // in sprite heights
        bool reaches;
    };
    const Case cases[] = {
        {17.9, 0, true}, {18.1, 0, false}, {-17.9, 0, true}, {5, 0.99, true}, {5, 1.0, false},
    };
    for (const Case& c : cases) {
        world.pets.clear();
        world.clearBall();
        auto dog = addPet(SHIBA, 300, 1);
        dog->speedJitter = 1e-9;  // stands still while it looks
        dog->state = Pet::State::fetchChase();
        dog->fetchDeadline = clock.now() + 14;
        const double mouth = 300 + dog->spriteWidth() * 0.9;
        world.ball = std::make_unique<Ball>(mouth + c.mouthToBall, c.ballY * dog->spriteHeight(), 0, 0, 3);
        world.ball->carried = true;  // keep it where it is for the look
        world.ballOwner = dog;
        world.fetchOrigin = 100;
        dog->tick(World::kFrame, clock.now(), 8, 1200, false, std::nullopt, 0);
        EXPECT_EQ(dog->state.is(K::FetchReturn), c.reaches)
            << c.mouthToBall << " from the mouth at " << c.ballY << " heights";
    }
}

TEST(BallRules, OnlyAtHeightZeroIsTheBallOnTheFloor) {
    struct Case {
        double y, vy;  // vy before this tick's gravity
        bool landed;
    };
    // 30 points/s upward is used up by one tick of gravity: the height stays.
    for (const Case c : {Case{0.5, 30, false}, Case{0.01, 30, false}, Case{0, 30, true}}) {
        Ball ball(100, c.y, 50, c.vy, 3);
        ball.tick(1.0 / 30, 0, 1000);
        EXPECT_EQ(ball.vx == 50 * 0.9, c.landed) << "from " << c.y;
        EXPECT_DOUBLE_EQ(ball.y, c.landed ? 0 : c.y);
    }
}

TEST(BallRules, AWallTurnsTheBallOnlyWhenItGoesPastTheLimit) {
    struct Case {
        const char* what;
        double x, vx, minX, maxX;
        double xAfter, vxAfter;
    };
    // Half-second steps from high up keep the arithmetic exact.
    const Case cases[] = {
        {"reaches the left limit", 10, -12, 4, 100, 4, -12},
        {"passes the left limit", 10, -14, 4, 100, 4, 14 * 0.7},
        {"reaches the right limit", 90, 20, 4, 100, 100, 20},
        {"passes the right limit", 90, 22, 4, 100, 100, -22 * 0.7},
        {"limits that meet", 40, -4, 50, 50, 50, 4 * 0.7},
        {"crossed limits: the right one wins", 40, -4, 50, 30, 30, -4 * 0.7 * 0.7},
    };
    for (const Case& c : cases) {
        Ball ball(c.x, 1000, c.vx, 0, 3);
        ball.tick(0.5, c.minX, c.maxX);
        EXPECT_DOUBLE_EQ(ball.x, c.xAfter) << c.what;
        EXPECT_DOUBLE_EQ(ball.vx, c.vxAfter) << c.what;
    }
    // Drawn from the middle of its bottom edge, like the pets.
    EXPECT_EQ(Ball(0, 0, 0, 0, 3).layer.anchor(), (PointF{0.5, 0}));
}

}  // namespace
}  // namespace pawlane
