#pragma once
// Repeating timers on the main thread that keep firing while a menu is open
// or a window is dragged. They live as long as the process; one may be
// stopped for a while, so that it wakes nobody while it has nothing to do.
#include <cstddef>
#include <functional>

namespace pawlane {

class RepeatingTimers {
public:
    virtual ~RepeatingTimers() = default;
    // tolerance: how late a firing may be, which lets the system batch wake-ups.
    // Started at once; the answer names it to setRunning.
    virtual std::size_t every(double seconds, double tolerance, std::function<void()> fn) = 0;
    // Stopped, it fires no more; started again, its next firing is a period away.
    virtual void setRunning(std::size_t timer, bool running) = 0;
};

}  // namespace pawlane
