// Coming back to a running program without a status area: a second start shows
// hidden pets and opens the menu at the pointer, and a launch on a desktop with
// no status area tells once where the menu is.
#include <gtest/gtest.h>

#include <cctype>
#include <optional>

#include "app/app_delegate.h"
#include "app/command_line.h"
#include "settings/settings.h"
#include "support/fake_desktop.h"
#include "support/manual_clock.h"
#include "support/manual_main_queue.h"
#include "support/memory_preferences_store.h"
#include "support/recording_log.h"
#include "support/scripted_random.h"

namespace pawlane {
namespace {

struct OneScreen final : Screens {
    std::optional<ScreenGeometry> primary() const override {
        return ScreenGeometry{{0, 0, 1440, 900}, {0, 70, 1440, 830}};
    }
    void observe(std::function<void()>) override {}
};

struct Strip final : StripHost {
    FakeDesktop desktop;
    std::function<RectF()> source;
    bool shown = false;
    PointF fromScreen(PointF p) const override { return desktop.fromScreen(p); }
    void setTakesClicks(bool on) override { desktop.setTakesClicks(on); }
    void refreshFrame() override {}
    RootLayer& rootLayer() override { return desktop.root; }
    void setFrameSource(std::function<RectF()> s) override { source = std::move(s); }
    void setShown(bool on) override { shown = on; }
    bool isShown() const override { return shown; }
    void setPointerHandler(StripPointerHandler*) override {}
};

struct Status final : StatusItem {
    Menu menu;
    std::vector<PointF> popups;
    void setIcon(const Species&) override {}
    void setMenu(const Menu& m) override { menu = m; }
    void popUpMenu(PointF at) override { popups.push_back(at); }
};

struct NoTimers final : RepeatingTimers {
    std::size_t every(double, double, std::function<void()>) override { return 0; }
    void setRunning(std::size_t, bool) override {}
};

struct NoSession final : SessionEvents {
    void observe(std::function<void(SessionEvent)>, bool) override {}
};

struct Offline final : SocialLink {
    bool isSignedIn() const override { return false; }
    void syncNow() override {}
};

class Reopen : public ::testing::Test {
protected:
    Reopen() : queue(clock), settings(store) {}

    AppDelegate& launch() {
        app = std::make_unique<AppDelegate>(AppServices{.settings = settings,
                                                        .clock = clock,
                                                        .random = random,
                                                        .queue = queue,
                                                        .screens = screens,
                                                        .desktop = strip.desktop,
                                                        .strip = strip,
                                                        .statusItem = status,
                                                        .timers = timers,
                                                        .session = session,
                                                        .log = log,
                                                        .trace = trace,
                                                        .social = social,
                                                        .quit = [] {},
                                                        .importFromCode = {},
                                                        .trayHostPresent = trayHost,
                                                        .notify = notify,
                                                        .pointerNow = pointerNow});
        app->applicationDidFinishLaunching();
        return *app;
    }
    bool menuSays(const std::string& title) const { return findEntry(status.menu, title) != nullptr; }

