#include "devtools/diagnose.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <ostream>

#include <fcntl.h>
#include <unistd.h>

#include "settings/json_file_store.h"

namespace pawlane {
namespace fs = std::filesystem;

namespace {

std::string orUnset(const std::string& value, const char* variable) {
    return value.empty() ? std::string("unknown (") + variable + " is not set)" : value;
}

std::string scaleText(double scale) {
    if (scale == std::floor(scale)) return std::to_string(int(scale));
    std::string text = std::to_string(scale);  // "1.500000"
    while (text.back() == '0') text.pop_back();
    return text;
}

std::string screenText(const ScreenSeen& s) {
    std::string text = (s.name.empty() ? std::string("(no name)") : s.name) + " " + std::to_string(s.width) + "x" +
                       std::to_string(s.height) + " at " + std::to_string(s.x) + "," + std::to_string(s.y) +
                       ", scale " + scaleText(s.scale);
    if (s.primary) text += ", primary";
    return text;
}

std::string waylandLine(const DiagnoseFacts& f) {
    if (f.waylandDisplay.empty()) return "none (WAYLAND_DISPLAY is not set)";
    if (!f.waylandReached) return "cannot reach the compositor at \"" + f.waylandDisplay + "\"";
    return f.waylandDisplay;
}

std::string xLine(const DiagnoseFacts& f) {
    if (f.xProblem) return *f.xProblem;
    return f.xDisplay + (f.xwayland ? " (XWayland)" : " (X server)");
}

std::string statusAreaLine(const DiagnoseFacts& f) {
    std::vector<std::string> found;
    if (f.sniHost) found.push_back(*f.sniHost ? "StatusNotifierWatcher with a host registered"
                                              : "StatusNotifierWatcher without a host");
    if (f.xembedTray) found.push_back("XEmbed tray");
    if (found.empty()) return f.sessionBus ? "none" : "none (no session bus)";
    std::string text = found.front();
    if (found.size() > 1) text += ", " + found.back();
    return text;
}

std::string helperLine(HelperSeen helper) {
    switch (helper) {
    case HelperSeen::NoBus: return "unknown (no session bus)";
    case HelperSeen::Absent: return "not running";
    case HelperSeen::Silent: return "on the bus, not answering";
    case HelperSeen::Answering: return "answering";
    }
    return {};
}

std::string settingsLine(const SettingsFileSeen& s) {
    const std::string path = s.path.string();
    switch (s.state) {
    case SettingsFileSeen::State::Missing: return path + " not found (the defaults apply)";
    case SettingsFileSeen::State::Unreadable: return path + " cannot be read (" + s.reason + ")";
    case SettingsFileSeen::State::NotJson: return path + " is not a settings document (a start sets it aside)";
    case SettingsFileSeen::State::Read: break;
    }
    std::string keys;
    for (const auto& key : s.keys) keys += (keys.empty() ? "" : ", ") + key;
    return path + " read, keys: " + (keys.empty() ? std::string("none") : keys);
}

}  // namespace

std::vector<std::string> diagnosisLines(const DiagnoseFacts& f) {
    std::vector<std::string> lines;
    lines.push_back("version: Pawlane " + f.version);
    lines.push_back("session: " + orUnset(f.sessionType, "XDG_SESSION_TYPE"));
    lines.push_back("desktop: " + orUnset(f.desktop, "XDG_CURRENT_DESKTOP"));
    lines.push_back("strip: " + f.stripWhy);
    lines.push_back("wayland: " + waylandLine(f));
    if (f.waylandReached) {
        for (const auto& [label, interface] : DIAGNOSED_GLOBALS) {
            std::string found = std::string(interface) + " missing";
            for (const auto& g : f.waylandGlobals)
                if (g.interface == interface) found = g.interface + " version " + std::to_string(g.version);
            lines.push_back(std::string(label) + ": " + found);
        }
        for (const auto& output : f.waylandOutputs) lines.push_back("wayland output: " + screenText(output));
    }
    lines.push_back("x display: " + xLine(f));
    if (!f.waylandReached && f.xProblem)
        lines.push_back("display: none reachable; what follows needs no display");
    if (f.qtPlatform.empty())
        lines.push_back("screens: none seen");
    for (const auto& screen : f.screens) lines.push_back("screen: " + screenText(screen) + " (" + f.qtPlatform + ")");
    lines.push_back("status area: " + statusAreaLine(f));
    lines.push_back("gnome helper: " + helperLine(f.helper));
    lines.push_back("settings: " + settingsLine(f.settings));
    lines.push_back(std::string("sign-in session: ") + (f.signInSession ? "present" : "none"));
    lines.push_back(std::string("backend: ") + (f.backendConfigured ? "configured" : "not configured"));
    return lines;
}

void printDiagnosis(const DiagnoseFacts& facts, std::ostream& out) {
    for (const auto& line : diagnosisLines(facts)) out << line << '\n';
    out.flush();
}

SettingsFileSeen readSettingsFile(const fs::path& path) {
    SettingsFileSeen seen;
    seen.path = path;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    std::string text;
    int err = fd < 0 ? errno : 0;
    for (char buffer[4096]; fd >= 0;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) err = errno;
        if (n <= 0) break;
        text.append(buffer, std::size_t(n));
    }
    if (fd >= 0) ::close(fd);
    if (err == ENOENT) return seen;
    if (err) {
        seen.state = SettingsFileSeen::State::Unreadable;
        seen.reason = std::strerror(err);
        return seen;
    }
    const auto values = decodePreferencesDocument(text);
    if (!values) {
        seen.state = SettingsFileSeen::State::NotJson;
        return seen;
    }
    seen.state = SettingsFileSeen::State::Read;
    for (const auto& [key, value] : *values) seen.keys.push_back(key);
    return seen;
}

bool signInSessionIn(const fs::path& folder) {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        constexpr std::string_view kSession = "-auth-token";
        if (name.size() > kSession.size() && name.compare(name.size() - kSession.size(), kSession.size(), kSession) == 0)
            return true;
    }
    return false;
}

}  // namespace pawlane
