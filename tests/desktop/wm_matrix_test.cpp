// The strip under a real window manager (the one run_wm_matrix.sh started on
// this X server), and on monitor layouts whose primary is not the leftmost.
// Each point is also printed as a "WMPOINT <manager> <point> ok|FAIL" line,
// from which the runner builds its table.
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <set>
#include <sstream>

#include "desktop_fixture.h"
#include "sprites/catalogue.h"

namespace desktop {
namespace {

constexpr int kMediumHeight = 90;

std::string env(const char* name, const char* fallback = "") {
    const char* v = std::getenv(name);
    return v ? v : fallback;
}

// The X questions these tests ask beyond XSession's.
class Wm {
public:
    Wm() {
        conn_ = xcb_connect(nullptr, nullptr);
        root_ = xcb_setup_roots_iterator(xcb_get_setup(conn_)).data->root;
    }
    ~Wm() { xcb_disconnect(conn_); }

    xcb_atom_t atom(const char* name) {
        auto* r = xcb_intern_atom_reply(conn_, xcb_intern_atom(conn_, 0, std::strlen(name), name), nullptr);
        const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(r);
        return a;
    }
    std::vector<std::uint32_t> values(xcb_window_t w, const char* property, xcb_atom_t type) {
        std::vector<std::uint32_t> out;
        auto* p = xcb_get_property_reply(conn_, xcb_get_property(conn_, 0, w, atom(property), type, 0, 64), nullptr);
        if (p && p->format == 32) {
            const auto* v = static_cast<const std::uint32_t*>(xcb_get_property_value(p));
            out.assign(v, v + xcb_get_property_value_length(p) / 4);
        }
        std::free(p);
        return out;
    }
    xcb_window_t activeWindow() {
        const auto v = values(root_, "_NET_ACTIVE_WINDOW", XCB_ATOM_WINDOW);
        return v.empty() ? XCB_NONE : v[0];
    }
    xcb_window_t inputFocus() {
        auto* r = xcb_get_input_focus_reply(conn_, xcb_get_input_focus(conn_), nullptr);
        const xcb_window_t w = r ? r->focus : XCB_NONE;
        std::free(r);
        return w;
    }
    // The window and every ancestor below the root (the manager's frames).
    std::set<xcb_window_t> withFrames(xcb_window_t w) {
        std::set<xcb_window_t> out;
        for (int depth = 0; w != XCB_NONE && w != root_ && depth < 8; ++depth) {
            out.insert(w);
            auto* tree = xcb_query_tree_reply(conn_, xcb_query_tree(conn_, w), nullptr);
            w = tree ? tree->parent : XCB_NONE;
            std::free(tree);
        }
        return out;
    }
    // The root's child that holds w, with its border: what the user sees of it.
    Rect outerRect(xcb_window_t w) {
        xcb_window_t top = w;
        for (xcb_window_t x : withFrames(w)) {
            auto* tree = xcb_query_tree_reply(conn_, xcb_query_tree(conn_, x), nullptr);
            if (tree && tree->parent == root_) top = x;
            std::free(tree);
        }
        auto* g = xcb_get_geometry_reply(conn_, xcb_get_geometry(conn_, top), nullptr);
        Rect r{};
        if (g) r = {g->x, g->y, g->width + 2 * g->border_width, g->height + 2 * g->border_width};
        std::free(g);
        return r;
    }
    // The window's own pixels (32-bit, as the strip is), placed at `place` in
    // root coordinates. Rootless XWayland has no screen to read.
    Shot windowShot(xcb_window_t w, const Rect& place) {
        Shot shot{place, {}};
        auto* img = xcb_get_image_reply(
            conn_, xcb_get_image(conn_, XCB_IMAGE_FORMAT_Z_PIXMAP, w, 0, 0, std::uint16_t(place.w),
                                 std::uint16_t(place.h), ~0u),
            nullptr);
        if (!img) return shot;
        const std::uint8_t* data = xcb_get_image_data(img);
        const int length = xcb_get_image_data_length(img);
        for (int i = 0; i + 3 < length && int(shot.pixels.size()) < place.w * place.h; i += 4)
            shot.pixels.push_back({data[i + 2], data[i + 1], data[i]});
        std::free(img);
        return shot;
    }
    // Whether a is mapped and stacked above b (each through its outermost frame).
    bool mappedAbove(xcb_window_t a, xcb_window_t b) {
        auto topOf = [&](xcb_window_t w) {
            xcb_window_t top = w;
            for (xcb_window_t x : withFrames(w)) {
                auto* tree = xcb_query_tree_reply(conn_, xcb_query_tree(conn_, x), nullptr);
                if (tree && tree->parent == root_) top = x;
                std::free(tree);
            }
            return top;
        };
        auto* attrs = xcb_get_window_attributes_reply(conn_, xcb_get_window_attributes(conn_, a), nullptr);
        const bool mapped = attrs && attrs->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(attrs);
        if (!mapped) return false;
        const xcb_window_t ta = topOf(a), tb = topOf(b);
        auto* tree = xcb_query_tree_reply(conn_, xcb_query_tree(conn_, root_), nullptr);
        int ia = -1, ib = -1;
        if (tree) {
            const xcb_window_t* kids = xcb_query_tree_children(tree);
            for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
                if (kids[i] == ta) ia = i;
                if (kids[i] == tb) ib = i;
            }
        }
        std::free(tree);
        return ia > ib;
    }
    bool urgent(xcb_window_t w) {
        const auto hints = values(w, "WM_HINTS", XCB_ATOM_WM_HINTS);
        return !hints.empty() && (hints[0] & 256);
    }
    // Where bottom panels begin: the work area's lower edge where the manager
    // publishes one (a dock that hides itself reserves nothing), else the
    // highest dock window along the bottom edge (i3bar).
    int panelTop(int screenH) {
        int top = screenH;
        const auto area = values(root_, "_NET_WORKAREA", XCB_ATOM_CARDINAL);
        if (area.size() >= 4) return std::min<int>(top, int(area[1] + area[3]));
        scanDocks(root_, 0, screenH, top);
        return top;
    }

private:
    void scanDocks(xcb_window_t parent, int depth, int screenH, int& top) {
        auto* tree = xcb_query_tree_reply(conn_, xcb_query_tree(conn_, parent), nullptr);
        if (!tree) return;
        const xcb_window_t* kids = xcb_query_tree_children(tree);
        for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
            const xcb_window_t w = kids[i];
            auto* a = xcb_get_window_attributes_reply(conn_, xcb_get_window_attributes(conn_, w), nullptr);
            const bool viewable = a && a->map_state == XCB_MAP_STATE_VIEWABLE;
            std::free(a);
            if (!viewable) continue;
            const auto type = values(w, "_NET_WM_WINDOW_TYPE", XCB_ATOM_ATOM);
            if (!type.empty() && type[0] == atom("_NET_WM_WINDOW_TYPE_DOCK")) {
                auto* t = xcb_translate_coordinates_reply(conn_, xcb_translate_coordinates(conn_, w, root_, 0, 0),
                                                          nullptr);
                auto* g = xcb_get_geometry_reply(conn_, xcb_get_geometry(conn_, w), nullptr);
                if (t && g && t->dst_y + g->height >= screenH - 2 && g->width > 300 && t->dst_y > screenH / 2)
                    top = std::min<int>(top, t->dst_y);
                std::free(t);
                std::free(g);
            } else if (depth < 2) {
                scanDocks(w, depth + 1, screenH, top);
            }
        }
        std::free(tree);
    }

