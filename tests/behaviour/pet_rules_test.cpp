// The pet's rules pinned to their numbers: when each timed state ends and what
// follows, how fast each state moves and animates, where the emote, jump and
// sleep marks are drawn. A changed constant or comparison fails a row here.
#include <cmath>
#include <numbers>
#include <optional>

#include "behaviour/modes.h"
#include "world_fixture.h"

namespace pawlane {
namespace {

constexpr double kDt = World::kFrame;
constexpr double kShibaSpeed = 95;  // Normal speed, Playful, speed factor and jitter 1

class PetRulesTest : public WorldTest {
protected:
    static constexpr double kMinX = 8;
    static constexpr double kMaxX = 1200;

    // One frame of one pet at exactly `now` (the clock agrees, for emotes).
    void tickAt(Pet& pet, double now, double cursorX = -1000, std::optional<double> mouseX = std::nullopt) {
        clock.set(now);
        pet.tick(kDt, now, kMinX, kMaxX, false, mouseX, cursorX);
    }
};

TEST_F(PetRulesTest, TimedStatesEndExactlyAtTheirTimeIntoTheirFollowUp) {
    struct Case {
        const char* what;
        Pet::State (*state)(double until);
        bool sniffHeart;
        K after;
        double restSeconds;  // length of the rest that follows; 0 when none
        bool heart;
    };
    const Case cases[] = {
        {"leader", [](double u) { return Pet::State::socialLead(u); }, false, K::Resting, 2.0, true},
        {"chasing follower", [](double u) { return Pet::State::socialFollow(u, 1.35, true); }, false, K::Resting,
         1.5, true},
        {"scaring fox", [](double u) { return Pet::State::socialFollow(u, 1.15, false); }, false, K::Resting, 1.5,
         false},
        {"fleeing", [](double u) { return Pet::State::fleeing(u); }, false, K::Resting, 1.5, false},
        {"sniff with heart", [](double u) { return Pet::State::sniffing(u, 1); }, true, K::Running, 0, true},
        {"sniff without", [](double u) { return Pet::State::sniffing(u, 1); }, false, K::Running, 0, false},
        {"rest", [](double u) { return Pet::State::resting(u); }, false, K::Running, 0, false},
        {"nap", [](double u) { return Pet::State::napping(u); }, false, K::Running, 0, false},
        {"greeting", [](double u) { return Pet::State::greeting(u); }, false, K::Running, 0, false},
        {"fetch wait", [](double u) { return Pet::State::fetchWait(u); }, false, K::FetchChase, 0, false},
    };
    for (const Case& c : cases) {
        world.pets.clear();
        auto pet = addPet(SHIBA, 300);
        auto partner = addPet(CAT, 900);
        const double start = clock.now();
        const double until = start + 3;
        pet->state = c.state(until);
        pet->socialPartner = partner;
        pet->sniffHeart = c.sniffHeart;
        pet->frameIdx = 1;
        pet->emoteUntil = 0;

        tickAt(*pet, until - 0.001, /*cursorX=*/1200);
        ASSERT_EQ(pet->state.kind, c.state(until).kind) << c.what << " ended early";
        pet->frameIdx = 1;
        pet->frameClock = 0.05;
        tickAt(*pet, until, 1200);
        EXPECT_EQ(pet->state.kind, c.after) << c.what;
        if (c.restSeconds > 0) {
            EXPECT_DOUBLE_EQ(pet->state.until, until + c.restSeconds) << c.what;
            // A leader never had a partner of its own to drop.
            if (c.state(until).kind != K::SocialLead) {
                EXPECT_TRUE(pet->socialPartner.expired()) << c.what;
            }
        }
        if (c.after != K::FetchChase) {
            EXPECT_EQ(pet->frameIdx, 0) << c.what;
            EXPECT_EQ(pet->frameClock, 0) << c.what;
        }
        EXPECT_EQ(pet->emoteUntil, c.heart ? until + 0.9 : 0) << c.what;
        if (c.heart) {
            EXPECT_EQ(pet->emote.string(), "♥") << c.what;
        }
        clock.set(start);
    }
}

TEST_F(PetRulesTest, EachStateMovesAtItsShareOfTheRunningSpeedAndAnimatesAtItsRate) {
    struct Case {
        const char* what;
        Pet::State state;
        double speedShare;      // points per tick over dt·S
        double animationShare;  // run-cycle time per tick over dt
        std::optional<double> mouseX;
    };
    const double now = clock.now();
    const Case cases[] = {
        {"running", Pet::State::running(), 1, 1, std::nullopt},
        {"gathering at the pointer", Pet::State::running(), 1, 1, 1100.0},
        {"leading", Pet::State::socialLead(now + 9), 1.25, 1.25, std::nullopt},
        {"fleeing", Pet::State::fleeing(now + 9), 1.6, 1.6, std::nullopt},
        {"following", Pet::State::socialFollow(now + 9, 1.35, true), 1.35, 1.35, std::nullopt},
        {"carrying back", Pet::State::fetchReturn(1000), 1.4, 1.3, std::nullopt},
        {"chasing the ball", Pet::State::fetchChase(), 1.5, 1.4, std::nullopt},
        {"greeting", Pet::State::greeting(now + 9), 1.5, 1.4, std::nullopt},
        {"carrying back leftward", Pet::State::fetchReturn(100), -1.4, 1.3, std::nullopt},
        {"greeting leftward", Pet::State::greeting(now + 9), -1.5, 1.4, std::nullopt},
        {"gathering leftward", Pet::State::running(), -1, 1, 100.0},
    };
    for (const Case& c : cases) {
        world.pets.clear();
        world.clearBall();
        auto pet = addPet(SHIBA, 300, 1);
        auto partner = addPet(PENGUIN, c.state.is(K::Fleeing) ? 100 : 900, 1);  // behind a fleer, ahead otherwise
        pet->state = c.state;
        pet->socialPartner = partner;
        pet->fetchDeadline = now + 14;
        world.ball = std::make_unique<Ball>(1000, 0, 0, 0, 3);
        world.fetchOrigin = 1000;
        const bool leftward = c.speedShare < 0;  // facing right, it turns on its own
        tickAt(*pet, now + kDt, /*cursorX=*/leftward ? 100 : 1100, c.mouseX);
        EXPECT_NEAR(pet->x - 300, kDt * kShibaSpeed * c.speedShare, 1e-9) << c.what;
        EXPECT_EQ(pet->dir, leftward ? -1 : 1) << c.what;
        EXPECT_NEAR(pet->frameClock, kDt * c.animationShare, 1e-12) << c.what;
        clock.set(now);
    }
}

TEST_F(PetRulesTest, FollowerRunsToTheSpotTwelvePixelsBehindItsLeader) {
    // The spot is behind the way the leader faces, so it swaps sides when the
    // leader turns; a follower beside the leader drops back rather than overtaking.
    constexpr double kLeaderX = 600;
    const double step = kDt * kShibaSpeed * 1.35;
    struct Case {
        const char* what;
        double leaderDir;
        double start;  // follower's x, in points from the spot behind
        double moved;  // expected move this tick; 0 means it lands on the spot
        double facing;
    };
    const double s = settings.scale();
    const Case cases[] = {
        {"leader right, follower far behind", 1, -200, step, 1},
        {"leader right, follower beside it", 1, 12 * s, -step, -1},
        {"leader right, follower just short", 1, -2, 0, 1},
        {"leader right, follower just past", 1, 2, 0, -1},
        {"leader left, follower far behind", -1, 200, -step, -1},
        {"leader left, follower beside it", -1, -12 * s, step, 1},
        {"leader left, follower just short", -1, 2, 0, -1},
        {"leader left, follower just past", -1, -2, 0, 1},
    };
    const double now = clock.now();
    for (const Case& c : cases) {
        world.pets.clear();
        auto leader = addPet(PENGUIN, kLeaderX, c.leaderDir);
        leader->state = Pet::State::socialLead(now + 9);
        auto follower = addPet(SHIBA, 0, -c.facing);  // facing the wrong way until it moves
        ASSERT_EQ(follower->scale, s);
        const double spot = kLeaderX - 12 * s * c.leaderDir;
        follower->x = spot + c.start;
        follower->state = Pet::State::socialFollow(now + 9, 1.35, true);
        follower->socialPartner = leader;
        tickAt(*follower, now + kDt);
        if (c.moved == 0) {
            EXPECT_DOUBLE_EQ(follower->x, spot) << c.what;
        } else {
            EXPECT_NEAR(follower->x, spot + c.start + c.moved, 1e-9) << c.what;
        }
        EXPECT_EQ(follower->dir, c.facing) << c.what;
        clock.set(now);
    }
}

TEST_F(PetRulesTest, IdleCyclesStepAtTheirOwnIntervals) {
    struct Case {
        const char* what;
        Pet::State state;
        double interval;
        std::optional<double> mouseX;
        double cursorX;
    };
    const double now = clock.now();
    const Case cases[] = {
        {"resting", Pet::State::resting(now + 9), 0.35, std::nullopt, -1000},
        {"napping", Pet::State::napping(now + 9), 0.8, std::nullopt, -1000},
        {"sniffing", Pet::State::sniffing(now + 9, 1), 0.3, std::nullopt, -1000},
        {"petted", Pet::State::petted(), 0.5, std::nullopt, -1000},
        {"standing at the pointer", Pet::State::running(), 0.4, 300.0, -1000},
        {"greeting beside the pointer", Pet::State::greeting(now + 9), 0.3, std::nullopt, 300},
    };
    for (const Case& c : cases) {
        for (const double shortBy : {1e-9, -1e-9}) {
            world.pets.clear();
            auto pet = addPet(SHIBA, 0, 1);
            pet->x = 300 - pet->spriteWidth() / 2;  // beside the pointer at 300
            pet->state = c.state;
            pet->frameIdx = 0;
            pet->frameClock = c.interval - kDt - shortBy;
            tickAt(*pet, now + kDt, c.cursorX, c.mouseX);
            const bool stepped = shortBy < 0;
            EXPECT_EQ(pet->frameIdx, stepped ? 1 : 0) << c.what << (stepped ? " at" : " before") << " its interval";
            if (stepped) {
                EXPECT_EQ(pet->frameClock, 0) << c.what;
            }
            clock.set(now);
        }
    }
}

TEST_F(PetRulesTest, DrawsTheJumpEmoteAndSleepMarksWhereTheirCurvesSay) {
    auto pet = addPet(SHIBA, 300, -1);
    const double s = pet->scale, sw = pet->spriteWidth(), sh = pet->spriteHeight();
    const double now = clock.now();
    pet->state = Pet::State::napping(now + 60);
    pet->jumpUntil = now + 0.45 / 2;  // halfway through the arc: the top
    pet->emoteUntil = now + 0.3;
    pet->emoteDuration = 1.2;  // three quarters gone
    tickAt(*pet, now);

    EXPECT_DOUBLE_EQ(pet->layer.position().x, 300 + sw / 2);
    EXPECT_NEAR(pet->layer.position().y, 5 * s, 1e-9);
    EXPECT_TRUE(pet->layer.mirrored()) << "facing left";
    EXPECT_FALSE(pet->emote.hidden());
    EXPECT_NEAR(pet->emote.position().x, 300 + sw / 2, 1e-9);
    EXPECT_NEAR(pet->emote.position().y, 5 * s + sh + 9 * s * 0.75, 1e-9);
    EXPECT_NEAR(pet->emote.opacity(), 0.25, 1e-9);
    EXPECT_FALSE(pet->zzz.hidden());
    EXPECT_NEAR(pet->zzz.position().x, 300 + 0.65 * sw, 1e-9);
    EXPECT_NEAR(pet->zzz.position().y, sh + 4 * s + 2 * std::sin(1.6 * now), 1e-9);
    EXPECT_NEAR(pet->zzz.opacity(), 0.55 + 0.4 * std::sin(2.2 * now), 1e-9);
    // The same waves where the app's clock reads: from near 1e9 on, months of uptime.
    for (const double later : {1e9, 1e9 + 0.1, 1e9 + 3600.25, 1e9 + 1e7 / 3, 1.5e9 + 0.7, 2.9e9}) {
        pet->state = Pet::State::napping(later + 60);
        tickAt(*pet, later);
        EXPECT_NEAR(pet->zzz.position().y, sh + 4 * s + 2 * std::sin(1.6 * later), 1e-12) << later;
        EXPECT_NEAR(pet->zzz.opacity(), 0.55 + 0.4 * std::sin(2.2 * later), 1e-12) << later;
    }
    pet->state = Pet::State::napping(now + 60);

    // A jump set 0.4 s ahead starts a little into the 0.45 s arc.
    pet->state = Pet::State::resting(now + 60);
    pet->jumpUntil = now + 0.4;
    pet->emoteUntil = now;
    tickAt(*pet, now);
    EXPECT_NEAR(pet->layer.position().y, std::sin(std::numbers::pi * (1 - 0.4 / 0.45)) * 5 * s, 1e-9);
    EXPECT_TRUE(pet->emote.hidden()) << "gone once its time is reached";
    EXPECT_TRUE(pet->zzz.hidden());

    pet->jumpUntil = now;
    tickAt(*pet, now);
    EXPECT_EQ(pet->layer.position().y, 0) << "the jump is over at its end time";
}

TEST_F(PetRulesTest, RunCycleBobsByItsTableInThirdsOfTheScale) {
    auto pet = addPet(CORGI, 300, 1);  // bob 2, 1, 0, 1
    const double s = pet->scale;
    double now = clock.now();
    for (int i = 1; i <= 4; ++i) {
        const int before = pet->frameIdx;
        pet->frameClock = CORGI.frameTime;  // the next tick steps the cycle
        tickAt(*pet, now += kDt);
        EXPECT_EQ(pet->frameIdx, (before + 1) % static_cast<int>(pet->runImages.size()));
        EXPECT_EQ(pet->frameClock, 0);
        const double bob = CORGI.runBob[static_cast<std::size_t>(pet->frameIdx) % CORGI.runBob.size()];
        EXPECT_NEAR(pet->layer.position().y, bob * s / 3, 1e-9) << "frame " << pet->frameIdx;
    }
}

TEST_F(PetRulesTest, RandomDrawsUseTheirRangesAndTheModeAndRestFactors) {
    struct Case {
        const char* what;
        int mode;
        int restIdx;
        double restFactor;  // restMultiplier × restIntervalMul
    };
    const Case cases[] = {
        {"Playful, normal breaks", 0, 1, 1.0},
        {"Calm, frequent breaks", 1, 0, 0.45 * 0.6},
        {"Sleepy, rare breaks", 2, 2, 2.5 * 0.25},
    };
    for (const Case& c : cases) {
        setMode(c.mode);
        store.setInteger(keys::restIdx, c.restIdx);
        random.clearRanges();
        random.setFallback(0.5);
        const double now = clock.now();
        const bool facesRight = c.mode != 1;
        random.pushCoin(facesRight);
        Pet pet(SHIBA, 3, 300, &world, world.petEnv());
        EXPECT_EQ(pet.dir, facesRight ? 1 : -1) << c.what;
        using Range = std::pair<double, double>;
        const std::vector<Range> created{{90, 240}, {0.85, 1.2}, {-90, 90}, {6, 15}};
        EXPECT_EQ(random.ranges(), created) << c.what;
        EXPECT_DOUBLE_EQ(pet.nextExcursionAt, now + 165) << c.what;
        EXPECT_DOUBLE_EQ(pet.speedJitter, 1.025) << c.what;
        EXPECT_DOUBLE_EQ(pet.followOffset, 0) << c.what;
        EXPECT_DOUBLE_EQ(pet.nextRestAt, now + 10.5 * c.restFactor) << c.what;

        for (const bool nap : {true, false}) {
            const ModeParams& m = MODES[static_cast<std::size_t>(c.mode)].params;
            pet.state = Pet::State::running();
            pet.nextRestAt = now;
            random.clearRanges();
            random.pushUniform(nap ? m.napBias - 0.01 : m.napBias);
            tickAt(pet, now);
            const std::vector<Range> drawn{{0, 1}, nap ? Range{8, 16} : Range{2.5, 5.5}};
            EXPECT_EQ(random.ranges(), drawn) << c.what;
            EXPECT_DOUBLE_EQ(pet.state.until, now + (nap ? 12 * m.napDurMul : 4 * m.restDurMul)) << c.what;
            EXPECT_EQ(pet.state.kind, nap ? K::Napping : K::Resting) << c.what;
        }
    }
}

TEST_F(PetRulesTest, GatheringAndGreetingStopAtTheirDistancesFromTheSpot) {
    struct Case {
        const char* what;
        Pet::State state;
        double fromSpot;
        bool stands;
    };
    const double now = clock.now();
    const Case cases[] = {
        {"gathering, 13.9 away", Pet::State::running(), 13.9, true},
        {"gathering, 14 away", Pet::State::running(), 14, false},
        {"greeting, 24 away", Pet::State::greeting(now + 9), 24, true},
        {"greeting, 24.1 away", Pet::State::greeting(now + 9), 24.1, false},
    };
    for (const Case& c : cases) {
        world.pets.clear();
        auto pet = addPet(SHIBA, 0, 1);
        const double pointer = 600;
        const double spot = pointer - pet->spriteWidth() / 2;
        pet->x = spot - c.fromSpot;
        pet->state = c.state;
        const bool gathering = c.state.is(K::Running);
        tickAt(*pet, now + kDt, pointer, gathering ? std::optional<double>(pointer) : std::nullopt);
        EXPECT_EQ(pet->x == spot - c.fromSpot, c.stands) << c.what;
        if (!gathering && c.stands) {
            EXPECT_DOUBLE_EQ(pet->jumpUntil, now + kDt + 0.45) << c.what;
            EXPECT_DOUBLE_EQ(pet->emoteUntil, now + kDt + 1.2) << c.what;
        }
        clock.set(now);
    }
}

TEST_F(PetRulesTest, ApproachSnapsOntoItsTargetWithinAStepAndThreePoints) {
    // Carrying the ball back at 1.4 S: a step is 95 × 1.4 / 30 points. After
    // the step the pet may be up to a step and three points short and still arrive.
    const double step = kDt * kShibaSpeed * 1.4;
    struct Case {
        double short_;  // distance left before the tick
        bool arrives;
    };
    for (const Case c : {Case{2 * step + 2.9, true}, Case{2 * step + 3.1, false}}) {
        world.pets.clear();
        world.clearBall();
        auto dog = addPet(SHIBA, 0, 1);
        const double toX = 800;
        const double spot = toX - dog->spriteWidth() / 2;
        dog->x = spot - c.short_;
        dog->state = Pet::State::fetchReturn(toX);
        dog->fetchDeadline = clock.now() + 14;
        dog->frameIdx = 1;
        tickAt(*dog, clock.now() + kDt);
        EXPECT_EQ(dog->state.is(K::Resting), c.arrives) << c.short_;
        if (c.arrives) {
            EXPECT_DOUBLE_EQ(dog->x, spot);
            EXPECT_DOUBLE_EQ(dog->state.until, clock.now() + 1.8);
            EXPECT_EQ(dog->frameIdx, 0);
            EXPECT_EQ(dog->frameClock, 0);
            EXPECT_DOUBLE_EQ(dog->emoteUntil, clock.now() + 0.9);
        } else {
            EXPECT_NEAR(dog->x, spot - c.short_ + step, 1e-9);
        }
    }
}

TEST_F(PetRulesTest, PatrolTurnsOnReachingEitherEndOfItsRange) {
    struct Case {
        double x;
        double dirBefore;
        double dirAfter;
    };
    for (const Case c : {Case{kMinX, -1, 1}, Case{kMaxX, 1, -1}, Case{kMinX + 1, -1, -1}}) {
        world.pets.clear();
        auto pet = addPet(SHIBA, c.x, c.dirBefore);
        pet->speedJitter = 0;  // standing exactly on the end
        tickAt(*pet, clock.now() + kDt);
        EXPECT_EQ(pet->dir, c.dirAfter) << "at " << c.x;
        EXPECT_EQ(pet->x, c.x);
    }
}

TEST_F(PetRulesTest, TextLayersAreSizedByTheScaleWithAFloorOnTheFont) {
    struct Case {
        int sizeIdx;
        double scale;
        double zzzFont, emoteFont, tagFont;
    };
    for (const Case c : {Case{0, 2, 13, 14, 11}, Case{2, 4, 20, 20, 16}}) {
        store.setInteger(keys::sizeIdx, c.sizeIdx);
        world.pets.clear();
        auto pet = addPet(SHIBA, 300);
        ASSERT_EQ(pet->scale, c.scale);
        EXPECT_EQ(pet->zzz.fontSize(), c.zzzFont) << "scale " << c.scale;
        EXPECT_EQ(pet->emote.fontSize(), c.emoteFont) << "scale " << c.scale;
        EXPECT_EQ(pet->nameTag.fontSize(), c.tagFont) << "scale " << c.scale;
        for (const TextLayer* t : {&pet->zzz, &pet->emote, &pet->nameTag}) {
            EXPECT_EQ(t->bounds(), (SizeF{30 * c.scale, 8 * c.scale})) << "scale " << c.scale;
            EXPECT_TRUE(t->hidden());
        }
        EXPECT_EQ(pet->zzz.string(), "z Z");
        const ColorF z = pet->zzz.color(), tag = pet->nameTag.color();
        EXPECT_TRUE(z.r == 0.35 && z.g == 0.35 && z.b == 0.35 && z.a == 0.9);
        EXPECT_TRUE(tag.r == 0.25 && tag.g == 0.25 && tag.b == 0.25 && tag.a == 0.95);
    }
}

}  // namespace
}  // namespace pawlane
