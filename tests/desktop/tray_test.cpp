// The status icon and its menu under real tray hosts, as run_tray_tests.sh
// sets them up: xfce4-panel (StatusNotifierItem and XEmbed), trayer (XEmbed
// only), waybar on a headless sway. The menu is driven through the host's own
// menu with the keyboard, and checked with a D-Bus reader that asks the item
// what a host asks.
#include <nlohmann/json.hpp>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>

#include <QImage>
#include <xcb/xcb.h>

#include "desktop_fixture.h"
#include "tray_reader.h"

namespace desktop {
namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

bool waitUntil(int timeoutMs, const std::function<bool()>& done) {
    for (int waited = 0; waited <= timeoutMs; waited += 50) {
        if (done()) return true;
        sleepMs(50);
    }
    return false;
}

std::string slurp(const std::string& path) {
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

double luma(const Rgb& c) { return 0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b; }

bool near(const Rgb& a, const Rgb& b) { return std::abs(luma(a) - luma(b)) < 16; }

// Mapped override-redirect windows at the top of the stack: popup menus.
std::vector<Rect> popups() {
    std::vector<Rect> out;
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return out;
    }
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t root = screen->root;
    if (auto* tree = xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr)) {
        const xcb_window_t* kids = xcb_query_tree_children(tree);
        for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
            auto* a = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, kids[i]), nullptr);
            auto* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, kids[i]), nullptr);
            if (a && g && a->override_redirect && a->map_state == XCB_MAP_STATE_VIEWABLE && g->width > 40 &&
                g->height > 40 && g->width < screen->width_in_pixels)  // the pets' strip is unmanaged too
                out.push_back(Rect{g->x, g->y, g->width, g->height});
            free(a);
            free(g);
        }
        free(tree);
    }
    xcb_disconnect(c);
    return out;
}

// Pixels of the shot a person can tell from `panel`.
int standingOut(const Shot& shot, Rgb panel) {
    int n = 0;
    for (const Rgb& p : shot.pixels) n += std::abs(luma(p) - luma(panel)) >= 64;
    return n;
}

// Where to keep pictures for the docs: PAWLANE_SHOTS, else the test's own folder.
std::string shotPath(const std::string& dir, const std::string& name) {
    const char* keep = std::getenv("PAWLANE_SHOTS");
    return (keep && *keep ? std::string(keep) : dir) + "/" + name;
}

const char* mode() {
    const char* m = std::getenv("PAWLANE_TRAY_TESTS");
    return m ? m : "";
}

// Menu rows as the status menu lays them out from the top: Animals, Random
// Pack, Design My Pet…, Add Pet from Code…, Mode.
constexpr int kModeRow = 5;

class TrayTest : public DesktopTest {
protected:
    void SetUp() override {
        if (!*mode()) GTEST_SKIP() << "needs the tray hosts of run_tray_tests.sh";
        DesktopTest::SetUp();
    }
    void TearDown() override {
        stopPanel();
        DesktopTest::TearDown();
    }

    std::unique_ptr<Child> startPetApp() {
        writePreferences(
            R"("petCounts": {"shiba": 1, "custom:a1": 2}, "speedIdx": 0,
               "customPets": {"$json": [{"id": "a1", "name": "Salt & Pepper", "shape": "dog"},
                                        {"id": "b2", "name": "Mr_Whiskers", "shape": "cat"},
                                        {"id": "c3", "name": "R&D", "shape": "dog"}]})");
        return startApp();
    }
    nlohmann::json preferences() {
        auto j = nlohmann::json::parse(slurp(dir_ + "/config/pawlane/preferences.json"), nullptr, false);
        return j.is_object() ? j : nlohmann::json::object();
    }
    // The item's bus name: as the tray's watcher lists it, else the name it takes itself.
    QString serviceOf(const Child& app) {
        if (auto listed = reader_.itemOf(app.pid())) return *listed;
        return QString("org.kde.StatusNotifierItem-%1-1").arg(app.pid());
    }
    // The item answers on the bus.
    bool waitForItem(Child& app, int timeoutMs = 5000) {
        return waitUntil(timeoutMs, [&] { return reader_.itemProperty(serviceOf(app), "Title").isValid(); });
    }

