// "Start at Login" from the menu the tray reads over D-Bus, the entry started
// the way a session starts it (dex), and "--diagnose" beside the running app
// with and without a tray, without any display, and with secrets about.
#include <QDBusConnection>
#include <QDBusConnectionInterface>

#include <signal.h>
#include <unistd.h>

#include <functional>

#include "menu_fixture.h"
#include "tray_reader.h"

namespace desktop {
namespace {

std::string readText(const std::string& path) {
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

bool waitUntil(int timeoutMs, const std::function<bool()>& ok) {
    for (int waited = 0; waited <= timeoutMs; waited += 50) {
        if (ok()) return true;
        sleepMs(50);
    }
    return false;
}

class StartAtLogin : public TrayVariants {
protected:
    QString itemOf(const Child& app) const { return QStringLiteral("org.kde.StatusNotifierItem-%1-1").arg(app.pid()); }
    // The row's check mark as the tray reads it: 0 or 1, -1 while there is no menu.
    int mark(const QString& item) {
        const auto layout = reader_.layout(item);
        const MenuRow* row = layout ? layout->second.child("Start at Login") : nullptr;
        return row ? row->toggleState() : -1;
    }
    bool choose(const QString& item, const QString& title) {
        const auto layout = reader_.layout(item);
        const MenuRow* row = layout ? layout->second.child(title) : nullptr;
        return row && reader_.click(item, row->id);
    }
    std::string entry() const { return dir_ + "/config/autostart/pawlane.desktop"; }

    TrayReader reader_;
};

TEST_P(StartAtLogin, TheRowWritesTheEntryAndItsMarkFollowsTheFile) {
    writePreferences(R"("petCounts": {"shiba": 1})");
    auto app = startApp();
    ASSERT_TRUE(waitForStrip(*app)) << app->err();
    const QString item = itemOf(*app);
    ASSERT_TRUE(waitUntil(3000, [&] { return mark(item) == 0; })) << "no unchecked row: " << mark(item);

    ASSERT_TRUE(choose(item, "Start at Login"));
    ASSERT_TRUE(waitUntil(3000, [&] { return mark(item) == 1; }));
    const std::string written = readText(entry());
    EXPECT_NE(written.find("\nExec=" + std::string(PAWLANE_BINARY) + "\n"), std::string::npos) << written;
    EXPECT_NE(written.find("\nX-Pawlane-Autostart=true\n"), std::string::npos) << written;
    if (const std::string validate = toolPath("desktop-file-validate"); !validate.empty()) {
        EXPECT_EQ(sh(validate + " " + entry()), 0) << written;
    }

    // Removed by hand: the menu shows it without being touched.
    ASSERT_EQ(::unlink(entry().c_str()), 0);
    EXPECT_TRUE(waitUntil(3000, [&] { return mark(item) == 0; })) << "the mark stayed after the file went";

    // The user's own entry, written by hand: checked, and unchecking only hides it.
    const std::string mine = "[Desktop Entry]\nType=Application\nName=Pets\nExec=pawlane\n";
    std::ofstream(entry()) << mine;
    ASSERT_TRUE(waitUntil(3000, [&] { return mark(item) == 1; })) << "the user's entry does not show";
    ASSERT_TRUE(choose(item, "Start at Login"));
    ASSERT_TRUE(waitUntil(3000, [&] { return mark(item) == 0; }));
    EXPECT_EQ(readText(entry()), "[Desktop Entry]\nHidden=true\nType=Application\nName=Pets\nExec=pawlane\n");

    // A folder that cannot be written: a clear message, and nothing changes.
    sh("rm -rf " + dir_ + "/config/autostart && echo x > " + dir_ + "/config/autostart");
    ASSERT_TRUE(waitUntil(3000, [&] { return mark(item) == 0; }));
    ASSERT_TRUE(choose(item, "Start at Login"));
    EXPECT_TRUE(app->waitForOutput("pawlane: Start at Login can't be changed: The folder " + dir_ +
                                       "/config/autostart can't be made",
                                   3000, true))
        << app->err();
    EXPECT_TRUE(waitForPopup(*app, 60)) << "no alert";
    sh("xdotool key Return");
    EXPECT_TRUE(waitNoPopup(*app));
    EXPECT_EQ(mark(item), 0);
    EXPECT_EQ(readText(dir_ + "/config/autostart"), "x\n");
    EXPECT_TRUE(app->running());
}

TEST_P(StartAtLogin, ASessionStartsPawlaneFromTheWrittenEntry) {
    const std::string dex = toolPath("dex");
    if (dex.empty()) {
        if (const char* ci = std::getenv("CI"); ci && std::string(ci) == "true") FAIL() << "dex is missing";
        GTEST_SKIP() << "dex is not installed (scripts/install-deps.sh)";
    }
    // A copy in a folder whose name needs quoting on the Exec line.
    const std::string copy = dir_ + "/my pets/pawlane";
    ASSERT_EQ(sh("mkdir -p '" + dir_ + "/my pets' && cp " + PAWLANE_BINARY + " '" + copy + "'"), 0);
    writePreferences(R"("petCounts": {"shiba": 1})");
    auto app = std::make_unique<Child>(std::vector<std::string>{copy}, appEnv(), dir_ + "/app");
    ASSERT_TRUE(waitForStrip(*app)) << app->err();
    const QString item = itemOf(*app);
    ASSERT_TRUE(waitUntil(3000, [&] { return mark(item) == 0; }));
    ASSERT_TRUE(choose(item, "Start at Login"));
    ASSERT_TRUE(waitUntil(3000, [&] { return mark(item) == 1; }));
    ASSERT_TRUE(choose(item, "Quit"));
    ASSERT_EQ(app->waitExit(3000), std::optional<int>(0));

    // The session's autostart pass, with no system-wide entries to start besides.
    auto env = appEnv();
    env["XDG_CONFIG_DIRS"] = dir_ + "/no-system-entries";
    Child session({dex, "--autostart", "--environment", "openbox"}, env, dir_ + "/dex");
    QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
    QString started;
    waitUntil(8000, [&] {
        for (const QString& name : bus->registeredServiceNames().value())
            if (name.startsWith("org.kde.StatusNotifierItem-") && name != item) started = name;
        return !started.isEmpty();
    });
    ASSERT_FALSE(started.isEmpty()) << "nothing started: " << session.out() << session.err();
    const pid_t pid = pid_t(bus->servicePid(started).value());
    EXPECT_EQ(readText("/proc/" + std::to_string(pid) + "/cmdline"), copy + std::string(1, '\0'));
    EXPECT_TRUE(waitUntil(3000, [&] { return mark(started) == 1; }));
    ASSERT_TRUE(choose(started, "Quit"));
    EXPECT_TRUE(waitUntil(3000, [&] { return ::kill(pid, 0) != 0; }));
}

INSTANTIATE_TEST_SUITE_P(Desktops, StartAtLogin, ::testing::Values(Tray::None), trayName);

using Diagnose = TrayVariants;

TEST_P(Diagnose, TheReportSaysWhatThisXServerOffersWhileTheAppRuns) {
    writePreferences(R"("petCounts": {"shiba": 1})");
    auto app = startApp();
    ASSERT_TRUE(waitForStrip(*app)) << app->err();
    const std::string prefs = readText(dir_ + "/config/pawlane/preferences.json");
    auto run = startApp({"--diagnose"}, "diagnose");
    ASSERT_EQ(run->waitExit(10000), std::optional<int>(0)) << run->err();
    const std::string report = run->out();
    const char* display = std::getenv("DISPLAY");
    const struct {
        const char* label;
        std::string says;
    } table[] = {
        {"version", "Pawlane 0.1.0"},
        {"strip", "X11 strip: no Wayland session"},
        {"wayland", "none (WAYLAND_DISPLAY is not set)"},
        {"x display", std::string(display ? display : "?") + " (X server)"},
        {"status area", withTray() ? "XEmbed tray" : "none"},
        {"gnome helper", "not running"},
        {"sign-in session", "none"},
    };
    for (const auto& row : table) EXPECT_EQ(reportLine(report, row.label), row.says) << report;
    EXPECT_EQ(reportLine(report, "settings").rfind(dir_ + "/config/pawlane/preferences.json read, keys: ", 0), 0u)
        << report;
    EXPECT_NE(reportLine(report, "settings").find("petCounts"), std::string::npos) << report;
    const std::string screen = reportLine(report, "screen");
    const std::string tail = "1440x900 at 0,0, scale 1, primary (xcb)";
    EXPECT_TRUE(screen.size() > tail.size() && screen.compare(screen.size() - tail.size(), tail.size(), tail) == 0)
        << report;
    EXPECT_EQ(reportLine(report, "layer shell"), "(no layer shell line)");
    // It started no strip and changed nothing.
    EXPECT_TRUE(app->running());
    EXPECT_EQ(x_->windowsOf(run->pid()).size(), 0u);
    EXPECT_EQ(readText(dir_ + "/config/pawlane/preferences.json"), prefs);
    EXPECT_FALSE(std::ifstream(dir_ + "/config/autostart/pawlane.desktop").good());
}

INSTANTIATE_TEST_SUITE_P(Desktops, Diagnose, ::testing::Values(Tray::None, Tray::Trayer), trayName);

// Once is enough: without a display there is no tray either.
using DiagnoseOnce = TrayVariants;

TEST_P(DiagnoseOnce, WithoutAnyDisplayItSaysSoAndPrintsTheRest) {
    auto run = startApp({"--diagnose"}, "diagnose", {{"DISPLAY", "\x01unset"}});
    ASSERT_EQ(run->waitExit(10000), std::optional<int>(0)) << run->err();
    const std::string report = run->out();
    EXPECT_EQ(reportLine(report, "x display"), "none (DISPLAY is not set)") << report;
    EXPECT_EQ(reportLine(report, "display"), "none reachable; what follows needs no display") << report;
    EXPECT_EQ(reportLine(report, "screens"), "none seen") << report;
    EXPECT_EQ(reportLine(report, "settings"), dir_ + "/config/pawlane/preferences.json not found (the defaults apply)");
    EXPECT_NE(reportLine(report, "backend"), "(no backend line)");
}

TEST_P(DiagnoseOnce, NoSecretIsEverPrinted) {
    ASSERT_EQ(sh("mkdir -p " + dir_ + "/data/Pawlane"), 0);
    std::ofstream(dir_ + "/data/Pawlane/sb-example-auth-token")
        << R"({"access_token":"ACCESS-SECRET","refresh_token":"REFRESH-SECRET","user":{"email":"me@example.org"}})";
    auto run = startApp({"--diagnose"}, "diagnose",
                        {{"PAWLANE_SUPABASE_URL", "https://example.supabase.co"},
                         {"PAWLANE_SUPABASE_KEY", "ANON-KEY-SECRET"}});
    ASSERT_EQ(run->waitExit(10000), std::optional<int>(0)) << run->err();
    const std::string said = run->out() + run->err();
    EXPECT_EQ(reportLine(said, "sign-in session"), "present") << said;
    EXPECT_EQ(reportLine(said, "backend"), "configured") << said;
    for (const char* secret : {"SECRET", "me@example.org", "access_token"})
        EXPECT_EQ(said.find(secret), std::string::npos) << secret << " in:\n" << said;
}

INSTANTIATE_TEST_SUITE_P(Desktops, DiagnoseOnce, ::testing::Values(Tray::None), trayName);

}  // namespace
}  // namespace desktop