    ManualClock clock;
    ManualMainQueue queue;
    ScriptedRandom random;
    MemoryPreferencesStore store;
    Settings settings;
    OneScreen screens;
    Strip strip;
    Status status;
    NoTimers timers;
    NoSession session;
    RecordingLog log;
    RecordingTrace trace;
    Offline social;
    std::function<bool()> trayHost;
    std::function<void(const std::string&, const std::string&, std::function<void()>)> notify;
    std::function<PointF()> pointerNow;
    std::unique_ptr<AppDelegate> app;
};

TEST_F(Reopen, HiddenPetsComeBackStoredAndTheMenuOpensAtThePointer) {
    store.setBoolean(keys::petsHidden, true);
    AppDelegate& a = launch();
    ASSERT_FALSE(strip.shown);
    ASSERT_TRUE(menuSays("Show Pets"));
    strip.desktop.pointerAt = {700, 40};

    a.reopen();
    EXPECT_TRUE(strip.shown);
    EXPECT_FALSE(settings.petsHidden());
    EXPECT_EQ(store.findBoolean(keys::petsHidden), std::optional<bool>(false)) << "stored, not only shown";
    EXPECT_TRUE(menuSays("Hide Pets")) << "the menu that opens already offers hiding again";
    ASSERT_EQ(status.popups.size(), 1u);
    EXPECT_EQ(status.popups[0].x, 700);
    EXPECT_EQ(status.popups[0].y, 40);

    // Shown already: only the menu opens; nothing is written.
    const auto before = store.snapshot();
    pointerNow = [] { return PointF{20, 800}; };  // asked now, when the platform can
    launch();
    app->reopen();
    EXPECT_TRUE(strip.shown);
    ASSERT_EQ(status.popups.size(), 2u);
    EXPECT_EQ(status.popups[1].x, 20);
    EXPECT_EQ(store.snapshot(), before);
}

struct NoticeCase {
    const char* what;
    bool trayHost;
    bool notificationServer;
    bool hidden;
    int notified;
    int logged;
    const char* mentions;
};

class LaunchNotice : public Reopen, public ::testing::WithParamInterface<NoticeCase> {};

TEST_P(LaunchNotice, WithoutAStatusAreaTheLaunchTellsOnceWhereTheMenuIs) {
    const NoticeCase& c = GetParam();
    store.setBoolean(keys::petsHidden, c.hidden);
    int notified = 0;
    std::string body;
    trayHost = [&] { return c.trayHost; };
    notify = [&](const std::string&, const std::string& text, std::function<void()> unseen) {
        ++notified;
        body = text;
        if (!c.notificationServer) unseen();
    };
    launch();
    queue.advance(AppDelegate::kTrayGraceSeconds - 0.5);
    EXPECT_EQ(notified, 0) << "a panel starting with the session gets a moment";
    queue.advance(600);
    EXPECT_EQ(notified, c.notified);
    EXPECT_EQ(int(log.lines.size()), c.logged);
    EXPECT_EQ(trace.lines, log.lines);
    if (c.notified) {
        EXPECT_NE(body.find(c.mentions), std::string::npos) << body;
    }
    if (c.logged) {
        EXPECT_NE(log.lines[0].find(c.mentions), std::string::npos) << log.lines[0];
    }
}

INSTANTIATE_TEST_SUITE_P(
    Desktops, LaunchNotice,
    ::testing::Values(NoticeCase{"status area", true, true, false, 0, 0, ""},
                      NoticeCase{"notification server", false, true, false, 1, 0, "right-click any pet"},
                      NoticeCase{"only the log", false, false, false, 1, 1, "right-click any pet"},
                      NoticeCase{"pets hidden", false, false, true, 1, 1, "start Pawlane again"}),
    [](const auto& info) {
        std::string name;
        for (const char* p = info.param.what; *p; ++p)
            if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
        return name;
    });

TEST(ShowPetsArgument, IsAnInteractiveStartThatKeepsItsUrls) {
    const Command plain = parseCommandLine({"pawlane"});
    EXPECT_FALSE(plain.showPets);
    const Command action = parseCommandLine({"pawlane", "--show-pets", "pawlane://auth-callback?code=x"});
    EXPECT_EQ(action.kind, Command::Kind::Interactive);
    EXPECT_TRUE(action.showPets);
    EXPECT_EQ(action.urls, std::vector<std::string>{"pawlane://auth-callback?code=x"});
    // A developer switch still wins, and the program path is no argument.
    EXPECT_EQ(parseCommandLine({"pawlane", "--show-pets", "--selftest"}).kind, Command::Kind::SelfTest);
    EXPECT_FALSE(parseCommandLine({"--show-pets"}).showPets);
}

}  // namespace
}  // namespace pawlane