    // xfce4-panel with only its status tray, on a dark or light background.
    void startPanel(bool dark) {
        const char* v = dark ? "0.1" : "0.94";
        sh(std::string("xfconf-query -c xfce4-panel -p /panels/panel-1/background-rgba -n") +
           " -t double -s " + v + " -t double -s " + v + " -t double -s " + v + " -t double -s 1 2>/dev/null ||" +
           " xfconf-query -c xfce4-panel -p /panels/panel-1/background-rgba" +
           " -t double -s " + v + " -t double -s " + v + " -t double -s " + v + " -t double -s 1");
        panelColour_ = dark ? Rgb{26, 26, 26} : Rgb{240, 240, 240};
        panel_ = std::make_unique<Child>(std::vector<std::string>{"/usr/bin/xfce4-panel"},
                                         std::map<std::string, std::string>{}, dir_ + "/panel");
    }
    void stopPanel() {
        if (!panel_) return;
        sh("xfce4-panel --quit >/dev/null 2>&1");
        panel_->waitExit(3000);
        panel_.reset();
        waitUntil(3000, [&] { return !reader_.hostRegistered().has_value(); });
    }
    bool waitForHost(int timeoutMs = 8000) {
        return waitUntil(timeoutMs, [&] { return reader_.hostRegistered().value_or(false); });
    }
    static constexpr Rect kPanelArea{0, 0, 240, 28};
    // The icon on the panel: the box of pixels that stand out from the panel.
    std::optional<Rect> panelIcon() {
        const Shot shot = x_->grab(kPanelArea);
        if (!near(shot.at(kPanelArea.w - 5, kPanelArea.h / 2), panelColour_)) return std::nullopt;  // no panel yet
        int x0 = INT32_MAX, y0 = INT32_MAX, x1 = -1, y1 = -1;
        for (int y = 0; y < kPanelArea.h; ++y)
            for (int x = 0; x < kPanelArea.w; ++x) {
                if (std::abs(luma(shot.at(x, y)) - luma(panelColour_)) < 64) continue;
                x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
            }
        if (x1 < 0) return std::nullopt;
        return Rect{x0, y0, x1 - x0 + 1, y1 - y0 + 1};
    }
    // The panel's menu windows, left to right.
    std::vector<Rect> panelMenus(int atLeast) {
        std::vector<Rect> menus;
        waitUntil(3000, [&] {
            menus.clear();
            for (const Rect& r : popups())
                if (r.y >= kPanelArea.h) menus.push_back(r);
            return int(menus.size()) >= atLeast;
        });
        std::sort(menus.begin(), menus.end(), [](const Rect& a, const Rect& b) { return a.x < b.x; });
        return menus;
    }
    // Right-click on the icon, then down to Mode and into its submenu.
    std::optional<Rect> openModeSubmenu(const Rect& icon) {
        sh("xdotool mousemove " + std::to_string(icon.x + icon.w / 2) + " " + std::to_string(icon.y + icon.h / 2) +
           " sleep 0.1 click 3");
        if (panelMenus(1).empty()) return std::nullopt;
        sleepMs(300);
        std::string keys = "xdotool";
        for (int i = 0; i < kModeRow; ++i) keys += " key Down";
        sh(keys + " key Right");
        const auto menus = panelMenus(2);
        if (menus.size() < 2) return std::nullopt;
        sleepMs(400);
        return menus.back();
    }
    // Which of the submenu's `rows` equal rows shows a check mark: the one
    // whose left column holds pixels unlike the row's own background.
    std::vector<bool> checkMarks(const Rect& submenu, int rows) {
        const Shot shot = x_->grab(submenu);
        std::vector<bool> marks;
        const int pad = 4, rowH = (submenu.h - 2 * pad) / rows;
        for (int r = 0; r < rows; ++r) {
            const int y0 = submenu.y + pad + r * rowH;
            const Rgb back = shot.at(submenu.x + 3, y0 + rowH / 2);
            int ink = 0;
            for (int y = y0 + 2; y < y0 + rowH - 2; ++y)
                for (int x = submenu.x + 4; x < submenu.x + 28; ++x) ink += std::abs(luma(shot.at(x, y)) - luma(back)) >= 80;
            marks.push_back(ink >= 12);
        }
        return marks;
    }

