// The app under headless GNOME Shell (run_gnome_tests.sh), where native
// Wayland windows are invisible to X. GNOME_HELPER=helper: the helper
// extension is enabled and the app sees them through it; GNOME_HELPER=none:
// the same shell without it, where the app sees only what X shows.
// GNOME_MONITORS=2: two monitors side by side, for the strip on both.
#include <xcb/xcb.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <sstream>

#include "desktop_fixture.h"

namespace desktop {
namespace {

bool withHelper() {
    const char* mode = std::getenv("GNOME_HELPER");
    return mode && std::string(mode) == "helper";
}

int monitorCount() {
    const char* count = std::getenv("GNOME_MONITORS");
    return count ? std::atoi(count) : 1;
}

class GnomeShellTest : public DesktopTest {
protected:
    std::unique_ptr<Child> startInput(const std::string& mode) {
        auto child = std::make_unique<Child>(std::vector<std::string>{INPUT_BINARY, mode},
                                             std::map<std::string, std::string>{{"QT_QPA_PLATFORM", "wayland"}},
                                             dir_ + "/" + mode);
        EXPECT_TRUE(child->waitForOutput("ready", 5000)) << child->err();
        return child;
    }
    // A line for a gnome_input child, once handled.
    static void tell(Child& child, const std::string& line) {
        child.writeLine(line);
        EXPECT_TRUE(child.waitForOutput("done " + line + "\n", 3000)) << line;
    }
    // Whether the strip is mapped (viewable), read from X.
    bool stripMapped(Child& app) {
        for (const Rect& r : x_->windowsOf(app.pid()))
            if (r.w == x_->screen().w) return true;
        return false;
    }
    bool waitMapped(Child& app, bool mapped, int timeoutMs) {
        for (int waited = 0; waited <= timeoutMs; waited += 50, sleepMs(50))
            if (stripMapped(app) == mapped) return true;
        return false;
    }
    // The painted pixels' middle column in the strip window's own contents:
    // XWayland's root window holds no picture of what is on screen.
    // Only the strip window `within`, when given; else the full-width one.
    std::optional<int> petCentre(Child& app, std::optional<Rect> within = std::nullopt) {
        xcb_connection_t* c = xcb_connect(nullptr, nullptr);
        std::optional<int> centre;
        const int width = within ? within->w : x_->screen().w;
        for (xcb_window_t w : x_->windowIdsOf(app.pid())) {
            auto* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr);
            if (!g || g->width != width || g->depth != 32 || (within && g->x != within->x)) {
                std::free(g);
                continue;
            }
            auto* img = xcb_get_image_reply(
                c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, w, 0, 0, g->width, g->height, ~0u), nullptr);
            if (img) {
                // 32-bit pixels B, G, R, A: painted where alpha is not zero.
                const std::uint8_t* data = xcb_get_image_data(img);
                const int length = xcb_get_image_data_length(img);
                int x0 = g->width, x1 = -1;
                for (int i = 0; i + 3 < length; i += 4)
                    if (data[i + 3] != 0) {
                        const int x = (i / 4) % g->width;
                        x0 = std::min(x0, x), x1 = std::max(x1, x);
                    }
                if (x1 >= 0) centre = (x0 + x1) / 2;
                std::free(img);
            }
            std::free(g);
        }
        xcb_disconnect(c);
        return centre;
    }
    // Whether one of the app's windows stands at `r`, mapped.
    bool mappedAt(Child& app, const Rect& r) {
        for (const Rect& w : x_->windowsOf(app.pid()))
            if (w == r) return true;
        return false;
    }
    bool waitMappedAt(Child& app, const Rect& r, bool mapped, int timeoutMs) {
        for (int waited = 0; waited <= timeoutMs; waited += 50, sleepMs(50))
            if (mappedAt(app, r) == mapped) return true;
        return false;
    }
    // Where X says the pointer is.
    static int xPointerX() {
        xcb_connection_t* c = xcb_connect(nullptr, nullptr);
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        auto* reply = xcb_query_pointer_reply(c, xcb_query_pointer(c, root), nullptr);
        const int x = reply ? reply->root_x : -1;
        std::free(reply);
        xcb_disconnect(c);
        return x;
    }
    // Signals the helper's name sent while `during` ran, as dbus-monitor saw them.
    int helperMessages(const std::function<void()>& during) {
        auto monitor = std::make_unique<Child>(
            std::vector<std::string>{"/usr/bin/dbus-monitor", "--session",
                                     "type='signal',sender='com.quillo.pawlane.Helper'"},
            std::map<std::string, std::string>{}, dir_ + "/monitor");
        sleepMs(500);  // its match is in place
        during();
        sleepMs(200);
        monitor->stop();  // it writes to a file in blocks: all of it once it ended
        const std::string seen = monitor->out();
        int count = 0;
        std::istringstream lines(seen);
        for (std::string line; std::getline(lines, line);)
            if (line.rfind("signal ", 0) == 0 && line.find("path=/com/quillo/pawlane/Helper") != std::string::npos)
                ++count;
        return count;
    }
};

