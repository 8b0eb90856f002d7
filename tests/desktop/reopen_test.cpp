// The way back with or without a status area: hiding the pets and starting the
// program again (or choosing the launcher's "Show Pets") brings them back with
// the menu open; the menu's Ctrl keys work while it is open.
#include <chrono>

#include "menu_fixture.h"

namespace desktop {
namespace {

using Reopen = TrayVariants;

TEST_P(Reopen, HiddenPetsComeBackWithTheMenuOnASecondStartAndCtrlKeysWorkInIt) {
    const auto started = std::chrono::steady_clock::now();
    SlowShiba run = startSlowShiba();
    ASSERT_TRUE(run.strip) << run.app->err();
    Child& app = *run.app;

    // Hide Pets with Ctrl+H in the menu opened on the pet: nothing of ours is left on screen.
    ASSERT_TRUE(clickPet(*run.strip, 3));
    ASSERT_TRUE(waitForPopup(app)) << "no menu on the pet";
    sleepMs(200);
    sh("xdotool key ctrl+h");
    EXPECT_TRUE(waitStripGone(app)) << "Ctrl+H left the strip up";
    EXPECT_TRUE(waitHidden(true));
    EXPECT_TRUE(waitNoPopup(app)) << "the menu stayed open";

    // Starting Pawlane again brings them back and opens the menu at the pointer.
    sh("xdotool mousemove 400 300");
    startAgain(false, "second");
    EXPECT_TRUE(waitForStrip(app)) << "the pets did not come back";
    EXPECT_TRUE(waitHidden(false)) << "petsHidden was not stored as false";
    const auto menu = waitForPopup(app);
    ASSERT_TRUE(menu) << "no menu after the second start";
    EXPECT_NEAR(menu->x, 400, 40);
    sleepMs(200);
    x_->grab(*menu).save(shotPath(dir_, withTray() ? "menu-reopened-tray.ppm" : "menu-reopened.ppm"));

    // Without a status area the user was told where the menu is; with one, not.
    const auto since = std::chrono::steady_clock::now() - started;
    if (since < std::chrono::seconds(4)) sleepMs(int(4000 - std::chrono::duration_cast<std::chrono::milliseconds>(since).count()));
    EXPECT_EQ(app.err().find(kNotice) != std::string::npos, !withTray()) << app.err();

    // Ctrl+Q in the open menu quits.
    sh("xdotool key ctrl+q");
    EXPECT_EQ(app.waitExit(3000), std::optional<int>(0)) << "Ctrl+Q did not quit";
}

TEST_P(Reopen, TheLaunchersShowPetsActionBringsThePetsAndTheMenuRunningOrNot) {
    startBackdrop();
    writePreferences(R"("petCounts": {"shiba": 1}, "speedIdx": 0, "petsHidden": true)");
    const auto argv = showPetsAction();
    ASSERT_FALSE(argv.empty());
    sh("xdotool mousemove 500 300");
    // Not running yet: the action starts the program with its pets shown.
    auto app = startApp(std::vector<std::string>(argv.begin() + 1, argv.end()));
    ASSERT_TRUE(waitForStrip(*app)) << app->err();
    EXPECT_TRUE(waitHidden(false));
    ASSERT_TRUE(waitForPopup(*app)) << "no menu from the launcher action";
    sh("xdotool key Escape");
    ASSERT_TRUE(waitNoPopup(*app));

    // Hidden again through the menu (Hide Pets is the twelfth entry), then the
    // action on the running program.
    startAgain(false, "menu");
    ASSERT_TRUE(waitForPopup(*app));
    sleepMs(200);
    sh("xdotool key Down Down Down Down Down Down Down Down Down Down Down Down Return");
    ASSERT_TRUE(waitStripGone(*app));
    ASSERT_TRUE(waitHidden(true));
    startAgain(true, "action");
    EXPECT_TRUE(waitForStrip(*app)) << "the action did not bring the pets back";
    EXPECT_TRUE(waitHidden(false));
    EXPECT_TRUE(waitForPopup(*app)) << "no menu from the action";
    sh("xdotool key Escape");
    EXPECT_TRUE(app->running());
}

TEST_P(Reopen, ADesktopNotificationSaysWhereTheMenuIsWhenThereIsNoStatusArea) {
    Child server({NOTIFICATIONS_BINARY}, {}, dir_ + "/notifications");
    ASSERT_TRUE(server.waitForOutput("ready", 3000)) << server.err();
    writePreferences(R"("petCounts": {"shiba": 1})");
    auto app = startApp();
    ASSERT_TRUE(waitForStrip(*app)) << app->err();
    const std::string shown =
        "notify Pawlane's menu is on your pets | This desktop shows no status icons: right-click any pet for the "
        "menu.\n";
    if (withTray()) {
        sleepMs(4500);
        EXPECT_EQ(server.out(), "ready\n");
    } else {
        EXPECT_TRUE(server.waitForOutput(shown, 6000)) << server.out();
        sleepMs(300);
        EXPECT_EQ(server.out(), "ready\n" + shown) << "told more than once";
    }
    EXPECT_EQ(app->err().find(kNotice), std::string::npos) << "a shown notification needs no log line";
}

TEST_P(Reopen, TheTrayIconsMenuTakesTheCtrlKeysToo) {
    if (!withTray()) GTEST_SKIP() << "needs the tray";
    writePreferences(R"("petCounts": {"shiba": 1})");
    auto app = startApp();
    ASSERT_TRUE(waitForStrip(*app)) << app->err();
    // trayer sits at the top right; our icon is the only one in it.
    std::optional<Rect> icon;
    for (int waited = 0; waited < 3000 && !icon; waited += 50) {
        for (const Rect& r : x_->windowsOf(app->pid()))
            if (r.y < 40 && r.w < 64 && r.h < 64) icon = r;
        if (!icon) sleepMs(50);
    }
    ASSERT_TRUE(icon) << "no icon in the tray";
    sh("xdotool mousemove " + std::to_string(icon->x + icon->w / 2) + " " + std::to_string(icon->y + icon->h / 2) +
       " sleep 0.1 click 3");
    ASSERT_TRUE(waitForPopup(*app)) << "no menu on the tray icon";
    sleepMs(200);
    sh("xdotool key ctrl+h");
    EXPECT_TRUE(waitStripGone(*app));
    EXPECT_TRUE(waitHidden(true));
    EXPECT_TRUE(waitNoPopup(*app));
}

INSTANTIATE_TEST_SUITE_P(Desktops, Reopen, ::testing::Values(Tray::None, Tray::Trayer), trayName);

}  // namespace
}  // namespace desktop
