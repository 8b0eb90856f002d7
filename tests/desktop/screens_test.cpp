// "Every Screen" on RandR monitors made with xrandr --setmonitor on one wide
// Xvfb screen: a strip window on each monitor's bottom edge, pets walking
// across all of them, empty strip passing clicks on every monitor, and
// monitors taken away and given back under the running app.
#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>

#include "desktop_fixture.h"

namespace desktop {
namespace {

// The device scale the suite runs the app at (QT_SCALE_FACTOR): each strip is
// the medium size's 90 points tall in device pixels.
int testScale() {
    const char* s = std::getenv("PAWLANE_SCREENS_SCALE");
    return s && *s ? std::atoi(s) : 1;
}

struct Monitors {
    const char* name;
    const char* xrandr;
    std::vector<Rect> strips;  // left to right
};

const char* const kClear =
    "for m in $(xrandr --listmonitors | awk 'NR>1 {print $2}' | tr -d '*+'); do xrandr --delmonitor $m; done;";

const std::vector<Monitors>& layouts() {
    static const std::vector<Monitors> all = [] {
        const int h = 90 * testScale();
        return std::vector<Monitors>{
            {"two side by side, different heights",
             "--setmonitor '*A' 1440/381x900/238+0+0 screen --setmonitor B 1920/508x1080/286+1440+0 none",
             {{0, 900 - h, 1440, h}, {1440, 1080 - h, 1920, h}}},
            {"three, the primary in the middle",
             "--setmonitor A 1280/338x1024/270+0+0 screen --setmonitor '*B' 1440/381x900/238+1280+0 none "
             "--setmonitor C 1440/381x1080/286+2720+0 none",
             {{0, 1024 - h, 1280, h}, {1280, 900 - h, 1440, h}, {2720, 1080 - h, 1440, h}}},
        };
    }();
    return all;
}

std::string str(const std::vector<Rect>& rects) {
    std::string out;
    for (const Rect& r : rects)
        out += std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.w) + "x" + std::to_string(r.h) + "; ";
    return out;
}

class ScreensTest : public DesktopTest {
protected:
    void SetUp() override {
        DesktopTest::SetUp();
        if (x_->screen().w < 4160) GTEST_SKIP() << "needs a screen three monitors wide (4160x1080)";
    }
    void TearDown() override {
        sh(kClear);
        DesktopTest::TearDown();
    }
    // The app's windows seen over the time, left to right, until every one of
    // `expected` showed. Without a compositor a window with no pet on it is
    // not mapped at all (it would be a black box), so each is seen once a pet
    // walks onto its monitor.
    std::vector<Rect> waitForStrips(Child& app, const std::vector<Rect>& expected, int timeoutMs = 20000) {
        std::vector<Rect> seen;
        for (int waited = 0; waited <= timeoutMs; waited += 100) {
            for (const Rect& r : x_->windowsOf(app.pid()))
                if (std::find(seen.begin(), seen.end(), r) == seen.end()) seen.push_back(r);
            std::sort(seen.begin(), seen.end(), [](const Rect& a, const Rect& b) { return a.x < b.x; });
            if (seen == expected) break;
            sleepMs(100);
        }
        return seen;
    }
    // The app on `layout` with `prefs`, once its windows stand on every monitor.
    std::unique_ptr<Child> startOn(const Monitors& layout, const std::string& prefs, const std::string& name = "app") {
        writePreferences(prefs);
        sh(std::string(kClear) + "xrandr " + layout.xrandr);
        sleepMs(300);
        std::map<std::string, std::string> env;
        if (testScale() != 1) env["QT_SCALE_FACTOR"] = std::to_string(testScale());
        auto app = startApp({}, name, env);
        const auto strips = waitForStrips(*app, layout.strips);
        EXPECT_EQ(str(strips), str(layout.strips)) << app->err();
        return app;
    }
    // The leftmost drawn thing of a strip that may show several pets: the first
    // run of columns with pixels that are not the backdrop (gaps of a few
    // columns inside a sprite bridged), and the rows it spans.
    std::optional<Rect> firstPet(const Shot& shot) {
        const Rect& a = shot.area;
        int x0 = -1, x1 = -1, y0 = INT32_MAX, y1 = -1;
        for (int x = a.x; x < a.x + a.w; ++x) {
            bool drawn = false;
            for (int y = a.y; y < a.y + a.h; ++y)
                if (!(shot.at(x, y) == BACKDROP)) {
                    drawn = true;
                    y0 = std::min(y0, y), y1 = std::max(y1, y);
                }
            if (drawn) {
                if (x0 < 0) x0 = x;
                x1 = x;
            } else if (x0 >= 0 && x - x1 > 4) {
                break;
            }
        }
        if (x0 < 0) return std::nullopt;
        return Rect{x0, y0, x1 - x0 + 1, y1 - y0 + 1};
    }
    // Clicks the leftmost pet on `strip`, found again after the pointer got there.
    bool clickFirstPet(const Rect& strip) {
        auto centre = [](const Rect& r) { return std::to_string(r.x + r.w / 2) + " " + std::to_string(r.y + r.h / 2); };
        auto pet = firstPet(x_->grab(strip));
        if (!pet) return false;
        sh(mouseTo(centre(*pet)) + " sleep 0.15");
        pet = firstPet(x_->grab(strip));
        if (!pet) return false;
        sh(mouseTo(centre(*pet)) + " sleep 0.1 click 1");
        return true;
    }
    // A click on the strip away from any pet reaches the window below.
    bool emptyStripPasses(Child& backdrop, const Rect& strip) {
        for (int attempt = 0; attempt < 3; ++attempt) {
            const auto pet = drawnBox(x_->grab(strip));
            const int x = !pet ? strip.x + strip.w / 2 : pet->x < strip.x + strip.w / 2 ? strip.x + strip.w - 60 : strip.x + 60;
            const std::string at = std::to_string(x) + " " + std::to_string(strip.y + 30);
            sh(mouseTo(at) + " sleep 0.15 click 1");
            if (backdrop.waitForOutput("press " + at, 1500)) return true;
        }
        return false;
    }
    // Which strips showed a pet at some look within the time.
    std::set<std::size_t> stripsWithPets(const std::vector<Rect>& strips, int timeoutMs) {
        std::set<std::size_t> seen;
        for (int waited = 0; waited <= timeoutMs && seen.size() < strips.size(); waited += 150) {
            for (std::size_t i = 0; i < strips.size(); ++i)
                if (drawnBox(x_->grab(strips[i]))) seen.insert(i);
            sleepMs(150);
        }
        return seen;
    }
};

TEST_F(ScreensTest, OneStripRunsAcrossEveryMonitor) {
    auto backdrop = startBackdrop();
    for (const Monitors& layout : layouts()) {
        SCOPED_TRACE(layout.name);
        // Slow pets, to be clicked where they are seen; ten, spread over the whole strip.
        auto app = startOn(layout, R"("petCounts": {"shiba": 4, "cat": 3, "fox": 3}, "speedIdx": 0, "allScreens": true)",
                           std::string("app-") + std::to_string(layout.strips.size()));
        if (HasFailure()) return;
        const std::vector<Rect>& strips = layout.strips;
        // Pets walk along the whole strip: every monitor's stretch shows one in time.
        EXPECT_EQ(stripsWithPets(strips, 20000).size(), strips.size()) << "a monitor never showed a pet";

        // The empty strip passes clicks to the window below on every monitor.
        for (const Rect& strip : strips)
            EXPECT_TRUE(emptyStripPasses(*backdrop, strip)) << "the empty strip at x " << strip.x << " kept the click";
        // A pet on the last monitor takes its click there.
        {
            const Rect& last = strips.back();
            bool taken = false;
            for (int attempt = 0; attempt < 3 && !taken; ++attempt) {
                for (int waited = 0; waited < 10000 && !drawnBox(x_->grab(last)); waited += 100) sleepMs(100);
                sleepMs(500);  // a window just mapped is placed, and its click catcher with it
                const std::string before = backdrop->out();
                if (!clickFirstPet(last)) continue;
                sleepMs(400);
                taken = backdrop->out() == before;
            }
            EXPECT_TRUE(taken) << "the clicks on the pet went to the window below: " << backdrop->out();
        }
        EXPECT_TRUE(app->running()) << app->err();
    }
}

TEST_F(ScreensTest, AFullScreenWindowHidesItsOwnMonitorsStretchOnly) {
    auto backdrop = startBackdrop();
    const Monitors& two = layouts()[0];
    auto app = startOn(two, R"("petCounts": {"shiba": 4, "cat": 4}, "speedIdx": 2, "allScreens": true)");
    if (HasFailure()) return;
    {
        // Put on the right-hand monitor; the manager may take it to another.
        Child video({HELPER_BINARY, "fullscreen", "30", "60", "200", "1440", "0", "1920", "1080"}, {},
                    dir_ + "/fullscreen");
        ASSERT_TRUE(video.waitForOutput("ready", 3000));
        sleepMs(1500);
        const Rgb videoColour{30, 60, 200};
        std::vector<Rect> covered, others;
        for (const Rect& strip : two.strips) {
            const Shot shot = x_->grab(strip);
            const bool underVideo = std::all_of(shot.pixels.begin(), shot.pixels.end(),
                                                [&](const Rgb& p) { return p == videoColour; });
            (underVideo ? covered : others).push_back(strip);
        }
        EXPECT_EQ(covered.size(), 1u) << "the full-screen window covers one monitor's strip, unseen";
        // Over a few seconds, with pets walking onto both: only the other one shows.
        EXPECT_EQ(str(waitForStrips(*app, two.strips, 4000)), str(others));
    }
    // The full-screen window gone: the right-hand stretch is back.
    sleepMs(500);
    EXPECT_EQ(str(waitForStrips(*app, two.strips)), str(two.strips));
    EXPECT_TRUE(app->running()) << app->err();
}

TEST_F(ScreensTest, MonitorsGoneAndBackUnderTheRunningApp) {
    auto backdrop = startBackdrop();
    const Monitors& three = layouts()[1];
    auto app = startOn(three, R"("petCounts": {"shiba": 3, "fox": 3}, "speedIdx": 2, "allScreens": true)");
    if (HasFailure()) return;
    sleepMs(3000);  // pets spread over the three

    // The right-hand monitor goes: its window with it, its pets onto the others.
    sh("xrandr --delmonitor C");
    sleepMs(1000);
    const std::vector<Rect> two(three.strips.begin(), three.strips.begin() + 2);
    EXPECT_EQ(str(waitForStrips(*app, two, 8000)), str(two));
    EXPECT_EQ(stripsWithPets(two, 8000).size(), 2u);
    // Back again: a window on it at once, and pets reach it.
    // Xvfb now and then refuses a --setmonitor right after a --delmonitor of that name.
    for (int attempt = 0; attempt < 5; ++attempt) {
        if (sh("xrandr --setmonitor C 1440/381x1080/286+2720+0 none") == 0) break;
        sleepMs(300);
    }
    // Its window shows once a pet walks onto it; none stands anywhere else.
    const Rect& back = three.strips[2];
    std::vector<Rect> strips;
    for (int waited = 0; waited < 30000; waited += 1000) {
        strips = waitForStrips(*app, three.strips, 1000);
        if (std::find(strips.begin(), strips.end(), back) != strips.end()) break;
    }
    for (const Rect& r : strips)
        EXPECT_NE(std::find(three.strips.begin(), three.strips.end(), r), three.strips.end()) << str({r});
    EXPECT_EQ(stripsWithPets({back}, 20000).size(), 1u) << "no pet reached the monitor that came back";
    EXPECT_TRUE(emptyStripPasses(*backdrop, back)) << "the strip on the monitor that came back kept the click";
    EXPECT_TRUE(app->running()) << app->err();
}

}  // namespace
}  // namespace desktop
