// What the menu and its dialogs show and do: check marks on the pack rows,
// Return in the designer's drop-downs and colour dialog, adopting a pet into a
// pack written above the limit, and typing into the sign-in window at once.
#include "custom/pet_codes.h"
#include "menu_fixture.h"

namespace desktop {
namespace {

using MenuDialogs = TrayVariants;

// Check marks in the leading column of a menu: inside where a check box's
// frame stands (x 8 to 21, the emoji after it), marks taller than a frame's
// or a separator's line. An empty box is no check.
int checkMarks(const Shot& shot) {
    const int x0 = shot.area.x + 10, x1 = shot.area.x + std::min(19, shot.area.w / 4);
    const Rgb background = shot.at(x0, shot.area.y + shot.area.h / 2);
    int marks = 0, run = 0;
    for (int y = shot.area.y + 3; y < shot.area.y + shot.area.h - 3; ++y) {
        bool drawn = false;
        for (int x = x0; x < x1 && !drawn; ++x) {
            const Rgb p = shot.at(x, y);
            drawn = std::abs(p.r - background.r) + std::abs(p.g - background.g) + std::abs(p.b - background.b) > 60;
        }
        run = drawn ? run + 1 : 0;
        if (run == 4) ++marks;
    }
    return marks;
}

std::optional<Rect> otherPopup(XSession& x, Child& app, const Rect& besides, int minHeight, int timeoutMs = 3000) {
    for (int waited = 0; waited <= timeoutMs; waited += 50) {
        for (const Rect& r : x.windowsOf(app.pid()))
            if (r.w < x.screen().w && r.h >= minHeight && !(r == besides)) return r;
        sleepMs(50);
    }
    return std::nullopt;
}

TEST_P(MenuDialogs, AnimalsRowsWithPetsShowACheckMark) {
    startBackdrop();
    writePreferences(R"("petCounts": {"shiba": 1, "cat": 2, "fox": 0}, "speedIdx": 0)");
    auto app = startApp();
    ASSERT_TRUE(waitForStrip(*app)) << app->err();

    sh("xdotool mousemove 300 200");
    auto again = startApp({}, "again");
    ASSERT_EQ(again->waitExit(5000), std::optional<int>(0));
    const auto menu = waitForPopup(*app);
    ASSERT_TRUE(menu);
    // Hovering "Animals" opens its submenu with nothing in it highlighted. The
    // pointer glides onto the row as a hand moves it, in many small motions:
    // a menu opened where the app never saw the pointer (it stayed off our
    // windows) takes a few motions before it counts one as a move (Qt 6.8 on).
    std::string glide = "xdotool";
    for (int step = 9; step >= 0; --step)
        glide += " mousemove " + std::to_string(menu->x + 40 - 2 * step) + " " + std::to_string(menu->y + 14) +
                 " sleep 0.02";
    sh(glide);
    const auto animals = otherPopup(*x_, *app, *menu, 150);
    ASSERT_TRUE(animals) << "the Animals submenu did not open";
    sleepMs(300);
    const Shot shot = x_->grab(*animals);
    shot.save(shotPath(dir_, withTray() ? "menu-animals-tray.ppm" : "menu-animals.ppm"));
    x_->grab(Rect{menu->x, menu->y, animals->x + animals->w - menu->x,
                  std::max(menu->h, animals->y + animals->h - menu->y)})
        .save(shotPath(dir_, "menu-open.ppm"));
    EXPECT_EQ(checkMarks(shot), 2) << "shiba and cat, and nothing else, carry a check";
    sh("xdotool key Escape Escape");
}

TEST_P(MenuDialogs, ReturnInAnOpenDropDownOrColourDialogOnlyChooses) {
    startBackdrop();
    writePreferences(R"("petCounts": {"shiba": 1}, "speedIdx": 0)");
    auto app = startApp();
    ASSERT_TRUE(waitForStrip(*app)) << app->err();
    sh("xdotool mousemove 300 200");
    auto again = startApp({}, "again");
    ASSERT_EQ(again->waitExit(5000), std::optional<int>(0));
    ASSERT_TRUE(waitForPopup(*app));
    sleepMs(200);
    sh("xdotool key Down Down Down Return");  // "Design My Pet…"
    std::optional<Rect> designer;
    for (int waited = 0; waited < 4000 && !designer; waited += 50) {
        for (const Rect& r : x_->windowsOf(app->pid()))
            if (r.w == 360 && r.h == 520) designer = r;
        if (!designer) sleepMs(50);
    }
    ASSERT_TRUE(designer) << "no designer window";
    sleepMs(300);
    auto savedPets = [&] { return customPets(preferences(dir_)); };

    // "Base:" (two tabs from the pet chooser): Space opens the list, Down and
    // Return choose "Corgi". Nothing is saved.
    sh("xdotool key Tab Tab space");
    ASSERT_TRUE(otherPopup(*x_, *app, *designer, 30)) << "the Base: list did not open";
    sleepMs(200);
    sh("xdotool key Down Return");
    sleepMs(700);
    EXPECT_EQ(savedPets().size(), 0u) << "Return in the open list saved the pet";

    // Return with the list closed saves, with the corgi chosen above.
    sh("xdotool key Return");
    for (int waited = 0; waited < 3000 && savedPets().size() < 1; waited += 100) sleepMs(100);
    ASSERT_EQ(savedPets().size(), 1u) << "Return did not save";
    EXPECT_EQ(savedPets()[0].value("shape", ""), "corgi");

    // "New Pet…" chosen in the open Pet: list with Return starts a new pet and saves nothing.
    sh("xdotool key shift+Tab shift+Tab space");
    ASSERT_TRUE(otherPopup(*x_, *app, *designer, 30)) << "the Pet: list did not open";
    sleepMs(200);
    sh("xdotool key Home Return");
    sleepMs(700);
    EXPECT_EQ(savedPets().size(), 1u) << "choosing New Pet… saved another pet";

    // Return in the colour dialog takes the colour and closes it; it does not save.
    sh("xdotool key Tab Tab Tab space");
    const auto dialog = otherPopup(*x_, *app, *designer, 100);
    ASSERT_TRUE(dialog) << "no colour dialog";
    sleepMs(300);
    sh("xdotool key Return");
    for (int waited = 0; waited < 3000 && otherPopup(*x_, *app, *designer, 100, 0); waited += 100) sleepMs(100);
    sleepMs(500);
    EXPECT_EQ(savedPets().size(), 1u) << "Return in the colour dialog saved a pet";

    sh("xdotool key Return");
    for (int waited = 0; waited < 3000 && savedPets().size() < 2; waited += 100) sleepMs(100);
    EXPECT_EQ(savedPets().size(), 2u) << "Return in the window no longer saves";
}

TEST_P(MenuDialogs, AdoptingIntoAPackOfTwelveGivesTheNewPetItsPlace) {
    startBackdrop();
    writePreferences(R"("petCounts": {"shiba": 3, "cat": 3, "fox": 3, "rabbit": 3}, "speedIdx": 0)");
    auto app = startApp();
    ASSERT_TRUE(waitForStrip(*app)) << app->err();

    pawlane::CustomPetDef shared;
    shared.name = "Salt & Pepper";
    shared.collarHex = "#12EE34";
    const auto code = pawlane::petCode(shared);
    ASSERT_TRUE(code);

    sh("xdotool mousemove 300 200");
    auto again = startApp({}, "again");
    ASSERT_EQ(again->waitExit(5000), std::optional<int>(0));
    const auto menu = waitForPopup(*app);
    ASSERT_TRUE(menu);
    sleepMs(200);
    sh("xdotool key Down Down Down Down Return");  // "Add Pet from Code…"
    const auto prompt = waitForPopup(*app, 60, 3000, *menu);
    ASSERT_TRUE(prompt) << "no code dialog";
    sleepMs(300);
    sh("xdotool type --delay 2 '" + *code + "'");
    sleepMs(200);
    x_->grab(*prompt).save(shotPath(dir_, "add-pet-from-code.ppm"));
    sh("xdotool key Return");

    const std::string said =
        "pawlane: dialog: Salt & Pepper joined your pack! | Your pack was full, so 3 pets stepped aside. Adjust the "
        "numbers under Animals in the menu.\n";
    EXPECT_TRUE(app->waitForOutput(said, 4000, true)) << app->err();
    const auto dialog = waitForPopup(*app, 60, 3000, *prompt);
    ASSERT_TRUE(dialog) << "no dialog after adding";
    sleepMs(300);
    x_->grab(*dialog).save(shotPath(dir_, "pet-joined.ppm"));

    const auto prefs = preferences(dir_);
    const auto pets = customPets(prefs);
    ASSERT_EQ(pets.size(), 1u) << prefs.dump();
    const std::string key = "custom:" + pets[0].value("id", "");
    EXPECT_EQ(prefs["petCounts"].value(key, 0), 1) << prefs.dump();
    int total = 0;
    for (const auto& [id, n] : prefs["petCounts"].items()) total += n.get<int>();
    EXPECT_EQ(total, 10) << prefs.dump();

    // The new pet runs on the strip: its collar shows there.
    const auto strip = waitForStrip(*app, 0);
    ASSERT_TRUE(strip);
    bool collar = false;
    for (int look = 0; look < 30 && !collar; ++look) {
        for (const Rgb& p : x_->grab(*strip).pixels) collar = collar || p == Rgb{0x12, 0xEE, 0x34};
        if (!collar) sleepMs(100);
    }
    EXPECT_TRUE(collar) << "the adopted pet is not on the strip";
    sh("xdotool key Return");
}

TEST_P(MenuDialogs, SignInTakesAnAddressTypedStraightAway) {
    auto backend = std::make_unique<Child>(std::vector<std::string>{AUTH_BINARY}, std::map<std::string, std::string>{},
                                           dir_ + "/backend");
    ASSERT_TRUE(backend->waitForOutput("ready ", 3000));
    const std::string ready = backend->out();
    const std::string port = ready.substr(ready.find("ready ") + 6, ready.find('\n') - ready.find("ready ") - 6);
    const std::map<std::string, std::string> project{{"PAWLANE_SUPABASE_URL", "http://127.0.0.1:" + port},
                                                     {"PAWLANE_SUPABASE_KEY", "local-key"}};
    startBackdrop();
    writePreferences(R"("petCounts": {"shiba": 1}, "speedIdx": 0)");
    auto app = startApp({}, "app", project);
    ASSERT_TRUE(waitForStrip(*app)) << app->err();
    sh("xdotool mousemove 300 200");
    auto again = startApp({}, "again", project);
    ASSERT_EQ(again->waitExit(5000), std::optional<int>(0));
    const auto menu = waitForPopup(*app);
    ASSERT_TRUE(menu);
    sleepMs(200);
    // "Sign In…", after the twelve rows above it.
    sh("xdotool key Down Down Down Down Down Down Down Down Down Down Down Down Down Return");
    std::optional<Rect> window;
    for (int waited = 0; waited < 4000 && !window; waited += 50) {
        for (const Rect& r : x_->windowsOf(app->pid()))
            if (r.w == 340 && r.h >= 260) window = r;
        if (!window) sleepMs(50);
    }
    ASSERT_TRUE(window) << "no sign-in window";
    sleepMs(300);

    // No click into the window: the keys go where the window put the focus.
    sh("xdotool type --delay 2 'ann@example.org'");
    sleepMs(200);
    x_->grab(*window).save(shotPath(dir_, withTray() ? "sign-in-typed-tray.ppm" : "sign-in-typed.ppm"));
    sh("xdotool key Tab space");  // on to "Send Code"
    EXPECT_TRUE(backend->waitForOutput("request POST /auth/v1/otp", 4000)) << "no code asked for\n" << backend->out();
    EXPECT_NE(backend->out().find(R"("email":"ann@example.org")"), std::string::npos) << backend->out();
}

INSTANTIATE_TEST_SUITE_P(Desktops, MenuDialogs, ::testing::Values(Tray::None, Tray::Trayer), trayName);

}  // namespace
}  // namespace desktop
