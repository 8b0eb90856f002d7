#include "services/timers.h"

#include <QTimer>

#include <cmath>

namespace pawlane {

std::size_t QtTimers::every(double seconds, double tolerance, std::function<void()> fn) {
    auto* timer = new QTimer(this);
    // A tight tolerance needs the precise kind; a loose one may be coalesced.
    timer->setTimerType(tolerance < 0.05 ? Qt::PreciseTimer : Qt::CoarseTimer);
    QObject::connect(timer, &QTimer::timeout, this, std::move(fn));
    timer->start(std::max(1, int(std::lround(seconds * 1000))));
    timers_.push_back(timer);
    return timers_.size() - 1;
}

void QtTimers::setRunning(std::size_t timer, bool running) {
    if (timer >= timers_.size() || timers_[timer]->isActive() == running) return;
    if (running)
        timers_[timer]->start();
    else
        timers_[timer]->stop();
}

}  // namespace pawlane
