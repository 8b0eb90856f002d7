// The desktop watch and who hears it: a subscription ends with its
// subscriber, and the one watch of the process cannot be copied away from
// under its users. On X11 the signals come from the root's events; here they
// are sent by hand, the way the watch sends them.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <memory>
#include <type_traits>

#include "x11/desktop_watch.h"
#include "x11/qt_screens.h"
#include "x11/strip_window.h"
#include "qt_app.h"

namespace pawlane {
namespace {

using x11::QtScreens;
using x11::QtStripWindow;

// A copy would own the same connection and state and free them on its way out.
static_assert(!std::is_copy_constructible_v<x11::DesktopWatch>);
static_assert(!std::is_copy_assignable_v<x11::DesktopWatch>);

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

TEST(DesktopWatchTest, OneWatchOutlivesItsUsers) {
    testApp();
    x11::DesktopWatch& watch = x11::DesktopWatch::shared();
    { QtScreens screens; }
    EXPECT_EQ(&x11::DesktopWatch::shared(), &watch);
    // Off X11 nothing is reserved and nothing needs restacking.
    EXPECT_FALSE(watch.bottomPanelTop(QRect(0, 0, 800, 600)));
    EXPECT_EQ(watch.keepAbove(nullptr, QRect(0, 0, 800, 60)), x11::DesktopWatch::Stacking::Above);
}

}  // namespace
}  // namespace pawlane
