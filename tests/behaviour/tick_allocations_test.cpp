// A quiet world tick (nothing met, nothing logged) takes nothing from the heap:
// thirty ticks a second with the largest pack would otherwise churn it all day.
// Every allocation of this test binary goes through support/counting_new.h.
#include <gtest/gtest.h>

#include <string>

#include "behaviour/world.h"
#include "settings/settings.h"
#include "support/counting_new.h"
#include "support/fake_desktop.h"
#include "support/largest_pack.h"
#include "support/manual_clock.h"
#include "support/manual_main_queue.h"
#include "support/memory_preferences_store.h"
#include "support/quiet_doubles.h"

namespace pawlane {
namespace {

// Spread-out values from a fixed cycle; unlike the scripted double it keeps
// no record, so it allocates nothing itself.
class CyclingRandom final : public Random {
public:
    double uniform(double a, double b) override {
        step_ = (step_ * 7 + 3) % 101;
        return a + (b - a) * step_ / 100.0;
    }
    bool coin() override { return (++coins_ & 1U) != 0; }

private:
    unsigned step_ = 1;
    unsigned coins_ = 0;
};

// Ten own pets and ten friends' pets: the largest pack there is.
struct Pack {
    MemoryPreferencesStore store;
    Settings settings{store};
    ManualClock clock{800000000.0};
    CyclingRandom random;
    ManualMainQueue queue{clock};
    FakeDesktop desktop;
    CountingLog log;
    NullTrace trace;
    SignedIn social;
    World world{{settings, clock, random, queue, desktop, desktop, log, trace, social}};

    explicit Pack(int mode) {
        store.setInteger(keys::modeIdx, mode);
        fillLargestPack(store, settings);
        world.rebuildPets();
    }

    void tick() {
        clock.advance(World::kFrame);
        queue.runDue();
        world.tick();
    }
};

TEST(QuietTick, AllocatesNothingOnceThePackHasSettled) {
    struct Case {
        const char* name;
        int mode;
        // In strip coordinates: above the strip hovers nothing; on the floor
        // the pets pass under it and their name tags come and go.
        double pointerX, pointerY;
    };
    for (const Case c : {Case{"playful, pointer away", 0, 700, 200}, Case{"sleepy, pointer away", 2, 700, 200},
                         Case{"playful, pointer on the floor", 0, 700, 10}}) {
        Pack pack(c.mode);
        ASSERT_EQ(pack.world.pets.size(), 20u);
        pack.desktop.pointInStrip(c.pointerX, c.pointerY);
        for (int i = 0; i < 900; ++i) pack.tick();  // breaks drawn, first meetings over, tags laid out

        long long quietTicks = 0, quietTicksThatAllocated = 0, napTicks = 0;
        for (int i = 0; i < 3000; ++i) {
            const long long lines = pack.log.lines;
            const long long before = heap::allocationsSoFar();
            pack.tick();
            const long long allocations = heap::allocationsSoFar() - before;
            if (pack.log.lines != lines) continue;  // a meeting: its log line may allocate
            ++quietTicks;
            if (allocations) ++quietTicksThatAllocated;
            for (const auto& pet : pack.world.pets)
                if (pet->state.is(Pet::State::Kind::Napping)) ++napTicks;
        }
        EXPECT_GT(quietTicks, 2000) << c.name;
        EXPECT_GT(napTicks, 0) << c.name << ": the sleep marks were never drawn";
        EXPECT_EQ(quietTicksThatAllocated, 0) << c.name << " of " << quietTicks << " quiet ticks";
    }
}

}  // namespace
}  // namespace pawlane
