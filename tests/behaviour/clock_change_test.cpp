// The wall clock set back and forth (NTP, a manual change, a restored
// snapshot) while timers are pending: behaviour keeps its own time, and
// absences count sleep but never a clock change.
#include <functional>

#include "world_fixture.h"

namespace pawlane {
namespace {

class ClockChangeTest : public WorldTest {
protected:
    // One frame, with the wall clock stepped every few frames: back an hour,
    // ahead a day, back a day, ahead most of an hour.
    void tickWhileTheWallClockJumps() {
        static constexpr double kSteps[] = {-3600, 86400, -86400, 3300};
        if (++frames_ % 7 == 0) clock.stepWall(kSteps[(frames_ / 7) % 4]);
        tick();
    }
    // Seconds until `ended` holds, ticking as above; negative when it never does.
    double secondsUntil(const std::function<bool()>& ended) {
        for (int frame = 1; frame <= 30 * 30; ++frame) {
            tickWhileTheWallClockJumps();
            if (ended()) return frame * World::kFrame;
        }
        return -1;
    }
    void clearWorld() {
        world.pets.clear();
        world.ball.reset();
        world.ballDespawnAt.reset();
        world.ballOwner.reset();
        random.clearScript();
    }

private:
    int frames_ = 0;
};

TEST_F(ClockChangeTest, EveryPendingTimerEndsOnTimeWhileTheWallClockJumps) {
    std::shared_ptr<Pet> pet;
    struct Case {
        const char* timer;
        std::function<double()> arrange;  // sets the timer; the seconds it should take
        std::function<bool()> ended;
    };
    const Case cases[] = {
        {"rest",
         [&] {
             pet = addPet(SHIBA, 300);
             pet->state = Pet::State::resting(clock.now() + 2.5);
             return 2.5;
         },
         [&] { return pet->state.is(K::Running); }},
        {"nap",
         [&] {
             pet = addPet(CAT, 300);
             pet->state = Pet::State::napping(clock.now() + 6);
             return 6.0;
         },
         [&] { return pet->state.is(K::Running); }},
        {"next break",
         [&] {
             pet = addPet(SHIBA, 300);
             pet->nextRestAt = clock.now() + 5;
             return 5.0;
         },
         [&] { return pet->state.is(K::Resting) || pet->state.is(K::Napping); }},
        {"jump",
         [&] {
             pet = addPet(SHIBA, 300);
             pet->state = Pet::State::resting(clock.now() + 1e5);
             pet->jumpUntil = clock.now() + 0.45;
             return 0.45;
         },
         [&] { return pet->layer.position().y == 0; }},
        {"emote",
         [&] {
             pet = addPet(SHIBA, 300);
             pet->popEmote("!", ALARM_ORANGE, 0.9);
             return 0.9;
         },
         [&] { return pet->emote.hidden(); }},
        {"sniff",
         [&] {
             pet = addPet(SHIBA, 300);
             pet->state = Pet::State::sniffing(clock.now() + 2, 1);
             return 2.0;
         },
         [&] { return pet->state.is(K::Running); }},
        {"greeting",
         [&] {
             pet = addPet(SHIBA, 300);
             pet->startGreeting(clock.now());
             return 4.5;
         },
         [&] { return !pet->state.is(K::Greeting); }},
        {"fetch deadline",
         [&] {
             pet = addPet(SHIBA, 300);
             random.pushUniform(300);
             random.pushUniform(220);
             world.startFetch(pet, {300, 10});
             pet->speedJitter = 0.001;  // never reaches the ball
             return 14.0;
         },
         [&] { return pet->state.is(K::Running); }},
        {"ball despawn",
         [&] {
             pet = addPet(SHIBA, 300);
             random.pushUniform(300);
             random.pushUniform(220);
             world.startFetch(pet, {300, 10});
             pet->state = Pet::State::resting(clock.now() + 1e5);
             world.ballDespawnAt = clock.now() + 2.5;
             return 2.5;
         },
         [&] { return !world.ball; }},
        {"excursion",
         [&] {
             setMode(1);
             pet = addPet(SHIBA, 1300);
             pet->homeSide = 1;
             pet->nextExcursionAt = clock.now() + 3;
             return 3.0;
         },
         [&] { return pet->homeSide == 0; }},
    };
    for (const Case& c : cases) {
        clearWorld();
        const double expected = c.arrange();
        EXPECT_NEAR(secondsUntil(c.ended), expected, World::kFrame + 1e-9) << c.timer;
    }
}

TEST_F(ClockChangeTest, PairCooldownEndsOnTimeWhileTheWallClockJumps) {
    auto a = addPet(SHIBA, 300);
    auto b = addPet(PENGUIN, 330);
    random.pushUniform(0.9);  // nothing happens
    random.pushUniform(8);    // cooldown
    world.socialScan(clock.now());
    random.setFallback(0);  // from here on every scan would start a sniff
    const double cooled = clock.now();
    for (double wall : {-3600.0, 86400.0, -86400.0, -600.0}) {
        clock.advance(1.9);
        clock.stepWall(wall);
        world.socialScan(clock.now());
        ASSERT_TRUE(a->state.is(K::Running)) << "after " << clock.now() - cooled << " s";
    }
    clock.set(cooled + 8);
    world.socialScan(clock.now());
    EXPECT_TRUE(a->state.is(K::Sniffing));
}

TEST_F(ClockChangeTest, AbsencesCountSleepButNoClockChange) {
    for (double x : {200.0, 500.0}) addPet(SHIBA, x)->state = Pet::State::resting(clock.now() + 1e6);
    struct Case {
        const char* what;
        double awake, asleep, wallStep;
        const char* trace;
    };
    const Case cases[] = {
        {"locked a few seconds across an hour back", 3, 0, -3600, "return ignored: only away 3s"},
        {"locked a few seconds across a day ahead", 3, 0, 86400, "return ignored: only away 3s"},
        {"slept an hour", 3, 3600, 0, "greeting 2 pets"},
        {"slept an hour, then the clock set back", 3, 3600, -7200, "greeting 2 pets"},
    };
    for (const Case& c : cases) {
        world.lastGreetingAt = 0;
        world.markAway();
        clock.advance(c.awake);
        clock.sleep(c.asleep);
        clock.stepWall(c.wallStep);
        world.markReturned();
        EXPECT_EQ(traceLines.lines.back(), c.trace) << c.what;
        queue.advance(1);
        for (auto& pet : world.pets) pet->state = Pet::State::resting(clock.now() + 1e6);
    }

    // The cooldown counts sleep too, and a day's jump ahead does not end it.
    world.markAway();
    clock.sleep(600);
    clock.stepWall(86400);
    world.markReturned();
    EXPECT_EQ(traceLines.lines.back(), "return ignored: greeted recently");
    world.markAway();
    clock.sleep(1000);
    world.markReturned();
    EXPECT_EQ(traceLines.lines.back(), "greeting 2 pets");
}

}  // namespace
}  // namespace pawlane