    TrayReader reader_;
    std::unique_ptr<Child> panel_;
    Rgb panelColour_{};
};

// Records the menus' D-Bus traffic: the layout announcements and the hosts' reads.
class BusLog {
public:
    explicit BusLog(const std::string& prefix)
        : monitor_(std::vector<std::string>{"/usr/bin/dbus-monitor", "--session",
                                            "interface='com.canonical.dbusmenu'"},
                   {}, prefix),
          path_(prefix + ".out") {
        sleepMs(300);
    }
    int count(const std::string& member) const {
        std::istringstream in(slurp(path_));
        int n = 0;
        for (std::string line; std::getline(in, line);) n += line.find("member=" + member) != std::string::npos;
        return n;
    }
    // The `n`th LayoutUpdated went out and a GetLayout call followed the last
    // one: the host read the new menu.
    bool readAfterUpdate(int n) const { return count("LayoutUpdated") >= n && readAfterLastUpdate(); }
    bool readAfterLastUpdate() const {
        std::istringstream in(slurp(path_));
        bool updated = false, read = false;
        for (std::string line; std::getline(in, line);) {
            if (line.find("member=LayoutUpdated") != std::string::npos) updated = true, read = false;
            if (updated && line.find("member=GetLayout") != std::string::npos) read = true;
        }
        return updated && read;
    }
    std::string text() const { return slurp(path_); }

private:
    Child monitor_;
    std::string path_;
};

// --- the item and its menu as a host reads them --------------------------------