TEST_F(GnomeShellTest, ANativeFullScreenWindowHidesTheStripUntilItLeavesFullScreen) {
    writePreferences(R"("petCounts": {"shiba": 1})");
    auto app = startApp();
    ASSERT_TRUE(waitForStrip(*app)) << app->err();
    EXPECT_TRUE(app->waitForOutput(withHelper() ? "GNOME Shell helper: on the session bus\n"
                                                : "GNOME Shell helper: not on the session bus\n",
                                   3000, true))
        << app->err();
    auto window = startInput("window");
    sleepMs(500);
    ASSERT_TRUE(stripMapped(*app)) << "a window beside the strip leaves it alone";

    tell(*window, "full");
    if (!withHelper()) {
        // X never hears of the native window: the pets walk over the video.
        EXPECT_FALSE(waitMapped(*app, false, 2000)) << "X alone cannot see native full screens";
        return;
    }
    EXPECT_TRUE(waitMapped(*app, false, 3000)) << "the strip stays mapped over a full-screen window";
    tell(*window, "normal");
    EXPECT_TRUE(waitMapped(*app, true, 3000)) << "the strip did not come back after full screen";
    tell(*window, "full");
    EXPECT_TRUE(waitMapped(*app, false, 3000));
    // The helper going away leaves the strip as X alone would; back, it is asked afresh.
    ASSERT_EQ(sh("gnome-extensions disable pawlane-helper@pawlane.quillo.com"), 0);
    EXPECT_TRUE(waitMapped(*app, true, 3000)) << "the strip stayed hidden after the helper left";
    ASSERT_EQ(sh("gnome-extensions enable pawlane-helper@pawlane.quillo.com"), 0);
    EXPECT_TRUE(waitMapped(*app, false, 3000)) << "the strip did not hear the helper come back";
    window.reset();  // a full-screen window that closes
    EXPECT_TRUE(waitMapped(*app, true, 3000)) << "the strip did not come back after the window closed";
}

TEST_F(GnomeShellTest, AGreetingRunsToThePointerWhereXCannotSeeIt) {
    // Fast, so the pet crosses the screen within the greeting.
    writePreferences(
        R"("petCounts": {"shiba": 1}, "speedIdx": 2, "greetAwaySeconds": 1.0, "greetCooldownSeconds": 1.0)");
    const int xSaw = 40, shellSaw = x_->screen().w - 40, y = 400, topBarY = 10;
    // X last sees the pointer over an X window on the left...
    auto backdrop = startBackdrop();
    auto pointer = startInput("pointer");
    tell(*pointer, "move -5000 -5000");
    tell(*pointer, "move " + std::to_string(xSaw) + " " + std::to_string(y));
    auto app = startApp();
    ASSERT_TRUE(waitForStrip(*app)) << app->err();
    sleepMs(500);
    // ...and then it goes right, onto the shell's top bar: X knows nothing of
    // what the compositor draws itself, as of native windows (a native window
    // put under the pointer is not there at a moment the test can know).
    tell(*pointer, "move " + std::to_string(shellSaw - xSaw) + " " + std::to_string(topBarY - y));
    sleepMs(500);
    ASSERT_EQ(xPointerX(), xSaw) << "X saw the pointer go onto the top bar";
    ASSERT_EQ(sh("dbus-send --session --type=signal /com/quillo/pawlane com.quillo.pawlane.testAway"), 0);
    ASSERT_TRUE(app->waitForOutput("pawlane: away\n", 2000, true)) << app->err();
    sleepMs(1200);
    ASSERT_EQ(sh("dbus-send --session --type=signal /com/quillo/pawlane com.quillo.pawlane.testReturn"), 0);
    ASSERT_TRUE(app->waitForOutput("pawlane: greeting 1 pets\n", 3000, true)) << app->err();
    sleepMs(3600);  // the greeting lasts 4.5 s: the pet has got there and waits
    const auto centre = petCentre(*app);
    ASSERT_TRUE(centre) << "no pet painted";
    const int fromShell = std::abs(*centre - shellSaw), fromX = std::abs(*centre - xSaw);
    if (withHelper())
        EXPECT_LT(fromShell, fromX) << "the pet ran to x " << *centre << ", not to the pointer at " << shellSaw;
    else
        EXPECT_LT(fromX, fromShell) << "without the helper the pet runs to where X last saw the pointer, "
                                    << xSaw << "; it is at " << *centre;
}

