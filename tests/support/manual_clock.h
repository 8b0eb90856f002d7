#pragma once
// Clocks that move only when the test moves them. Time passing moves all
// three readings together; a clock change moves only the wall reading, and a
// sleep moves the boot and wall readings but not the monotonic one.
#include "platform/clock.h"

namespace pawlane {

class ManualClock final : public Clock {
public:
    explicit ManualClock(double start = 1000.0) : now_(start), boot_(start), wall_(start) {}
    double now() const override { return now_; }
    double bootNow() const override { return boot_; }
    double wallNow() const override { return wall_; }
    // Moves every reading to or by the same amount.
    void set(double t) { advance(t - now_); }
    void advance(double seconds) {
        now_ += seconds;
        boot_ += seconds;
        wall_ += seconds;
    }
    // The user, NTP or a restored snapshot sets the wall clock.
    void stepWall(double seconds) { wall_ += seconds; }
    // The machine sleeps for `seconds`.
    void sleep(double seconds) {
        boot_ += seconds;
        wall_ += seconds;
    }

private:
    double now_;
    double boot_;
    double wall_;
};

}  // namespace pawlane
