#pragma once
// Repeating timers on the GUI thread. Qt timers are served by the thread's
// event dispatcher, which menus and window drags keep running, so they fire on.
#include <QObject>

#include <vector>

#include "platform/repeating_timer.h"

class QTimer;

namespace pawlane {

class QtTimers final : public QObject, public RepeatingTimers {
public:
    std::size_t every(double seconds, double tolerance, std::function<void()> fn) override;
    void setRunning(std::size_t timer, bool running) override;

private:
    std::vector<QTimer*> timers_;
};

}  // namespace pawlane