TEST_F(GnomeShellTest, TheHelperIsSilentWhileThePointerIsStillAndSendsAtMostThirtyASecond) {
    writePreferences(R"("petCounts": {"shiba": 2})");
    auto app = startApp();
    ASSERT_TRUE(waitForStrip(*app)) << app->err();
    auto pointer = startInput("pointer");
    tell(*pointer, "move 300 300");
    // The shell may still be catching up on that move under load; only then is it still.
    sleepMs(1500);
    EXPECT_EQ(helperMessages([] { sleepMs(5000); }), 0) << "messages while nothing moved";

    // Two seconds of steady motion, a step every few milliseconds.
    const auto start = std::chrono::steady_clock::now();
    double seconds = 0;
    const int moved = helperMessages([&] {
        for (int i = 0; std::chrono::steady_clock::now() - start < std::chrono::seconds(2); ++i)
            tell(*pointer, "move " + std::string(i % 2 ? "3" : "-3") + " 1");
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    });
    if (withHelper()) {
        EXPECT_GT(moved, 0) << "no message while the pointer moved";
        EXPECT_LE(moved, 30 * seconds + 1) << moved << " messages in " << seconds << " s";
    } else {
        EXPECT_EQ(moved, 0);
    }
}

TEST_F(GnomeShellTest, TwoMonitorsAFullScreenWindowOnTheSecondHidesOnlyItsStretch) {
    if (monitorCount() != 2) GTEST_SKIP() << "two monitors only (GNOME_MONITORS=2)";
    const Rect screen = x_->screen();
    writePreferences(R"("petCounts": {"shiba": 3, "cat": 3}, "speedIdx": 2, "allScreens": true)");
    auto app = startApp();
    ASSERT_TRUE(app->waitForOutput("GNOME Shell helper: on the session bus\n", 5000, true)) << app->err();
    // One strip window per monitor, each along its bottom edge.
    std::optional<Rect> left, right;
    for (int waited = 0; waited <= 5000 && !(left && right); waited += 50, sleepMs(50))
        for (const Rect& r : x_->windowsOf(app->pid())) {
            if (r.w != screen.w / 2 || r.h < 60 || r.y + r.h > screen.h) continue;
            (r.x == 0 ? left : right) = r;
        }
    ASSERT_TRUE(left && right) << "no strip window on each monitor";
    ASSERT_EQ(right->x, screen.w / 2);

    auto window = startInput("window");
    tell(*window, "full 1");
    EXPECT_TRUE(waitMappedAt(*app, *right, false, 3000)) << "the second monitor's stretch stayed over the full screen";
    // The first monitor's stays, and pets go on being drawn there.
    bool leftStayed = true, petOnLeft = false;
    for (int waited = 0; waited <= 15000 && !(petOnLeft && waited >= 2000); waited += 250, sleepMs(250)) {
        leftStayed = leftStayed && mappedAt(*app, *left);
        petOnLeft = petOnLeft || petCentre(*app, *left).has_value();
    }
    EXPECT_TRUE(leftStayed) << "the first monitor's stretch hid under the other's full screen";
    EXPECT_TRUE(petOnLeft) << "no pet drawn on the first monitor";
    EXPECT_FALSE(mappedAt(*app, *right));

    tell(*window, "normal");
    EXPECT_TRUE(waitMappedAt(*app, *right, true, 3000)) << "the second stretch did not come back";
    EXPECT_TRUE(mappedAt(*app, *left));
    EXPECT_TRUE(app->running()) << app->err();
}

}  // namespace
}  // namespace desktop