TEST_F(TrayTest, TrayReaderRowsTextsCheckMarksAndAnnouncementsFollowEveryCommand) {
    auto app = startPetApp();
    ASSERT_TRUE(waitForItem(*app)) << app->err();
    const QString item = serviceOf(*app);
    EXPECT_EQ(reader_.itemProperty(item, "Title").toString(), "Pawlane");
    EXPECT_EQ(reader_.itemProperty(item, "Status").toString(), "Active");
    EXPECT_EQ(reader_.itemProperty(item, "ItemIsMenu").toBool(), false);
    BusLog bus(dir_ + "/monitor");
    const auto firstIcon = reader_.iconPixmaps(item);

    auto read = [&] {
        auto l = reader_.layout(item);
        EXPECT_TRUE(l);
        return l ? *l : std::pair<uint, MenuRow>{};
    };
    auto [revision, root] = read();
    const MenuRow* animals = root.child("Animals");
    ASSERT_TRUE(animals);
    // Names kept exact: a dbusmenu host reads "_" as an access key, so it goes out doubled.
    const struct {
        const char* label;
        bool checked;
    } rows[] = {{" Shiba  \u00B7  1", true},
                {"\U0001F43E Salt & Pepper  \u00B7  2", true},
                {"\U0001F43E Mr__Whiskers", false},
                {"\U0001F43E R&D", false},
                {" Corgi", false}};
    for (const auto& row : rows) {
        const MenuRow* r = animals->withEnd(QString::fromUtf8(row.label));
        ASSERT_TRUE(r) << row.label;
        EXPECT_EQ(r->toggle(), row.checked) << row.label;
        if (row.checked) {
            EXPECT_EQ(r->toggleState(), 1) << row.label;
        }
        EXPECT_EQ(r->props.value("children-display").toString(), "submenu");
    }
    EXPECT_EQ(root.child("Hide Pets")->props.value("shortcut").toString(), QString()) << "aas, not text";
    EXPECT_FALSE(root.child("Quit")->props.value("label").toString().contains('_'));

    // Each command, picked as a host picks it; then what the next read shows.
    struct Step {
        const char* what;
        std::function<const MenuRow*(const MenuRow&)> row;
        std::function<void(const MenuRow&)> check;
    };
    const Step steps[] = {
        {"Mode > Calm", [](const MenuRow& r) { return r.child("Mode")->child("Calm"); },
         [](const MenuRow& r) {
             EXPECT_EQ(r.child("Mode")->child("Calm")->toggleState(), 1);
             EXPECT_FALSE(r.child("Mode")->child("Playful")->toggle());
         }},
        {"Mode > Sleepy", [](const MenuRow& r) { return r.child("Mode")->child("Sleepy"); },
         [](const MenuRow& r) {
             EXPECT_EQ(r.child("Mode")->child("Sleepy")->toggleState(), 1);
             EXPECT_FALSE(r.child("Mode")->child("Calm")->toggle());
         }},
        {"Pause", [](const MenuRow& r) { return r.child("Pause"); },
         [](const MenuRow& r) { EXPECT_TRUE(r.child("Resume")); }},
        {"Follow Cursor", [](const MenuRow& r) { return r.child("Follow Cursor"); },
         [](const MenuRow& r) { EXPECT_EQ(r.child("Follow Cursor")->toggleState(), 1); }},
        {"Animals > Corgi > 2",
         [](const MenuRow& r) { return r.child("Animals")->withEnd(" Corgi")->child("2"); },
         [](const MenuRow& r) {
             const MenuRow* corgi = r.child("Animals")->withEnd(QString::fromUtf8(" Corgi  \u00B7  2"));
             ASSERT_TRUE(corgi);
             EXPECT_EQ(corgi->toggleState(), 1);
         }},
        {"Hide Pets", [](const MenuRow& r) { return r.child("Hide Pets"); },
         [](const MenuRow& r) { EXPECT_TRUE(r.child("Show Pets")); }},
        {"Show Pets", [](const MenuRow& r) { return r.child("Show Pets"); },
         [](const MenuRow& r) { EXPECT_TRUE(r.child("Hide Pets")); }},
    };
    int announced = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        const MenuRow* row = step.row(root);
        ASSERT_TRUE(row);
        ASSERT_TRUE(reader_.click(item, row->id));
        ++announced;
        EXPECT_TRUE(waitUntil(2000, [&] { return bus.count("LayoutUpdated") >= announced; })) << bus.text();
        auto [next, tree] = read();
        EXPECT_EQ(next, revision + 1) << "one new layout per command";
        revision = next;
        root = tree;
        step.check(root);
    }
    const auto prefs = preferences();
    EXPECT_EQ(prefs.value("modeIdx", -1), 2);
    EXPECT_EQ(prefs.value("followMouse", false), true);
    EXPECT_EQ(prefs["petCounts"].value("corgi", 0), 2);
    EXPECT_EQ(prefs.value("petsHidden", true), false);
    EXPECT_EQ(bus.count("LayoutUpdated"), announced) << "no announcement without a change";
    // Corgi now ties the custom pet at 2 and wins by catalogue order: the icon shows it.
    const auto corgiIcon = reader_.iconPixmaps(item);
    ASSERT_FALSE(corgiIcon.empty());
    ASSERT_FALSE(firstIcon.empty());
    EXPECT_NE(corgiIcon.front().argb, firstIcon.front().argb) << "the icon did not follow the pack";
}

TEST_F(TrayTest, TrayReaderIconReadsOnDarkAndLightPanels) {
    auto app = startPetApp();
    ASSERT_TRUE(waitForItem(*app)) << app->err();
    const auto pixmaps = reader_.iconPixmaps(serviceOf(*app));
    ASSERT_FALSE(pixmaps.empty());
    for (const auto& p : pixmaps) {
        ASSERT_EQ(p.argb.size(), p.w * p.h * 4);
        int shape = 0, darkOut = 0, lightOut = 0;
        for (int i = 0; i < p.w * p.h; ++i) {
            const auto* px = reinterpret_cast<const unsigned char*>(p.argb.constData()) + i * 4;
            const double a = px[0] / 255.0;
            const Rgb c{px[1], px[2], px[3]};
            shape += px[0] == 255 && luma(c) < 64;
            for (auto [panel, out] : {std::pair{Rgb{0x20, 0x20, 0x20}, &darkOut}, std::pair{Rgb{0xf0, 0xf0, 0xf0}, &lightOut}}) {
                const double over = a * luma(c) + (1 - a) * luma(panel);
                *out += std::abs(over - luma(panel)) >= 64;
            }
        }
        SCOPED_TRACE(std::to_string(p.w) + "x" + std::to_string(p.h));
        EXPECT_GE(p.h, 17);
        EXPECT_GE(darkOut, shape / 2) << "on a dark panel";
        EXPECT_GE(lightOut, shape / 2) << "on a light panel";
    }
}

