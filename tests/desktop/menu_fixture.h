#pragma once
// The desktop tests of the menu and its dialogs, each run once on a bare
// window manager and once with a system tray (trayer) beside it.
#include <xcb/xcb.h>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include "desktop_fixture.h"

namespace desktop {

enum class Tray { None, Trayer };

inline std::string shotPath(const std::string& dir, const std::string& name) {
    const char* keep = std::getenv("PAWLANE_SHOTS");
    return (keep && *keep ? std::string(keep) : dir) + "/" + name;
}

inline nlohmann::json preferences(const std::string& dir) {
    std::ifstream in(dir + "/config/pawlane/preferences.json");
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    auto j = nlohmann::json::parse(text, nullptr, false);
    return j.is_object() ? j : nlohmann::json::object();
}

inline nlohmann::json customPets(const nlohmann::json& prefs) {
    if (!prefs.contains("customPets")) return nlohmann::json::array();
    const auto& stored = prefs["customPets"];
    return stored.contains("$json") ? stored["$json"] : stored;
}

// The launcher's "Show Pets" command line, from the desktop entry we install.
inline std::vector<std::string> showPetsAction() {
    std::ifstream in(std::string(PAWLANE_SOURCE_DIR) + "/packaging/pawlane.desktop");
    std::string line;
    bool inAction = false;
    while (std::getline(in, line)) {
        if (!line.empty() && line[0] == '[') inAction = line == "[Desktop Action show-pets]";
        if (inAction && line.rfind("Exec=", 0) == 0) {
            std::istringstream words(line.substr(5));
            std::vector<std::string> argv;
            for (std::string w; words >> w;) argv.push_back(w);
            return argv;
        }
    }
    return {};
}

// The full path of a program on PATH; empty when there is none.
inline std::string toolPath(const std::string& name) {
    FILE* pipe = popen(("command -v " + name).c_str(), "r");
    if (!pipe) return {};
    char buffer[512] = {};
    const bool read = std::fgets(buffer, sizeof buffer, pipe) != nullptr;
    pclose(pipe);
    std::string path = read ? buffer : "";
    while (!path.empty() && (path.back() == '\n' || path.back() == ' ')) path.pop_back();
    return path;
}

inline bool systemTrayOwned() {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    bool owned = false;
    if (!xcb_connection_has_error(c)) {
        const char name[] = "_NET_SYSTEM_TRAY_S0";
        auto* a = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, sizeof name - 1, name), nullptr);
        if (a) {
            auto* o = xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, a->atom), nullptr);
            owned = o && o->owner != XCB_NONE;
            std::free(o);
        }
        std::free(a);
    }
    xcb_disconnect(c);
    return owned;
}

inline constexpr const char* kNotice = "pawlane: Pawlane's menu is on your pets: ";

class TrayVariants : public DesktopTest, public ::testing::WithParamInterface<Tray> {
protected:
    void SetUp() override {
        DesktopTest::SetUp();
        if (HasFatalFailure() || GetParam() != Tray::Trayer) return;
        const std::string trayer = toolPath("trayer");
        if (trayer.empty()) {
            if (const char* ci = std::getenv("CI"); ci && std::string(ci) == "true") FAIL() << "trayer is missing";
            GTEST_SKIP() << "trayer is not installed (scripts/install-deps.sh)";
        }
        trayer_ = std::make_unique<Child>(
            std::vector<std::string>{trayer, "--edge", "top", "--align", "right", "--widthtype", "pixel", "--width",
                                     "120", "--height", "28", "--SetDockType", "true"},
            std::map<std::string, std::string>{}, dir_ + "/trayer");
        for (int waited = 0; waited < 3000 && !systemTrayOwned(); waited += 50) sleepMs(50);
        ASSERT_TRUE(systemTrayOwned()) << "trayer did not take the tray selection";
    }
    void TearDown() override {
        trayer_.reset();
        DesktopTest::TearDown();
    }

    bool withTray() const { return GetParam() == Tray::Trayer; }

    // A window of the app that is neither the strip nor a tray icon: an open menu or dialog.
    std::optional<Rect> waitForPopup(Child& app, int minHeight = 150, int timeoutMs = 3000,
                                     std::optional<Rect> besides = std::nullopt) {
        for (int waited = 0; waited <= timeoutMs; waited += 50) {
            for (const Rect& r : x_->windowsOf(app.pid()))
                if (r.w < x_->screen().w && r.h >= minHeight && !(besides && r == *besides)) return r;
            sleepMs(50);
        }
        return std::nullopt;
    }
    bool waitStripGone(Child& app, int timeoutMs = 3000) {
        for (int waited = 0; waited <= timeoutMs; waited += 50) {
            bool strip = false;
            for (const Rect& r : x_->windowsOf(app.pid())) strip = strip || r.w == x_->screen().w;
            if (!strip) return true;
            sleepMs(50);
        }
        return false;
    }
    bool waitNoPopup(Child& app, int timeoutMs = 3000) {
        for (int waited = 0; waited <= timeoutMs; waited += 50) {
            bool popup = false;
            for (const Rect& r : x_->windowsOf(app.pid())) popup = popup || (r.w < x_->screen().w && r.h >= 150);
            if (!popup) return true;
            sleepMs(50);
        }
        return false;
    }
    // Starts the program again (plainly, or with the launcher's "Show Pets") and
    // expects it to leave at once and quietly.
    void startAgain(bool launcherAction, const std::string& name) {
        std::vector<std::string> args;
        if (launcherAction) {
            const auto argv = showPetsAction();
            ASSERT_FALSE(argv.empty()) << "no Show Pets action in pawlane.desktop";
            ASSERT_EQ(argv[0], "pawlane");
            args.assign(argv.begin() + 1, argv.end());
        }
        auto again = startApp(args, name);
        EXPECT_EQ(again->waitExit(5000), std::optional<int>(0));
        EXPECT_EQ(again->out() + again->err(), "");
    }
    bool waitHidden(bool hidden, int timeoutMs = 3000) {
        for (int waited = 0; waited <= timeoutMs; waited += 50) {
            if (preferences(dir_).value("petsHidden", !hidden) == hidden) return true;
            sleepMs(50);
        }
        return false;
    }

    std::unique_ptr<Child> trayer_;
};

inline std::string trayName(const ::testing::TestParamInfo<Tray>& info) {
    return info.param == Tray::None ? "NoTray" : "Trayer";
}

}  // namespace desktop
