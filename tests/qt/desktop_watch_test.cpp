// The desktop watch and who hears it: a subscription ends with its
// subscriber. On X11 the signals come from the root's events; here they
// are sent by hand, the way the watch sends them.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <memory>

#include "x11/desktop.h"
#include "x11/screens.h"
#include "x11/strip_window.h"
#include "qt_app.h"

namespace pawlane {
namespace {

void tellEverything() {
    emit x11::DesktopWatch::shared().stackingChanged();
    emit x11::DesktopWatch::shared().panelsChanged();
    QCoreApplication::processEvents();
}

// A strip or the screens destroyed while windows still come and go stayed
// subscribed, and the next change called into freed memory.
TEST(DesktopWatchTest, SubscribersThatAreGoneHearNothing) {
    testApp();
    int told = 0;
    auto screens = std::make_unique<QtScreens>();
    screens->observe([&] { ++told; });
    tellEverything();
    EXPECT_EQ(told, 1) << "the first answer about the panels is news";

    screens.reset();
    { QtStripWindow strip; }
    tellEverything();
    EXPECT_EQ(told, 1);
}

}  // namespace
}  // namespace pawlane
