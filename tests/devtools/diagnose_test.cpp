// "--diagnose": the report's lines from what the desktop side found, and the
// files it reads without a display.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "devtools/diagnose.h"
#include "support/temp_dir.h"

namespace pawlane {
namespace {

namespace fs = std::filesystem;
using test::TempDir;
using test::writeFile;

// The line that starts with `label` + ": ", or "(no <label> line)".
std::string lineOf(const std::vector<std::string>& lines, const std::string& label) {
    for (const auto& line : lines)
        if (line.rfind(label + ": ", 0) == 0) return line.substr(label.size() + 2);
    return "(no " + label + " line)";
}

DiagnoseFacts swayFacts() {
    DiagnoseFacts f;
    f.version = "0.1.0";
    f.sessionType = "wayland";
    f.desktop = "sway";
    f.stripWhy = "layer-shell strip: the compositor offers a layer shell";
    f.waylandDisplay = "wayland-1";
    f.waylandReached = true;
    f.waylandGlobals = {{"wl_compositor", 4}, {"zwlr_layer_shell_v1", 4}, {"zxdg_output_manager_v1", 3}};
    f.waylandOutputs = {{"HEADLESS-1", 0, 0, 960, 540, 2, false}};
    f.xDisplay = ":1";
    f.xwayland = true;
    f.qtPlatform = "xcb";
    f.screens = {{"XWAYLAND0", 0, 0, 960, 540, 1, true}};
    f.sessionBus = true;
    f.sniHost = true;
    f.helper = HelperSeen::Absent;
    f.settings = {"/home/u/.config/pawlane/preferences.json", SettingsFileSeen::State::Read, "", {"modeIdx", "petCounts"}};
    return f;
}

TEST(Diagnose, ALayerShellSessionReadsLineByLine) {
    EXPECT_EQ(diagnosisLines(swayFacts()),
              (std::vector<std::string>{
                  "version: Pawlane 0.1.0",
                  "session: wayland",
                  "desktop: sway",
                  "strip: layer-shell strip: the compositor offers a layer shell",
                  "wayland: wayland-1",
                  "layer shell: zwlr_layer_shell_v1 version 4",
                  "fractional scale: wp_fractional_scale_manager_v1 missing",
                  "viewporter: wp_viewporter missing",
                  "xdg-output: zxdg_output_manager_v1 version 3",
                  "wayland output: HEADLESS-1 960x540 at 0,0, scale 2",
                  "x display: :1 (XWayland)",
                  "screen: XWAYLAND0 960x540 at 0,0, scale 1, primary (xcb)",
                  "status area: StatusNotifierWatcher with a host registered",
                  "gnome helper: not running",
                  "settings: /home/u/.config/pawlane/preferences.json read, keys: modeIdx, petCounts",
                  "sign-in session: none",
                  "backend: not configured",
              }));
}

TEST(Diagnose, EachLineSaysWhatWasFound) {
    struct Case {
        const char* what;
        void (*change)(DiagnoseFacts&);
        const char* label;
        const char* says;
    } cases[] = {
        {"no session variables", [](DiagnoseFacts& f) { f.sessionType.clear(); }, "session",
         "unknown (XDG_SESSION_TYPE is not set)"},
        {"compositor gone", [](DiagnoseFacts& f) { f.waylandReached = false; }, "wayland",
         "cannot reach the compositor at \"wayland-1\""},
        {"no Wayland", [](DiagnoseFacts& f) { f.waylandDisplay.clear(), f.waylandReached = false; }, "wayland",
         "none (WAYLAND_DISPLAY is not set)"},
        {"no Wayland: no globals", [](DiagnoseFacts& f) { f.waylandReached = false; }, "layer shell",
         "(no layer shell line)"},
        {"an X server", [](DiagnoseFacts& f) { f.xwayland = false; }, "x display", ":1 (X server)"},
        {"a fractional scale", [](DiagnoseFacts& f) { f.screens[0].scale = 1.5, f.screens[0].primary = false; },
         "screen", "XWAYLAND0 960x540 at 0,0, scale 1.5 (xcb)"},
        {"a watcher alone", [](DiagnoseFacts& f) { f.sniHost = false; }, "status area",
         "StatusNotifierWatcher without a host"},
        {"both kinds", [](DiagnoseFacts& f) { f.xembedTray = true; }, "status area",
         "StatusNotifierWatcher with a host registered, XEmbed tray"},
        {"XEmbed only", [](DiagnoseFacts& f) { f.sniHost.reset(), f.xembedTray = true; }, "status area", "XEmbed tray"},
        {"no tray", [](DiagnoseFacts& f) { f.sniHost.reset(); }, "status area", "none"},
        {"no bus", [](DiagnoseFacts& f) { f.sniHost.reset(), f.sessionBus = false, f.helper = HelperSeen::NoBus; },
         "gnome helper", "unknown (no session bus)"},
        {"the helper", [](DiagnoseFacts& f) { f.helper = HelperSeen::Answering; }, "gnome helper", "answering"},
        {"a silent helper", [](DiagnoseFacts& f) { f.helper = HelperSeen::Silent; }, "gnome helper",
         "on the bus, not answering"},
        {"no settings yet", [](DiagnoseFacts& f) { f.settings.state = SettingsFileSeen::State::Missing; }, "settings",
         "/home/u/.config/pawlane/preferences.json not found (the defaults apply)"},
        {"a session and a backend", [](DiagnoseFacts& f) { f.signInSession = f.backendConfigured = true; },
         "sign-in session", "present"},
        {"a backend", [](DiagnoseFacts& f) { f.backendConfigured = true; }, "backend", "configured"},
    };
    for (const Case& c : cases) {
        DiagnoseFacts f = swayFacts();
        c.change(f);
        EXPECT_EQ(lineOf(diagnosisLines(f), c.label), c.says) << c.what;
    }
}

TEST(Diagnose, WithNoDisplayAtAllItSaysSoAndGoesOn) {
    DiagnoseFacts f;
    f.version = "0.1.0";
    f.stripWhy = "X11 strip: no Wayland session";
    f.xProblem = "none (DISPLAY is not set)";
    f.settings.path = "/p.json";
    const auto lines = diagnosisLines(f);
    EXPECT_EQ(lineOf(lines, "display"), "none reachable; what follows needs no display");
    EXPECT_EQ(lineOf(lines, "screens"), "none seen");
    EXPECT_EQ(lineOf(lines, "status area"), "none (no session bus)");
    EXPECT_EQ(lines.back(), "backend: not configured") << "the rest is still printed";
}

TEST(Diagnose, TheSettingsFileShowsItsKeysNeverItsValues) {
    TempDir tmp;
    const fs::path file = tmp / "preferences.json";
    EXPECT_EQ(readSettingsFile(file).state, SettingsFileSeen::State::Missing);
    writeFile(file, "{\"petCounts\": {\"cat\": 2}, \"lastName\": \"secret-ish\"}");
    const SettingsFileSeen seen = readSettingsFile(file);
    EXPECT_EQ(seen.state, SettingsFileSeen::State::Read);
    EXPECT_EQ(seen.keys, (std::vector<std::string>{"lastName", "petCounts"}));
    writeFile(file, std::string(100, '[') + std::string(100, ']'));  // past the parser's depth guard
    EXPECT_EQ(readSettingsFile(file).state, SettingsFileSeen::State::NotJson);
    EXPECT_EQ(readSettingsFile(tmp.path()).state, SettingsFileSeen::State::Unreadable) << "a folder in its place";
}

TEST(Diagnose, ASignInSessionIsItsTokenFile) {
    TempDir tmp;
    EXPECT_FALSE(signInSessionIn(tmp / "missing"));
    writeFile(tmp / "sb-project-auth-token-code-verifier", "v");
    EXPECT_FALSE(signInSessionIn(tmp.path())) << "a sign-in that never finished";
    writeFile(tmp / "sb-project-auth-token", "{}");
    EXPECT_TRUE(signInSessionIn(tmp.path()));
}

}  // namespace
}  // namespace pawlane