// --- xfce4-panel: its own menu, a late start, a restart, its colours -----------

TEST_F(TrayTest, TrayXfcePicksInARowTakeEffectAndTheReopenedMenuShowsThem) {
    startPanel(true);
    ASSERT_TRUE(waitForHost()) << panel_->err();
    auto app = startPetApp();
    ASSERT_TRUE(waitForItem(*app)) << app->err();
    std::optional<Rect> icon;
    ASSERT_TRUE(waitUntil(3000, [&] { return (icon = panelIcon()).has_value(); })) << "no icon on the panel";
    BusLog bus(dir_ + "/monitor");

    // First pick: Mode > Calm.
    auto submenu = openModeSubmenu(*icon);
    ASSERT_TRUE(submenu) << "the panel's menu did not open";
    EXPECT_EQ(checkMarks(*submenu, 3), (std::vector<bool>{true, false, false})) << "Playful is the mode at start";
    sh("xdotool key Down key Return");
    ASSERT_TRUE(waitUntil(2000, [&] { return preferences().value("modeIdx", -1) == 1; })) << "Calm was not taken";
    ASSERT_TRUE(waitUntil(2000, [&] { return bus.readAfterUpdate(1); })) << bus.text();

    // The reopened menu shows Calm; second pick: Mode > Sleepy.
    submenu = openModeSubmenu(*icon);
    ASSERT_TRUE(submenu);
    EXPECT_EQ(checkMarks(*submenu, 3), (std::vector<bool>{false, true, false})) << "the menu still shows the old mode";
    const auto menus = panelMenus(2);
    const Rect both{menus.front().x, 0, submenu->x + submenu->w - menus.front().x,
                    std::max(menus.front().y + menus.front().h, submenu->y + submenu->h)};
    x_->grab(both).save(dir_ + "/panel-menu.ppm");
    sh("convert " + dir_ + "/panel-menu.ppm " + shotPath(dir_, "xfce-panel-menu.png"));
    sh("xdotool key Down key Down key Return");
    EXPECT_TRUE(waitUntil(2000, [&] { return preferences().value("modeIdx", -1) == 2; })) << "the second pick was lost";
    ASSERT_TRUE(waitUntil(2000, [&] { return bus.readAfterUpdate(2); })) << bus.text();

    submenu = openModeSubmenu(*icon);
    ASSERT_TRUE(submenu);
    EXPECT_EQ(checkMarks(*submenu, 3), (std::vector<bool>{false, false, true}));
    sh("xdotool key Escape key Escape");
    sleepMs(300);

    // The Animals rows as the panel draws them, names exact, for the docs.
    sh("xdotool mousemove " + std::to_string(icon->x + icon->w / 2) + " " + std::to_string(icon->y + icon->h / 2) +
       " sleep 0.1 click 3");
    ASSERT_FALSE(panelMenus(1).empty());
    sleepMs(300);
    sh("xdotool key Down key Right");
    const auto animals = panelMenus(2);
    ASSERT_EQ(animals.size(), 2u);
    sleepMs(400);
    const Rect shown{animals[0].x, 0, animals[1].x + animals[1].w - animals[0].x,
                     std::max(animals[0].y + animals[0].h, animals[1].y + animals[1].h)};
    x_->grab(shown).save(dir_ + "/animals.ppm");
    sh("convert " + dir_ + "/animals.ppm " + shotPath(dir_, "xfce-panel-animals.png"));
    sh("xdotool key Escape key Escape");
    sleepMs(300);

    // Pause through the panel's menu: the label turns to Resume there too.
    const int pauseRow = 11;  // after the Every Screen row and a separator the menu skips
    sh("xdotool mousemove " + std::to_string(icon->x + icon->w / 2) + " " + std::to_string(icon->y + icon->h / 2) +
       " sleep 0.1 click 3");
    ASSERT_FALSE(panelMenus(1).empty());
    sleepMs(300);
    std::string keys = "xdotool";
    for (int i = 0; i < pauseRow; ++i) keys += " key Down";
    sh(keys + " sleep 0.3 key Return");  // as a hand would, not 12 ms after the last Down
    EXPECT_TRUE(waitUntil(2000, [&] {
        auto l = reader_.layout(serviceOf(*app));
        return l && l->second.child("Resume");
    }));
    sleepMs(300);

    // A left click opens the program's own menu (Activate), beside the icon.
    const auto strip = waitForStrip(*app);
    sh("xdotool mousemove " + std::to_string(icon->x + icon->w / 2) + " " + std::to_string(icon->y + icon->h / 2) +
       " sleep 0.1 click 1");
    std::optional<Rect> popup;
    waitUntil(3000, [&] {
        for (const Rect& r : x_->windowsOf(app->pid()))
            if (!strip || !(r == *strip)) popup = r;
        return popup.has_value();
    });
    ASSERT_TRUE(popup) << "no menu of the program's own after a left click";
    EXPECT_LT(popup->y, 200) << "the menu opens at the icon";
    sh("xdotool key Escape");
    EXPECT_TRUE(app->running());
}

