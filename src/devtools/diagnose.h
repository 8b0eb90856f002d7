#pragma once
// "--diagnose": what this desktop offers and what Pawlane chose, in plain
// lines for a bug report. The desktop side gathers what it must ask the
// display and the session bus; the files are read here. Nothing is changed,
// and nothing secret is printed: of the sign-in session only whether there is
// one, of the backend only whether one is configured.
#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace pawlane {

struct WaylandGlobalSeen {
    std::string interface;
    std::uint32_t version = 0;
};

struct ScreenSeen {
    std::string name;
    int x = 0, y = 0, width = 0, height = 0;  // logical pixels
    double scale = 1;
    bool primary = false;
};

struct SettingsFileSeen {
    enum class State { Missing, Unreadable, NotJson, Read };
    std::filesystem::path path;
    State state = State::Missing;
    std::string reason;             // why it cannot be read
    std::vector<std::string> keys;  // the keys stored, never their values
};

enum class HelperSeen { NoBus, Absent, Silent, Answering };

struct DiagnoseFacts {
    std::string version;
    std::string sessionType;  // XDG_SESSION_TYPE
    std::string desktop;      // XDG_CURRENT_DESKTOP
    std::string stripWhy;     // the strip that would run and why, as the trace says it
    std::string waylandDisplay;
    bool waylandReached = false;
    std::vector<WaylandGlobalSeen> waylandGlobals;
    std::vector<ScreenSeen> waylandOutputs;
    std::string xDisplay;
    std::optional<std::string> xProblem;  // the line a start would end with
    bool xwayland = false;
    std::string qtPlatform;  // the toolkit's platform the screens were read on; empty: none
    std::vector<ScreenSeen> screens;
    bool sessionBus = false;
    std::optional<bool> sniHost;  // nothing: no StatusNotifierWatcher on the bus
    bool xembedTray = false;
    HelperSeen helper = HelperSeen::NoBus;
    SettingsFileSeen settings;
    bool signInSession = false;
    bool backendConfigured = false;
};

// The Wayland globals the strip's choice and drawing depend on, in report order.
inline constexpr const char* DIAGNOSED_GLOBALS[][2] = {
    {"layer shell", "zwlr_layer_shell_v1"},
    {"fractional scale", "wp_fractional_scale_manager_v1"},
    {"viewporter", "wp_viewporter"},
    {"xdg-output", "zxdg_output_manager_v1"},
};

// One line each, "label: what was found", in a fixed order.
std::vector<std::string> diagnosisLines(const DiagnoseFacts& facts);
void printDiagnosis(const DiagnoseFacts& facts, std::ostream& out);

// The preferences file as the app would read it, without moving anything aside.
SettingsFileSeen readSettingsFile(const std::filesystem::path& path);
// Whether `folder` keeps a sign-in session; no file in it is opened.
bool signInSessionIn(const std::filesystem::path& folder);

}  // namespace pawlane
