#pragma once
// The app's three readings of time, in seconds.
namespace pawlane {

constexpr double kUnixTimeOf2001 = 978307200.0;

class Clock {
public:
    virtual ~Clock() = default;
    // Behaviour time: only moves forward and ignores clock changes, stands
    // while the machine sleeps. Every timer of the world is an absolute value
    // on this scale, and 0 lies far in the past ("never").
    virtual double now() const = 0;
    // Like now(), but also counts the time the machine slept: absences and the
    // greeting cooldown, so a resume after a long sleep still counts as one.
    // 0 lies far in the past here too.
    virtual double bootNow() const = 0;
    // Wall time since 2001-01-01 00:00 UTC: only for what is compared with
    // other machines (the server's tokens and rows); the user may change it.
    virtual double wallNow() const = 0;
};

// The machine's clocks.
Clock& systemClock();

}  // namespace pawlane
