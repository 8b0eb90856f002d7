// The application object over headless platform doubles: strip geometry, the
// launch sequence's outcome, URLs, and the system signals reaching the world.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "app/app_delegate.h"
#include "app/opened_urls.h"
#include "app/strip_geometry.h"
#include "support/fake_desktop.h"
#include "support/manual_clock.h"
#include "support/manual_main_queue.h"
#include "support/memory_preferences_store.h"
#include "support/recording_log.h"
#include "support/scripted_random.h"
#include "settings/autostart.h"
#include "settings/json_file_store.h"
#include "settings/settings.h"
#include "social/account_dialogs.h"

namespace pawlane {
namespace {

bool sameRect(const RectF& a, const RectF& b) { return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h; }

TEST(StripGeometry, SitsOnTheLowerEdgeOfTheVisibleArea) {
    const RectF screen{0, 0, 1440, 900};
    struct Case {
        const char* what;
        RectF visible;
        double scale;
        RectF strip;
    } cases[] = {
        {"panel at the bottom, medium", {0, 70, 1440, 830}, 3, {0, 70, 1440, 90}},
        {"panel at the bottom, large", {0, 70, 1440, 830}, 4, {0, 70, 1440, 120}},
        {"no panel, small", screen, 2, {0, 0, 1440, 60}},
        {"panel on the left", {70, 0, 1370, 900}, 3, {0, 0, 1440, 90}},
        {"panel at the top", {0, 0, 1440, 870}, 3, {0, 0, 1440, 90}},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(sameRect(stripRect({screen, c.visible}, c.scale), c.strip)) << c.what;
    // A screen that is not the origin one keeps its own x.
    EXPECT_TRUE(sameRect(stripRect({{-1280, 100, 1280, 800}, {-1280, 140, 1280, 760}}, 3), {-1280, 140, 1280, 90}));
}

TEST(OpenedUrls, OnlyOurSchemeCountsAndLogsWithoutItsQuery) {
    EXPECT_TRUE(isPawlaneUrl("pawlane://auth-callback?code=x"));
    for (const char* other : {"PAWLANE://auth-callback", "Pawlane://auth-callback", "https://example.com",
                              "pawlanes://auth-callback", "--pawlane:", ""})
        EXPECT_FALSE(isPawlaneUrl(other)) << other;
    EXPECT_EQ(loggableUrl("pawlane://auth-callback?code=secret#token=t"), "pawlane://auth-callback");
    EXPECT_EQ(loggableUrl("pawlane://auth-callback#access_token=t"), "pawlane://auth-callback");
    EXPECT_EQ(loggableUrl("pawlane://auth-callback"), "pawlane://auth-callback");
}

// The doubles the application object talks to.
struct FakeScreens final : Screens {
    std::optional<ScreenGeometry> screen = ScreenGeometry{{0, 0, 1440, 900}, {0, 70, 1440, 830}};
    std::vector<ScreenGeometry> others;
    std::vector<std::function<void()>> observers;
    std::optional<ScreenGeometry> primary() const override { return screen; }
    std::vector<ScreenGeometry> all() const override {
        std::vector<ScreenGeometry> list = others;
        if (screen) list.push_back(*screen);
        return list;
    }
    void observe(std::function<void()> fn) override { observers.push_back(std::move(fn)); }
    void change() {
        for (auto& fn : observers) fn();
    }
};

struct FakeStrip final : StripHost {
    FakeDesktop desktop;
    std::function<RectF()> source;
    RectF frame;
    bool spans = false;
    std::function<std::vector<StripStretch>()> stretchSource;
    std::vector<StripStretch> stretches;
    bool shown = false;
    StripPointerHandler* handler = nullptr;
    PointF fromScreen(PointF p) const override { return desktop.fromScreen(p); }
    void setTakesClicks(bool on) override { desktop.setTakesClicks(on); }
    void refreshFrame() override {
        frame = source();
        stretches = stretchSource ? stretchSource() : std::vector<StripStretch>{};
    }
    bool spansScreens() const override { return spans; }
    void setStretchSource(std::function<std::vector<StripStretch>()> s) override { stretchSource = std::move(s); }
    RootLayer& rootLayer() override { return desktop.root; }
    void setFrameSource(std::function<RectF()> s) override { source = std::move(s); }
    void setShown(bool on) override { shown = on; }
    bool isShown() const override { return shown; }
    void setPointerHandler(StripPointerHandler* h) override { handler = h; }
    // A strip that opens its own menus (the layer strip on Wayland) when `ownsMenus`.
    bool popUpMenu(const Menu& m, PointF at) override {
        if (!ownsMenus) return false;
        ownMenu = {m, at};
        return true;
    }
    bool ownsMenus = false;
    std::optional<std::pair<Menu, PointF>> ownMenu;
};

struct FakeStatusItem final : StatusItem {
    Menu menu;
    std::string iconSpecies;
    std::optional<PointF> poppedAt;
    void setIcon(const Species& s) override { iconSpecies = s.id; }
    void setMenu(const Menu& m) override { menu = m; }
    void popUpMenu(PointF at) override { poppedAt = at; }
};

struct FakeTimers final : RepeatingTimers {
    std::vector<std::pair<double, std::function<void()>>> timers;
    std::vector<bool> running;
    std::size_t every(double seconds, double, std::function<void()> fn) override {
        timers.emplace_back(seconds, fn);
        running.push_back(true);
        return timers.size() - 1;
    }
    void setRunning(std::size_t timer, bool on) override { running.at(timer) = on; }
};

struct FakeSession final : SessionEvents {
    std::function<void(SessionEvent)> handler;
    bool testSignals = false;
    void observe(std::function<void(SessionEvent)> h, bool withTest) override {
        handler = std::move(h);
        testSignals = withTest;
    }
};

struct RecordingAlerts final : AccountDialogs {
    std::vector<AlertText> shown;
    std::optional<std::string> askForText(const TextPrompt&) override { return std::nullopt; }
    bool confirm(const Confirmation&) override { return false; }
    void showAlert(const AlertText& text) override { shown.push_back(text); }
};

struct CountingSocial final : SocialLink {
    int syncs = 0;
    bool isSignedIn() const override { return false; }
    void syncNow() override { ++syncs; }
};

class AppDelegateTest : public ::testing::Test {
protected:
    AppDelegateTest() : queue(clock), settings(store) {}

    AppDelegate& launch() {
        AppServices services{settings, clock, random, queue, screens, strip.desktop, strip,
                             status, timers, session, log, trace, social,
                             [this] { ++quits; }, true, nullptr, nullptr, nullptr, {},
                             nullptr, nullptr, &alerts};
        services.autostart = autostart;
        app = std::make_unique<AppDelegate>(services);
        app->applicationDidFinishLaunching();
        return *app;
    }
    bool traced(const std::string& line) const {
        return std::find(trace.lines.begin(), trace.lines.end(), line) != trace.lines.end();
    }

    ManualClock clock;
    ManualMainQueue queue;
    ScriptedRandom random;
    MemoryPreferencesStore store;
    Settings settings;
    FakeScreens screens;
    FakeStrip strip;
    FakeStatusItem status;
    FakeTimers timers;
    FakeSession session;
    RecordingLog log;
    RecordingTrace trace;
    CountingSocial social;
    RecordingAlerts alerts;
    Autostart* autostart = nullptr;
    int quits = 0;
    std::unique_ptr<AppDelegate> app;
};

TEST_F(AppDelegateTest, LaunchShowsTheStripBuildsThePackAndStartsTheTimers) {
    store.setDictionary(keys::petCounts, {{"cat", 2}, {"fox", 1}});
    AppDelegate& a = launch();
    EXPECT_TRUE(strip.shown);
    EXPECT_TRUE(sameRect(strip.frame, {0, 70, 1440, 90}));
    EXPECT_EQ(a.world()->pets.size(), 3u);
    EXPECT_EQ(status.iconSpecies, "cat");
    ASSERT_NE(findEntry(status.menu, "Quit"), nullptr);
    findEntry(status.menu, "Quit")->action();
    EXPECT_EQ(quits, 1);
    ASSERT_EQ(timers.timers.size(), 2u);
    EXPECT_DOUBLE_EQ(timers.timers[0].first, 1.0 / 30);
    EXPECT_DOUBLE_EQ(timers.timers[1].first, 300);
    timers.timers[1].second();
    EXPECT_EQ(social.syncs, 1);
    EXPECT_TRUE(session.testSignals);
}

TEST_F(AppDelegateTest, SettingsThatCannotBeSavedRaiseOneAlertPerSession) {
    // A folder where the preferences file should be: nothing can be read or written.
    std::string pattern = (std::filesystem::temp_directory_path() / "pawlane-app-XXXXXX").string();
    const std::filesystem::path dir = ::mkdtemp(pattern.data());
    std::filesystem::create_directories(dir / "preferences.json" / "inner");
    {
        RecordingLog storeLog;
        JsonFileStore fileStore(dir / "preferences.json", storeLog);
        Settings fileSettings(fileStore);
        app = std::make_unique<AppDelegate>(AppServices{fileSettings, clock, random, queue, screens, strip.desktop, strip,
                                                        status, timers, session, log, trace, social,
                                                        [this] { ++quits; }, true, nullptr, nullptr, nullptr, {},
                                                        nullptr, nullptr, &alerts});
        app->applicationDidFinishLaunching();
        EXPECT_TRUE(alerts.shown.empty());  // not in the middle of the launch
        queue.runDue();
        ASSERT_EQ(alerts.shown.size(), 1u);
        EXPECT_EQ(alerts.shown[0].message, "Your settings can't be saved");
        EXPECT_NE(alerts.shown[0].info.find((dir / "preferences.json").string()), std::string::npos);

        // Every later change fails as well, and stays quiet.
        for (int i = 0; i < 5; ++i) fileSettings.setCount(i, "cat");
        queue.runDue();
        EXPECT_EQ(alerts.shown.size(), 1u);
        EXPECT_EQ(storeLog.lines.size(), 1u);
        app.reset();
    }
    std::filesystem::remove_all(dir);
}

TEST_F(AppDelegateTest, StartAtLoginWritesTheEntryAndAFailureIsToldOnce) {
    std::string pattern = (std::filesystem::temp_directory_path() / "pawlane-app-XXXXXX").string();
    const std::filesystem::path dir = ::mkdtemp(pattern.data());
    Autostart entry({dir / "autostart", {}, "pawlane"});
    autostart = &entry;
    launch();
    auto row = [this] { return findEntry(status.menu, "Start at Login"); };
    // The menu is replaced while its action runs.
    auto choose = [&row] { auto action = row()->action; action(); };
    ASSERT_NE(row(), nullptr);
    EXPECT_FALSE(row()->checked);
    choose();
    EXPECT_TRUE(std::filesystem::exists(dir / "autostart/pawlane.desktop"));
    EXPECT_TRUE(row()->checked);
    choose();
    EXPECT_FALSE(std::filesystem::exists(dir / "autostart/pawlane.desktop"));
    EXPECT_FALSE(row()->checked);

    // A file where the folder should be.
    std::filesystem::remove_all(dir / "autostart");
    { std::ofstream(dir / "autostart") << "x"; }
    choose();
    EXPECT_FALSE(row()->checked);
    EXPECT_TRUE(alerts.shown.empty()) << "not while the menu is open";
    queue.runDue();
    ASSERT_EQ(alerts.shown.size(), 1u);
    EXPECT_EQ(alerts.shown[0].message, "Start at Login can't be changed");
    EXPECT_NE(alerts.shown[0].info.find((dir / "autostart").string()), std::string::npos);
    EXPECT_TRUE(alerts.shown[0].warning);
    app.reset();
    std::filesystem::remove_all(dir);
}

TEST_F(AppDelegateTest, HiddenAtLaunchKeepsTheStripOffButBuildsEverything) {
    settings.setPetsHidden(true);
    AppDelegate& a = launch();
    EXPECT_FALSE(strip.shown);
    EXPECT_EQ(a.world()->pets.size(), 1u);
    EXPECT_FALSE(status.menu.empty());
    EXPECT_EQ(status.iconSpecies, "shiba");
}

// Hidden pets do nothing a tick, so the tick does not wake the program; the
// cloud's sync keeps going.
TEST_F(AppDelegateTest, TheTickStopsWhileThePetsAreHidden) {
    settings.setPetsHidden(true);
    launch();
    ASSERT_EQ(timers.running.size(), 2u);
    EXPECT_FALSE(timers.running[0]);
    EXPECT_TRUE(timers.running[1]);
    ASSERT_NE(findEntry(status.menu, "Show Pets"), nullptr);
    findEntry(status.menu, "Show Pets")->action();
    EXPECT_TRUE(strip.shown);
    EXPECT_TRUE(timers.running[0]);
    ASSERT_NE(findEntry(status.menu, "Hide Pets"), nullptr);
    findEntry(status.menu, "Hide Pets")->action();
    EXPECT_FALSE(strip.shown);
    EXPECT_FALSE(timers.running[0]);
    EXPECT_TRUE(timers.running[1]);
}

TEST_F(AppDelegateTest, FollowsScreenChangesAndTheSizeSetting) {
    launch();
    screens.screen = ScreenGeometry{{0, 0, 1280, 800}, {0, 0, 1280, 800}};
    for (auto& fn : screens.observers) fn();
    EXPECT_TRUE(sameRect(strip.frame, {0, 0, 1280, 90}));
    settings.setChoice(keys::sizeIdx, 2);
    app->world()->rebuildPets();
    EXPECT_TRUE(sameRect(strip.frame, {0, 0, 1280, 120}));
    // No screen at all: the strip stays where it was.
    screens.screen.reset();
    EXPECT_TRUE(sameRect(app->stripRect(), {}));
}

TEST_F(AppDelegateTest, SystemSignalsReachTheGreeting) {
    clock.set(1e8);  // long after any earlier greeting
    launch();
    session.handler(SessionEvent::TestAway);
    clock.advance(400);
    session.handler(SessionEvent::TestReturn);
    EXPECT_TRUE(traced("greeting 1 pets"));

    // A wake behind the lock screen is no return; the unlock is.
    trace.lines.clear();
    clock.advance(2000);
    session.handler(SessionEvent::ScreenLocked);
    clock.advance(400);
    session.handler(SessionEvent::DidWake);
    EXPECT_FALSE(traced("greeting 1 pets"));
    session.handler(SessionEvent::ScreenUnlocked);
    EXPECT_TRUE(traced("greeting 1 pets"));
}

TEST_F(AppDelegateTest, OpensOnlyPawlaneUrlsAndNeverTracesTheirQuery) {
    launch();
    app->openUrls({"https://example.com/?code=a", "pawlane://auth-callback?code=secret", "PAWLANE://x?code=b"});
    ASSERT_EQ(trace.lines.size(), 1u);
    EXPECT_EQ(trace.lines[0], "opened pawlane://auth-callback");
}

TEST_F(AppDelegateTest, RightClickOpensTheMenuWhereThePointerIs) {
    launch();
    ASSERT_NE(strip.handler, nullptr);
    strip.handler->contextMenu({300, 100});
    ASSERT_TRUE(status.poppedAt);
    EXPECT_EQ(status.poppedAt->x, 300);
}

TEST_F(AppDelegateTest, AStripThatOpensItsOwnMenuIsAskedFirst) {
    strip.ownsMenus = true;
    launch();
    ASSERT_NE(strip.handler, nullptr);
    strip.handler->contextMenu({300, 100});
    ASSERT_TRUE(strip.ownMenu);
    EXPECT_EQ(strip.ownMenu->second.x, 300);
    EXPECT_FALSE(strip.ownMenu->first.empty()) << "the status menu, as the status item has it";
    EXPECT_EQ(strip.ownMenu->first.size(), status.menu.size());
    EXPECT_FALSE(status.poppedAt) << "the status item's menu stays shut";
}

// A second screen right of the primary, after a gap, lower down and without a
// panel: its stretch starts where the primary's ends, on its own floor.
class EveryScreenTest : public AppDelegateTest {
protected:
    static constexpr RectF kSecond{1600, -300, 1920, 1080};
    const std::vector<StripStretch> kStretches{{{0, 70, 1440, 90}, 0, 1}, {{1600, -300, 1920, 90}, 1440, 1}};

    EveryScreenTest() {
        screens.others = {{kSecond, kSecond, 1}};
        strip.spans = true;
    }
    void tick(int n = 1) {
        for (int i = 0; i < n; ++i) {
            clock.advance(1.0 / 30);
            timers.timers[0].second();
        }
    }
    void choose(const char* title) {
        const MenuEntry* e = findEntry(status.menu, title);
        ASSERT_NE(e, nullptr) << title;
        auto action = e->action;
        action();
    }
    // Every pet within the frame's ends, 8 points in.
    void expectAllOn(const RectF& frame) {
        for (const auto& pet : app->world()->pets) {
            EXPECT_GE(pet->x, frame.x + 8);
            EXPECT_LE(pet->x, frame.x + frame.w - 8 - pet->spriteWidth());
        }
    }
};

TEST_F(EveryScreenTest, OnePetWalksOffOneScreenOntoTheNext) {
    launch();
    const RectF primary{0, 0, 1440, 900};
    EXPECT_TRUE(strip.stretches.empty()) << "off by default: the primary screen only";
    EXPECT_EQ(app->span().screenFrame(), primary);

    choose("Every Screen");
    EXPECT_EQ(strip.stretches, kStretches);
    EXPECT_EQ(app->span().screenFrame(), (RectF{0, 0, 3360, 900}));

    Pet& pet = *app->world()->pets.at(0);
    pet.x = 1380;
    pet.dir = 1;
    for (int i = 0; i < 300 && pet.x <= 1500; ++i) tick();
    EXPECT_GT(pet.x, 1500) << "turned at the primary screen's edge";

    // The pointer over the pet on the second screen: its x there, its own floor.
    strip.desktop.takesClicks = false;
    const double onSecond = kSecond.x + (pet.x - 1440) + pet.spriteWidth() / 2;
    strip.desktop.pointerAt = {onSecond, kSecond.y + 10};
    tick();
    EXPECT_TRUE(strip.desktop.takesClicks) << "hovered on the second screen";
    strip.desktop.pointerAt = {onSecond, 70 + 10};  // the same x on the primary's floor is no pet
    tick();
    EXPECT_FALSE(strip.desktop.takesClicks);

    // Off again: the pet comes back onto the primary screen at once.
    choose("Every Screen");
    EXPECT_TRUE(strip.stretches.empty());
    EXPECT_EQ(app->span().screenFrame(), primary);
    expectAllOn(primary);
}

TEST_F(EveryScreenTest, PetsOnAScreenThatGoesComeBackAndTheStripFollowsTheScreens) {
    store.setBoolean(keys::allScreens, true);
    store.setDictionary(keys::petCounts, {{"cat", 2}, {"fox", 2}});
    launch();
    EXPECT_EQ(strip.stretches, kStretches);
    auto& pets = app->world()->pets;
    ASSERT_EQ(pets.size(), 4u);
    const double at[] = {100, 2000, 3300, 5000};  // the last already beyond the strip's end
    for (std::size_t i = 0; i < pets.size(); ++i) pets[i]->x = at[i];
    app->world()->startFetch(pets[0], {100, 10});
    ASSERT_TRUE(app->world()->ball);
    app->world()->ball->x = 3000;

    screens.others.clear();
    screens.change();
    EXPECT_TRUE(strip.stretches.empty()) << "one screen left: the plain strip";
    EXPECT_TRUE(sameRect(strip.frame, {0, 70, 1440, 90}));
    expectAllOn({0, 0, 1440, 900});
    EXPECT_EQ(pets[0]->x, 100) << "a pet on a screen that stays keeps its place";
    EXPECT_LE(app->world()->ball->x, 1436);
    tick(10);
    expectAllOn({0, 0, 1440, 900});

    // Back, and a third screen left of the primary: the strip starts there.
    screens.others = {{kSecond, kSecond, 1}, {{-1280, 0, 1280, 1024}, {-1280, 0, 1280, 1024}, 2}};
    screens.change();
    ASSERT_EQ(strip.stretches.size(), 3u);
    EXPECT_EQ(strip.stretches[0], (StripStretch{{-1280, 0, 1280, 90}, 0, 2}));
    EXPECT_EQ(strip.stretches[2], (StripStretch{{1600, -300, 1920, 90}, 2720, 1}));
    EXPECT_EQ(app->span().screenFrame(), (RectF{0, 0, 4640, 1024}));
}

TEST_F(EveryScreenTest, AHostThatShowsOneScreenKeepsThePlainStrip) {
    strip.spans = false;
    store.setBoolean(keys::allScreens, true);
    launch();
    EXPECT_TRUE(strip.stretches.empty());
    EXPECT_EQ(app->span().screenFrame(), (RectF{0, 0, 1440, 900}));
    EXPECT_TRUE(sameRect(strip.frame, {0, 70, 1440, 90}));
}

}  // namespace
}  // namespace pawlane