    xcb_connection_t* conn_;
    xcb_window_t root_;
};

bool isShiba(const Rgb& p) {
    static const std::vector<Rgb> colours = [] {
        std::vector<Rgb> out;
        for (const auto& [ch, rgb] : pawlane::SHIBA.palette) out.push_back({rgb.r, rgb.g, rgb.b});
        return out;
    }();
    return std::find(colours.begin(), colours.end(), p) != colours.end();
}

int shibaPixels(const Shot& shot) { return int(std::count_if(shot.pixels.begin(), shot.pixels.end(), isShiba)); }

// The heart a clicked pet shows: clearly red, and none of the shiba's own colours
// (it may be fading in over what lies below).
bool heartIn(const Shot& shot) {
    return std::any_of(shot.pixels.begin(), shot.pixels.end(),
                       [](const Rgb& p) { return p.r - p.g > 50 && p.r - p.b > 50 && !isShiba(p); });
}

// The shiba's own pixels, as their bounding box: window frames and other
// windows' edges in the strip's area are not the pet.
std::optional<Rect> petBox(const Shot& shot) {
    // A window hanging off the screen cannot be read at all.
    if (shot.pixels.size() != std::size_t(shot.area.w) * std::size_t(shot.area.h)) return std::nullopt;
    int x0 = INT32_MAX, y0 = INT32_MAX, x1 = -1, y1 = -1;
    for (int y = shot.area.y; y < shot.area.y + shot.area.h; ++y)
        for (int x = shot.area.x; x < shot.area.x + shot.area.w; ++x) {
            if (!isShiba(shot.at(x, y))) continue;
            x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
        }
    if (x1 < 0) return std::nullopt;
    return Rect{x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

// The part of r on the screen (a window a manager pushed over the edge).
Rect onScreen(const Rect& r, const Rect& screen) {
    const int x0 = std::max(r.x, screen.x), y0 = std::max(r.y, screen.y);
    const int x1 = std::min(r.x + r.w, screen.x + screen.w), y1 = std::min(r.y + r.h, screen.y + screen.h);
    return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

// Points at the walking pet, finds it again after it moved on, and clicks it.
bool clickShiba(const Rect& stripRect) {
    auto centre = [](const Rect& r) { return std::to_string(r.x + r.w / 2) + " " + std::to_string(r.y + r.h / 2); };
    XSession x;
    const Rect strip = onScreen(stripRect, x.screen());
    auto pet = petBox(x.grab(strip));
    if (!pet) return false;
    sh(mouseTo(centre(*pet)) + " sleep 0.15");
    pet = petBox(x.grab(strip));
    if (!pet) return false;
    sh(mouseTo(centre(*pet)) + " sleep 0.1 click 1");
    return true;
}

std::string str(const Rect& r) {
    std::ostringstream s;
    s << r.w << "x" << r.h << "+" << r.x << "+" << r.y;
    return s.str();
}

class WmMatrix : public DesktopTest {
protected:
    Wm wm;
    // Rootless XWayland shows no screen to read: look at the strip's own
    // pixels, and at the X stacking order, instead.
    const bool readWindow_ = !env("WM_READ_WINDOW").empty();
    xcb_window_t stripId_ = XCB_NONE;

    Shot look(const Rect& strip) {
        if (readWindow_) return wm.windowShot(stripId_, strip);
        return x_->grab(onScreen(strip, x_->screen()));
    }
    // One checked point: a gtest failure, and a line for the runner's table.
    void point(const std::string& name, bool ok, const std::string& detail = {}) {
        EXPECT_TRUE(ok) << name << ": " << detail;
        std::printf("WMPOINT %s %s %s %s\n", env("WM_NAME", "?").c_str(), name.c_str(), ok ? "ok" : "FAIL",
                    detail.c_str());
        std::fflush(stdout);
    }
    // The app's strip among its windows (a tray icon is one too): its id and place.
    std::optional<std::pair<xcb_window_t, Rect>> stripOf(pid_t pid) {
        const auto ids = x_->windowIdsOf(pid);
        const auto rects = x_->windowsOf(pid);
        for (std::size_t i = 0; i < ids.size() && i < rects.size(); ++i)
            if (rects[i].w >= 400 && rects[i].h >= 40 && rects[i].h <= 200) return std::make_pair(ids[i], rects[i]);
        return std::nullopt;
    }
    bool wanted(const std::string& name) {
        return (" " + env("WM_SKIP_POINTS") + " ").find(" " + name + " ") == std::string::npos;
    }
    std::unique_ptr<Child> app(const std::string& name = "app") {
        std::vector<std::string> argv{env("PAWLANE_APP", PAWLANE_BINARY)};
        auto vars = appEnv();
        if (!env("WM_APP_QPA").empty()) vars["QT_QPA_PLATFORM"] = env("WM_APP_QPA");
        return std::make_unique<Child>(argv, vars, dir_ + "/" + name);
    }
    std::unique_ptr<Child> userWindow(Rgb colour, const std::string& name, xcb_window_t* id) {
        auto w = std::make_unique<Child>(
            std::vector<std::string>{env("WM_HELPER_APP", WM_HELPER_BINARY), std::to_string(colour.r), std::to_string(colour.g),
                                     std::to_string(colour.b)},
            std::map<std::string, std::string>{}, dir_ + "/" + name);
        EXPECT_TRUE(w->waitForOutput("ready", 5000));
        const std::string out = w->out();
        const auto at = out.find("ready ");
        *id = at == std::string::npos ? XCB_NONE : xcb_window_t(std::strtoul(out.c_str() + at + 6, nullptr, 10));
        return w;
    }
    // Whether the pet shows in the strip, looked at a few times.
    bool petShows(const Rect& strip, int looks = 10) {
        for (int i = 0; i < looks; ++i) {
            if (shibaPixels(look(strip)) > 100) return true;
            sleepMs(100);
        }
        return false;
    }
    // Points at the walking pet, finds it again after it moved on, and clicks
    // it; tried twice.
    bool clickOnPet(const Rect& strip) {
        auto centre = [](const Rect& r) { return std::to_string(r.x + r.w / 2) + " " + std::to_string(r.y + r.h / 2); };
        for (int attempt = 0; attempt < 2; ++attempt) {
            auto pet = petBox(look(strip));
            if (pet) sh(mouseTo(centre(*pet)) + " sleep 0.15");
            if (pet) pet = petBox(look(strip));
            if (pet) {
                sh(mouseTo(centre(*pet)) + " sleep 0.1 click 1");
                return true;
            }
            sleepMs(200);
        }
        return false;
    }
    // A click on the empty strip reaches the user's window; one on the pet is the
    // pet's: a heart, and nothing for the window. What went wrong, or "".
    std::string clicksBothWays(const Rect& strip, Child& user) {
        const Rect screen = x_->screen();
        const auto pet = petBox(look(strip));
        if (!pet) return "no pet to click";
        const int emptyX = pet->x < screen.w / 2 ? screen.w - 240 : 240, emptyY = strip.y + 20;
        const std::string at = std::to_string(emptyX) + " " + std::to_string(emptyY);
        sh(mouseTo(at) + " sleep 0.2 click 1");
        std::string problems = user.waitForOutput("press " + at, 2000) ? "" : "empty strip kept the click; ";
        sleepMs(300);
        const std::string before = user.out();
        const bool clicked = clickOnPet(strip);
        bool heart = false;
        for (int i = 0; clicked && i < 12 && !heart; ++i) {
            heart = heartIn(look(strip));
            if (!heart) sleepMs(50);
        }
        sleepMs(400);
        if (!clicked)
            problems += "the pet could not be found to click";
        else if (user.out() != before)
            problems += "the click on the pet reached the window below";
        else if (!heart)
            problems += "no heart after the click on the pet";
        return problems;
    }
};

// One app start under the running manager, every point in turn.
TEST_F(WmMatrix, StripUnderTheWindowManager) {
    const Rect screen = x_->screen();
    xcb_window_t userId = XCB_NONE;
    // The user's window: normal, focused, under the strip.
    auto user = userWindow(BACKDROP, "user", &userId);
    user->writeLine("activate");
    sleepMs(500);
    const xcb_window_t activeBefore = wm.activeWindow();
    const xcb_window_t focusBefore = wm.inputFocus();

    writePreferences(R"("petCounts": {"shiba": 1}, "speedIdx": 0)");
    auto pets = app();
    std::optional<std::pair<xcb_window_t, Rect>> found;
    for (int waited = 0; waited < 6000 && !found; waited += 100) {
        found = stripOf(pets->pid());
        if (!found) sleepMs(100);
    }
    if (!env("WM_APP_QPA").empty())
        point("x11", pets->err().find("ignored") != std::string::npos,
              "QT_QPA_PLATFORM=" + env("WM_APP_QPA") + " said to be ignored in the trace");
    ASSERT_TRUE(found) << "no strip window\n" << pets->err();
    const xcb_window_t stripId = found->first;
    stripId_ = stripId;
    const std::set<xcb_window_t> stripFamily = wm.withFrames(stripId);
    sleepMs(1200);  // managers settle, a first pack walks in

    // Geometry: the whole bottom of the screen above the panel, no frame.
    const int panelTop = wm.panelTop(screen.h);
    const Rect expected{0, panelTop - kMediumHeight, screen.w, kMediumHeight};
    Rect strip{};
    for (int waited = 0; waited < 3000; waited += 100) {
        if (const auto now = stripOf(pets->pid())) strip = now->second;
        if (strip == expected && wm.outerRect(stripId) == expected) break;
        sleepMs(100);
    }
    const Rect outer = wm.outerRect(stripId);
    point("geometry", strip == expected && outer == expected,
          "window " + str(strip) + " frame " + str(outer) + " wanted " + str(expected));
    point("drawn", petShows(strip), "pet seen in the strip");

    // State: nothing asks for the user's attention.
    const auto states = x_->atomNames(stripId, "_NET_WM_STATE");
    const bool attention =
        std::find(states.begin(), states.end(), "_NET_WM_STATE_DEMANDS_ATTENTION") != states.end();
    std::string stateText;
    for (const auto& s : states) stateText += s.substr(std::min<std::size_t>(s.size(), 14)) + ",";
    point("state", !attention && !wm.urgent(stripId), "_NET_WM_STATE " + stateText);

    // Focus after the start: the user's window keeps it.
    auto focusKept = [&](const char* when) {
        const xcb_window_t active = wm.activeWindow(), focus = wm.inputFocus();
        const bool ok = !stripFamily.count(active) && !stripFamily.count(focus) && active == activeBefore &&
                        (focus == focusBefore || wm.withFrames(userId).count(focus) != 0);
        return std::make_pair(ok, std::string(when) + ": active " + std::to_string(active) + " (was " +
                                      std::to_string(activeBefore) + "), focus " + std::to_string(focus) +
                                      " (was " + std::to_string(focusBefore) + ")");
    };
    const auto [startOk, startText] = focusKept("start");

    // Clicks both ways: empty strip reaches the window below, a pet takes its click.
    const bool clicks = wanted("click-through");
    const std::string clickText = clicks ? clicksBothWays(strip, *user) : "not tried";
    const auto [clickFocusOk, clickFocusText] = focusKept("after a click on the pet");
    point("focus", startOk && clickFocusOk, startText + "; " + clickFocusText);
    if (clicks) {
        point("click-through", clickText.empty(), clickText);
        sh(mouseTo(720, 100));
    }

    // Stacking: the user activates their window; the pets stay above it.
    user->writeLine("activate");
    sleepMs(700);
    point("stacking", petShows(strip) && (!readWindow_ || wm.mappedAbove(stripId, userId)),
          "pet hidden by an activated normal window");

    // A full-screen window covers the pets, and they come back when it goes.
    if (wanted("fullscreen")) {
        xcb_window_t fullId = XCB_NONE;
        const Rgb blue{30, 60, 200};
        auto full = userWindow(blue, "fullscreen", &fullId);
        full->writeLine("fullscreen");
        full->writeLine("activate");
        // A manager under load may take its time to make the window full
        // screen and to restack: look until the deadline, not once.
        auto within = [](int ms, const std::function<bool()>& done) {
            for (int waited = 0;; waited += 100) {
                if (done()) return true;
                if (waited >= ms) return false;
                sleepMs(100);
            }
        };
        bool hidden = false;
        std::string detail;
        if (readWindow_) {
            hidden = within(4000, [&] { return !wm.mappedAbove(stripId, fullId); });
            detail = "strip mapped above the full-screen window";
        } else {
            int uncovered = 0;
            hidden = within(4000, [&] {
                const Shot shot = x_->grab(onScreen(strip, screen));
                int covered = 0;
                for (const Rgb& p : shot.pixels) covered += p == blue;
                uncovered = int(shot.pixels.size()) - covered;
                return uncovered == 0;
            });
            detail = std::to_string(uncovered) + " strip pixels not covered";
        }
        full->stop();
        const bool back =
            within(4000, [&] { return petShows(strip) && (!readWindow_ || wm.mappedAbove(stripId, userId)); });
        point("fullscreen", hidden && back,
              hidden ? "pets did not come back after the full-screen window left" : detail);
    }

    // The second workspace shows the pets too.
    if (wanted("workspace2")) {
        sh(env("WM_WS2", "xdotool set_desktop 1"));
        sleepMs(800);
        const auto now = stripOf(pets->pid());
        const bool mapped = now.has_value();
        const bool shows = mapped && petShows(now->second);
        sh(env("WM_WS1", "xdotool set_desktop 0"));
        sleepMs(300);
        point("workspace2", shows, mapped ? "pet not drawn on workspace 2" : "strip not mapped on workspace 2");
    }
    // Something moves the strip anyway: it asks for its place again.
    if (wanted("moved")) {
        sh("xdotool windowmove " + std::to_string(stripId) + " 0 300");
        Rect now{};
        for (int waited = 0; waited < 2000; waited += 100) {
            sleepMs(100);
            if (const auto place = stripOf(pets->pid())) now = place->second;
            if (now == strip) break;
        }
        point("moved", now == strip, "after a move to y 300: " + str(now) + " wanted " + str(strip));
    }
    // A window opened while the pets run, the only one: some managers (bspwm)
    // stack it over everything, and the strip comes back above it. The pets'
    // clicks stay theirs, the empty strip's go to the window.
    if (clicks) {
        user->stop();
        sleepMs(1000);  // the strip done with its own moves
        xcb_window_t overId = XCB_NONE;
        auto over = userWindow(BACKDROP, "over", &overId);
        over->writeLine("activate");
        sleepMs(1000);
        const std::string overText = petShows(strip) ? clicksBothWays(strip, *over) : "pet hidden by the new window";
        point("click-over", overText.empty(), overText);
        sh(mouseTo(720, 100));
    }
    EXPECT_TRUE(pets->running()) << pets->err();
    if (::testing::Test::HasFailure()) std::printf("%s", pets->err().c_str());
}

// Monitor layouts made with xrandr --setmonitor on a wide screen.
struct Layout {
    const char* name;
    const char* monitors;  // xrandr arguments
    Rect primary;
};

class MonitorLayouts : public WmMatrix {};

TEST_F(MonitorLayouts, PetsLiveOnThePrimaryMonitorWhereverItIs) {
    const Rect screen = x_->screen();
    if (screen.w < 2720) GTEST_SKIP() << "needs a screen two monitors wide";
    const std::string clear =
        "for m in $(xrandr --listmonitors | awk 'NR>1 {print $2}' | tr -d '*+'); do xrandr --delmonitor $m; done;";
    const Layout layouts[] = {
        {"primary left", "--setmonitor '*A' 1440/381x900/238+0+0 screen --setmonitor B 1280/338x1024/270+1440+0 none",
         {0, 900 - kMediumHeight, 1440, kMediumHeight}},
        {"primary right", "--setmonitor A 1280/338x1024/270+0+0 screen --setmonitor '*B' 1440/381x900/238+1280+0 none",
         {1280, 900 - kMediumHeight, 1440, kMediumHeight}},
        {"primary right, taller",
         "--setmonitor A 1440/381x900/238+0+0 screen --setmonitor '*B' 1280/338x1024/270+1440+0 none",
         {1440, 1024 - kMediumHeight, 1280, kMediumHeight}},
    };
    auto backdrop = startBackdrop();
    auto runLayout = [&](const Layout& layout, Child& pets) {
        SCOPED_TRACE(layout.name);
        Rect strip{};
        for (int waited = 0; waited < 4000; waited += 100) {
            if (const auto now = stripOf(pets.pid())) strip = now->second;
            if (strip == layout.primary) break;
            sleepMs(100);
        }
        EXPECT_EQ(str(strip), str(layout.primary)) << "strip on the primary monitor's bottom";
        if (strip.w == 0) return;
        EXPECT_TRUE([&] {
            for (int i = 0; i < 20; ++i) {
                if (shibaPixels(x_->grab(strip)) > 100) return true;
                sleepMs(100);
            }
            return false;
        }()) << "no pet drawn inside the strip";
        const auto pet = petBox(x_->grab(strip));
        if (!pet) return;
        const int emptyX = pet->x < strip.x + strip.w / 2 ? strip.x + strip.w - 200 : strip.x + 200;
        const std::string at = std::to_string(emptyX) + " " + std::to_string(strip.y + 20);
        sh(mouseTo(at) + " sleep 0.2 click 1");
        EXPECT_TRUE(backdrop->waitForOutput("press " + at, 2000)) << "empty strip kept the click";
        sleepMs(300);
        const std::string before = backdrop->out();
        EXPECT_TRUE(clickShiba(strip));
        sleepMs(400);
        EXPECT_EQ(backdrop->out(), before) << "the click on the pet went to the window below";
        sh(mouseTo(10, 10));
    };
    writePreferences(R"("petCounts": {"shiba": 1}, "speedIdx": 0)");
    int started = 0;
    for (const Layout& layout : layouts) {
        sh(clear + "xrandr " + layout.monitors);
        auto pets = app("app-" + std::to_string(++started));
        runLayout(layout, *pets);
        if (::testing::Test::HasFailure()) {
            std::printf("%s", pets->err().c_str());
            break;
        }
    }
    // The primary switched while the app runs: the strip and its pets follow.
    sh(clear + "xrandr " + layouts[0].monitors);
    auto pets = app("app-switch");
    runLayout(layouts[0], *pets);
    // All in one request: Qt sees only the end, where a monitor of the same
    // name stands elsewhere, and keeps that screen's old rectangle.
    sh("xrandr --delmonitor A --delmonitor B " + std::string(layouts[1].monitors));
    runLayout({"switched to the right in one request", "", layouts[1].primary}, *pets);
    sh(clear + "xrandr " + layouts[0].monitors);
    runLayout({"switched back to the left", "", layouts[0].primary}, *pets);
    EXPECT_TRUE(pets->running()) << pets->err();
}

}  // namespace
}  // namespace desktop
