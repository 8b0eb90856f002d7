#pragma once
// The strip's pointer, toolkit-free, under both strip windows: they feed it
// their events in strip coordinates (origin bottom-left, y up) with the same
// point in global coordinates, and keep no gesture logic of their own. It
// counts presses into clicks, follows the left button's press, drag (while it
// is held) and release, sends a right press to the context menu, and keeps
// the sample of the pointer the tick reads.
#include <cstdint>

#include "platform/geometry.h"
#include "platform/strip_host.h"

namespace pawlane {

// Counts presses into clicks: a press continues a click when it comes soon
// enough and near enough after the last one.
class ClickCounter {
public:
    ClickCounter(uint32_t intervalMs, double distance) : intervalMs_(intervalMs), distance_(distance) {}
    // `timeMs` may wrap around: the difference is taken unsigned.
    int press(uint32_t timeMs, double x, double y);
    int count() const { return count_; }

private:
    uint32_t intervalMs_;
    double distance_;
    int count_ = 0;
    uint32_t lastTime_ = 0;
    double lastX_ = 0, lastY_ = 0;
};

// What the strip last saw of the pointer, in global coordinates: `moves`
// counts what it saw (0: nothing yet); `inside` while the pointer is over
// the strip's input region (or held past its edges).
struct PointerSample {
    uint64_t moves = 0;
    bool inside = false;
    PointF at;
};

enum class PointerButton { Left, Right, Other };

class StripPointer {
public:
    // Presses `doubleClickMs` apart and `slop` points (Manhattan) apart count on.
    StripPointer(uint32_t doubleClickMs, double slop) : clicks_(doubleClickMs, slop) {}

    void setHandler(StripPointerHandler* handler) { handler_ = handler; }

    // The pointer over the strip at `strip`, which is `global`: a drag while
    // the left button is held.
    void moved(PointF strip, PointF global);
    // Off the strip: the sample's x stands, its y becomes `aboveY` (global,
    // just above the strip), so that no pet stays hovered. Lets go of the left button.
    void left(double aboveY);
    // A press or release at `strip` (`global`), `timeMs` on the event's clock.
    void button(PointerButton button, bool pressed, uint32_t timeMs, PointF strip, PointF global);
    // The left button is no longer ours (a menu took the pointer, the surface went).
    void letGo() { held_ = false; }
    // Forgets the pointer (a new one came): neither inside nor held.
    void reset();

    bool held() const { return held_; }
    bool inside() const { return sample_.inside; }
    PointerSample sample() const { return sample_; }

private:
    StripPointerHandler* handler_ = nullptr;
    ClickCounter clicks_;
    bool held_ = false;
    PointerSample sample_;
};

}  // namespace pawlane