TEST_F(TrayTest, TrayXfceIconComesWithAPanelStartedLaterAndBackAfterItRestarts) {
    auto app = startPetApp();
    ASSERT_TRUE(waitForItem(*app)) << app->err();
    sleepMs(3000);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "panel started 3 s after the app" : "panel restarted");
        stopPanel();
        startPanel(round == 0);
        ASSERT_TRUE(waitForHost()) << panel_->err();
        const auto hostUp = Clock::now();
        EXPECT_TRUE(waitUntil(2000, [&] { return reader_.itemOf(app->pid()).has_value(); }))
            << "not registered with the panel";
        EXPECT_TRUE(waitUntil(2500, [&] { return panelIcon().has_value(); })) << "no icon on the panel";
        const double took = secondsSince(hostUp);
        std::printf("icon on the panel %.2f s after its tray came up\n", took);
        EXPECT_LE(took, 2.5);
        // One item for the process: no second icon through another road.
        int ours = 0;
        for (const std::string& entry : reader_.registeredItems())
            ours += entry.find("-" + std::to_string(app->pid()) + "-") != std::string::npos;
        EXPECT_EQ(ours, 1);
    }
}

TEST_F(TrayTest, TrayXfceIconReadsOnADarkAndALightPanel) {
    auto app = startPetApp();
    ASSERT_TRUE(waitForItem(*app)) << app->err();
    for (bool dark : {true, false}) {
        SCOPED_TRACE(dark ? "dark panel" : "light panel");
        stopPanel();
        startPanel(dark);
        ASSERT_TRUE(waitForHost());
        sleepMs(1000);
        const Shot shot = x_->grab(kPanelArea);
        EXPECT_EQ(luma(shot.at(kPanelArea.w - 5, kPanelArea.h / 2)), luma(panelColour_)) << "the panel's colour";
        shot.save(dir_ + (dark ? "/dark.ppm" : "/light.ppm"));
        EXPECT_GE(standingOut(shot, panelColour_), 40) << "the icon is lost in the panel";
    }
}

TEST_F(TrayTest, TrayXfceHostIsWhatDiagnoseReports) {
    startPanel(true);
    ASSERT_TRUE(waitForHost()) << panel_->err();
    auto run = startApp({"--diagnose"}, "diagnose");
    ASSERT_EQ(run->waitExit(10000), std::optional<int>(0)) << run->err();
    EXPECT_EQ(reportLine(run->out(), "status area").rfind("StatusNotifierWatcher with a host registered", 0), 0u)
        << run->out();
}

// --- an XEmbed-only tray (trayer) ----------------------------------------------

