#include <chrono>
#include <cmath>
#include <random>

#include <time.h>

#include "platform/clock.h"
#include "platform/random.h"

namespace pawlane {
namespace {

// The monotonic clocks start near 0 at boot; moved this far on, a timer or
// cooldown left at 0 reads as long ago even in the first minutes after boot.
constexpr double kFarFromNever = 1e9;

class SystemClock final : public Clock {
public:
    double now() const override {
        using namespace std::chrono;
        return duration<double>(steady_clock::now().time_since_epoch()).count() + kFarFromNever;
    }
    double bootNow() const override {
        timespec t{};
        if (clock_gettime(CLOCK_BOOTTIME, &t) != 0) return now();
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9 + kFarFromNever;
    }
    double wallNow() const override {
        using namespace std::chrono;
        const double unix = duration<double>(system_clock::now().time_since_epoch()).count();
        return unix - kUnixTimeOf2001;
    }
};

class SystemRandom final : public Random {
public:
    SystemRandom() : engine_(std::random_device{}()) {}
    double uniform(double a, double b) override {
        if (!(a < b)) return a;
        // Closed range: nextafter lets b itself be drawn.
        return std::uniform_real_distribution<double>(a, std::nextafter(b, b + 1.0))(engine_);
    }
    bool coin() override { return std::bernoulli_distribution(0.5)(engine_); }

private:
    std::mt19937_64 engine_;
};

}  // namespace

Clock& systemClock() {
    static SystemClock clock;
    return clock;
}

Random& systemRandom() {
    static SystemRandom random;
    return random;
}

}  // namespace pawlane
