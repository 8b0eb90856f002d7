// Coming back: the away and cooldown thresholds at their exact edges, with the
// defaults and with values from the preferences, and the greeting stagger.
#include "world_fixture.h"

namespace pawlane {
namespace {

class ReturnRulesTest : public WorldTest {
protected:
    void SetUp() override {
        for (double x : {200.0, 500.0, 800.0}) addPet(SHIBA, x)->state = Pet::State::resting(clock.now() + 1e5);
    }
};

TEST_F(ReturnRulesTest, GreetsFromTheThresholdOnAndOnlyAfterTheCooldown) {
    struct Case {
        const char* what;
        double awaySetting;      // "greetAwaySeconds"; 0 means the default of 300
        double cooldownSetting;  // "greetCooldownSeconds"; 0 means the default of 1500
        double away;
        double sinceLastGreeting;
        bool greets;
    };
    const Case cases[] = {
        {"exactly the default absence", 0, 0, 300, 1e6, true},
        {"just short of it", 0, 0, 299.99, 1e6, false},
        {"exactly the default cooldown", 0, 0, 600, 1500, true},
        {"just inside the cooldown", 0, 0, 600, 1499.99, false},
        {"a set absence, exactly", 10, 0, 10, 1e6, true},
        {"a set absence, short", 10, 0, 9.99, 1e6, false},
        {"a set cooldown, exactly", 10, 30, 10, 30, true},
        {"a set cooldown, inside", 10, 30, 10, 29.99, false},
        {"a small positive absence counts", 0.5, 0, 0.5, 1e6, true},
        {"a small positive cooldown counts", 0.5, 0.5, 0.5, 0.5, true},
        {"zero falls back to 300", 0, 0, 299, 1e6, false},
        {"negative falls back to 1500", 10, -1, 10, 1499, false},
    };
    for (const Case& c : cases) {
        store.setReal(keys::greetAwaySeconds, c.awaySetting);
        store.setReal(keys::greetCooldownSeconds, c.cooldownSetting);
        for (auto& pet : world.pets) pet->state = Pet::State::running();
        clock.set(200000);
        world.markAway();
        clock.set(200000 + c.away);
        world.lastGreetingAt = clock.now() - c.sinceLastGreeting;
        world.markReturned();
        const std::string& last = traceLines.lines.back();
        EXPECT_EQ(last == "greeting 3 pets", c.greets) << c.what << ": " << last;
        queue.advance(1);
    }
}

TEST_F(ReturnRulesTest, PetNumberJStartsGreetingExactlyJTimesEighteenHundredthsLater) {
    clock.set(200000);
    world.markAway();
    clock.set(200000 + 600);
    world.markReturned();
    const double accepted = clock.now();
    for (std::size_t j = 0; j < world.pets.size(); ++j) {
        const double due = accepted + static_cast<double>(j) * 0.18;
        clock.set(due - 1e-6);
        queue.runDue();
        EXPECT_FALSE(world.pets[j]->state.is(K::Greeting)) << "pet " << j << " early";
        clock.set(due);
        queue.runDue();
        EXPECT_TRUE(world.pets[j]->state.is(K::Greeting)) << "pet " << j;
        EXPECT_DOUBLE_EQ(world.pets[j]->state.until, due + 4.5) << "pet " << j;
    }
}

TEST_F(ReturnRulesTest, OneFreePetIsEnoughAndABusyPetDoesNotGreet) {
    for (auto& pet : world.pets) pet->state = Pet::State::sniffing(clock.now() + 1e5, 1);
    world.pets[2]->state = Pet::State::napping(clock.now() + 1e5);
    world.markAway();
    clock.advance(600);
    world.markReturned();
    EXPECT_EQ(traceLines.lines.back(), "greeting 3 pets");
    queue.advance(1);
    EXPECT_TRUE(world.pets[0]->state.is(K::Sniffing));
    EXPECT_TRUE(world.pets[2]->state.is(K::Greeting));
}

TEST_F(ReturnRulesTest, APetWhoseTurnComesAfterAPauseAHideOrARebuildDoesNotGreet) {
    struct Case {
        const char* what;
        void (*change)(World& world, PreferencesStore& store);
    };
    const Case cases[] = {
        {"paused", [](World& w, PreferencesStore&) { w.paused = true; }},
        {"hidden", [](World&, PreferencesStore& s) { s.setBoolean(keys::petsHidden, true); }},
        {"no longer in the pack", [](World& w, PreferencesStore&) { w.pets.pop_back(); }},
    };
    for (const Case& c : cases) {
        world.paused = false;
        store.setBoolean(keys::petsHidden, false);
        for (auto& pet : world.pets) pet->state = Pet::State::running();
        world.lastGreetingAt = 0;
        world.markAway();
        clock.advance(600);
        world.markReturned();
        queue.runDue();
        ASSERT_TRUE(world.pets[0]->state.is(K::Greeting)) << c.what;
        const std::shared_ptr<Pet> last = world.pets.back();
        c.change(world, store);
        queue.advance(1);
        EXPECT_FALSE(last->state.is(K::Greeting)) << c.what;
        if (world.pets.size() < 3) world.pets.push_back(last);
    }
}

TEST_F(ReturnRulesTest, GreetingStepsDueAfterTheWorldIsGoneDoNothing) {
    auto gone = std::make_unique<World>(WorldDeps{settings, clock, random, queue, desktop, desktop, log, traceLines,
                                                  social});
    auto pet = std::make_shared<Pet>(SHIBA, settings.scale(), 300, gone.get(), gone->petEnv());
    gone->pets.push_back(pet);
    gone->markAway();
    clock.advance(600);
    gone->markReturned();
    ASSERT_EQ(traceLines.lines.back(), "greeting 1 pets");
    gone.reset();
    queue.advance(1);
    EXPECT_TRUE(pet->state.is(K::Running));
    EXPECT_EQ(pet->world, nullptr);
}

}  // namespace
}  // namespace pawlane