TEST_F(TrayTest, TrayXembedIconComesWithTrayerAndReadsOnDarkAndLight) {
    for (bool dark : {true, false}) {
        SCOPED_TRACE(dark ? "dark trayer" : "light trayer");
        auto app = startPetApp();
        ASSERT_TRUE(waitForItem(*app)) << app->err();
        sleepMs(1000);
        const Rgb panel = dark ? Rgb{0x20, 0x20, 0x20} : Rgb{0xf0, 0xf0, 0xf0};
        char tint[16];
        std::snprintf(tint, sizeof tint, "0x%02x%02x%02x", panel.r, panel.g, panel.b);
        Child trayer({"/usr/bin/trayer", "--edge", "top", "--align", "left", "--widthtype", "pixel", "--width", "100",
                      "--height", "28", "--tint", tint, "--transparent", "true", "--alpha", "0", "--SetDockType",
                      "true"},
                     {}, dir_ + "/trayer");
        const auto started = Clock::now();
        const Rect area{0, 0, 100, 28};
        bool shown = waitUntil(3000, [&] {
            const Shot shot = x_->grab(area);
            return near(shot.at(area.w - 5, area.h / 2), panel) && standingOut(shot, panel) >= 40;
        });
        std::printf("XEmbed icon %.2f s after trayer started\n", secondsSince(started));
        EXPECT_TRUE(shown) << "no icon, or one lost in the panel";
        x_->grab(area).save(dir_ + (dark ? "/trayer-dark.ppm" : "/trayer-light.ppm"));
        trayer.stop();
        app->stop();
        sleepMs(300);
    }
}

// --- waybar on sway --------------------------------------------------------------

TEST_F(TrayTest, TrayWaybarHostAndLayerShellAreWhatDiagnoseReports) {
    if (std::string(mode()) != "waybar") GTEST_SKIP();
    ASSERT_TRUE(waitForHost(10000)) << "waybar's tray never registered a host";
    auto run = startApp({"--diagnose"}, "diagnose");
    ASSERT_EQ(run->waitExit(10000), std::optional<int>(0)) << run->err();
    const std::string report = run->out();
    EXPECT_EQ(reportLine(report, "status area"), "StatusNotifierWatcher with a host registered") << report;
    EXPECT_EQ(reportLine(report, "strip"), "layer-shell strip: the compositor offers a layer shell") << report;
    EXPECT_EQ(reportLine(report, "x display"), std::string(std::getenv("DISPLAY")) + " (XWayland)") << report;
}

TEST_F(TrayTest, TrayWaybarShowsTheItemAndReadsEveryNewLayout) {
    if (std::string(mode()) != "waybar") GTEST_SKIP();
    ASSERT_TRUE(waitForHost(10000)) << "waybar's tray never registered a host";
    auto app = startPetApp();
    ASSERT_TRUE(waitForItem(*app)) << app->err();
    ASSERT_TRUE(waitUntil(2000, [&] { return reader_.itemOf(app->pid()).has_value(); })) << "not registered";
    // waybar's bar as the compositor shows it: the icon stands out from the bar.
    if (sh("command -v grim >/dev/null") == 0) {
        const std::string png = shotPath(dir_, "waybar-tray.png");
        bool seen = false;
        waitUntil(3000, [&] {
            if (sh("grim -g '0,0 1440x28' " + png) != 0) return false;
            const QImage bar(QString::fromStdString(png));
            if (bar.isNull()) return false;
            const QColor back = bar.pixelColor(720, 14);
            const double backLuma = luma({std::uint8_t(back.red()), std::uint8_t(back.green()), std::uint8_t(back.blue())});
            int out = 0;
            for (int y = 0; y < bar.height(); ++y)
                for (int x = bar.width() - 120; x < bar.width(); ++x) {
                    const QColor c = bar.pixelColor(x, y);
                    out += std::abs(luma({std::uint8_t(c.red()), std::uint8_t(c.green()), std::uint8_t(c.blue())}) -
                                    backLuma) >= 64;
                }
            return seen = out >= 30;
        });
        EXPECT_TRUE(seen) << "no icon that stands out on waybar's bar (" << png << ")";
    } else {
        std::printf("******** no grim: waybar's bar not looked at ********\n");
    }

    BusLog bus(dir_ + "/monitor");
    const QString item = serviceOf(*app);
    int picks = 0;
    for (const char* pick : {"Calm", "Sleepy", "Playful"}) {
        SCOPED_TRACE(pick);
        ++picks;
        auto l = reader_.layout(item);
        ASSERT_TRUE(l);
        ASSERT_TRUE(reader_.click(item, l->second.child("Mode")->child(pick)->id));
        EXPECT_TRUE(waitUntil(3000, [&] { return bus.readAfterUpdate(picks); })) << "waybar kept the old menu\n"
                                                                                  << bus.text();
    }
    EXPECT_TRUE(waitUntil(2000, [&] { return preferences().value("modeIdx", -1) == 0; }));
}

}  // namespace
}  // namespace desktop
