// One world tick with a full pack in ordinary play: 10 own pets and 10
// friends' pets roaming, resting, meeting. Reports the time per tick and the
// heap allocations per tick, split by whether the tick started an encounter
// (only those may allocate: the encounter's log line).
#include <benchmark/benchmark.h>

#include <random>

#include "behaviour/world.h"
#include "support/counting_new.h"
#include "support/fake_desktop.h"
#include "support/largest_pack.h"
#include "support/manual_clock.h"
#include "support/manual_main_queue.h"
#include "support/memory_preferences_store.h"
#include "support/quiet_doubles.h"
#include "settings/settings.h"

namespace pawlane {
namespace {

class SeededRandom final : public Random {
public:
    double uniform(double a, double b) override { return a + (b - a) * unit_(engine_); }
    bool coin() override { return unit_(engine_) < 0.5; }

private:
    std::mt19937_64 engine_{2026};
    std::uniform_real_distribution<double> unit_{0.0, 1.0};
};

struct Scene {
    MemoryPreferencesStore store;
    Settings settings{store};
    ManualClock clock{800000000.0};
    SeededRandom random;
    ManualMainQueue queue{clock};
    FakeDesktop desktop;
    CountingLog log;
    NullTrace trace;
    SignedIn social;
    World world{{settings, clock, random, queue, desktop, desktop, log, trace, social}};

    Scene() {
        fillLargestPack(store, settings);
        desktop.pointInStrip(700, 200);  // above the strip: nothing hovered
        world.rebuildPets();
    }

    void tick() {
        clock.advance(World::kFrame);
        world.tick();
    }
};

void BM_WorldTick(benchmark::State& state) {
    Scene scene;
    for (int i = 0; i < 900; ++i) scene.tick();  // settle: breaks drawn, cooldowns recorded

    long long quietTicks = 0, quietAllocs = 0, quietTicksThatAllocated = 0;
    long long encounterTicks = 0, encounterAllocs = 0;
    for (auto _ : state) {
        const long long linesBefore = scene.log.lines;
        const long long allocsBefore = heap::allocationsSoFar();
        scene.tick();
        const long long allocs = heap::allocationsSoFar() - allocsBefore;
        if (scene.log.lines != linesBefore) {
            ++encounterTicks;
            encounterAllocs += allocs;
        } else {
            ++quietTicks;
            quietAllocs += allocs;
            if (allocs) ++quietTicksThatAllocated;
        }
    }
    if (scene.world.pets.size() != 20) state.SkipWithError("the pack is not 20 pets");
    const double ticks = static_cast<double>(quietTicks + encounterTicks);
    state.counters["pets"] = static_cast<double>(scene.world.pets.size());
    state.counters["allocs_per_tick"] = static_cast<double>(quietAllocs + encounterAllocs) / ticks;
    state.counters["allocs_per_quiet_tick"] = quietTicks ? static_cast<double>(quietAllocs) / quietTicks : 0;
    state.counters["quiet_ticks_that_allocated"] = static_cast<double>(quietTicksThatAllocated);
    state.counters["encounter_ticks"] = static_cast<double>(encounterTicks);
    state.counters["allocs_per_encounter_tick"] =
        encounterTicks ? static_cast<double>(encounterAllocs) / encounterTicks : 0;
}
BENCHMARK(BM_WorldTick)->Unit(benchmark::kNanosecond);

}  // namespace
}  // namespace pawlane

BENCHMARK_MAIN();
