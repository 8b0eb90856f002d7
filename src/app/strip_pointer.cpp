#include "app/strip_pointer.h"

#include <cmath>

namespace pawlane {

int ClickCounter::press(uint32_t timeMs, double x, double y) {
    // Event times are milliseconds that wrap: the difference is taken unsigned.
    const bool continues = count_ > 0 && uint32_t(timeMs - lastTime_) <= intervalMs_ &&
                           std::abs(x - lastX_) + std::abs(y - lastY_) <= distance_;
    count_ = continues ? count_ + 1 : 1;
    lastTime_ = timeMs;
    lastX_ = x;
    lastY_ = y;
    return count_;
}

void StripPointer::moved(PointF strip, PointF global) {
    ++sample_.moves;
    sample_.inside = true;
    sample_.at = global;
    if (held_ && handler_) handler_->mouseDragged(strip);
}

void StripPointer::left(double aboveY) {
    ++sample_.moves;
    sample_.inside = false;
    sample_.at.y = aboveY;
    held_ = false;
}

void StripPointer::reset() {
    sample_.inside = false;
    held_ = false;
}

void StripPointer::button(PointerButton button, bool pressed, uint32_t timeMs, PointF strip, PointF global) {
    if (!handler_) return;
    if (button == PointerButton::Right && pressed) {
        // The menu opens at the global point under the pointer.
        handler_->contextMenu(global);
    } else if (button == PointerButton::Left && pressed) {
        held_ = true;
        handler_->mouseDown(strip, clicks_.press(timeMs, strip.x, strip.y));
    } else if (button == PointerButton::Left && held_) {
        held_ = false;
        handler_->mouseUp(strip, clicks_.count());
    }
}

}  // namespace pawlane
