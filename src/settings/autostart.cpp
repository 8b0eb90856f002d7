#include "settings/autostart.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/atomic_file.h"
#include "settings/json_file_store.h"

namespace pawlane {
namespace fs = std::filesystem;

namespace {

// Where a session's PATH surely looks, whatever the user's shell adds.
const std::vector<std::string> kStandardFolders = {"/usr/local/bin", "/usr/bin", "/bin", "/usr/local/games",
                                                   "/usr/games"};
// The characters that make an Exec argument need quotes.
constexpr std::string_view kReserved = " \t\n\"'\\><~|&;$*?#()`";

std::string trimmed(std::string_view s) {
    const auto first = s.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    const auto last = s.find_last_not_of(" \t\r");
    return std::string(s.substr(first, last - first + 1));
}

std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        const auto end = text.find('\n', at);
        lines.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return lines;
}

std::string joinLines(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines) text += line + "\n";
    return text;
}

// Calls `fn(index, key, value)` for every key of the [Desktop Entry] group;
// returns the index of the group's header, if there is one.
template <class Fn>
std::optional<std::size_t> eachEntryKey(const std::vector<std::string>& lines, Fn fn) {
    std::optional<std::size_t> header;
    bool inEntry = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string line = trimmed(lines[i]);
        if (line.empty() || line[0] == '#') continue;
        if (line[0] == '[') {
            inEntry = line == "[Desktop Entry]";
            if (inEntry && !header) header = i;
            continue;
        }
        const auto eq = line.find('=');
        if (!inEntry || eq == std::string::npos) continue;
        fn(i, trimmed(line.substr(0, eq)), trimmed(line.substr(eq + 1)));
    }
    return header;
}

// What the autostart rules switch off, in the keys sessions read.
bool switchesOff(const std::string& key, const std::string& value) {
    return (key == "Hidden" && value == "true") || (key == "X-GNOME-Autostart-enabled" && value == "false");
}

struct EntryLook {
    bool valid = false;  // has a [Desktop Entry] group
    bool ours = false;
    bool off = false;
};

EntryLook lookAt(const std::string& text) {
    EntryLook look;
    look.valid = eachEntryKey(splitLines(text), [&](std::size_t, const std::string& key, const std::string& value) {
                     if (key == kAutostartMark && value == "true") look.ours = true;
                     if (switchesOff(key, value)) look.off = true;
                 }).has_value();
    return look;
}

bool present(const fs::path& file) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(file, ec));
}

std::optional<std::string> readAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) return std::nullopt;
    return text;
}

bool startsUs(const fs::path& file) {
    const auto text = readAll(file);
    if (!text) return false;
    const EntryLook look = lookAt(*text);
    return look.valid && !look.off;
}

AutostartTrouble trouble(const std::string& info) { return {"Start at Login can't be changed", info}; }
AutostartTrouble trouble(const std::string& what, int err) { return trouble(what + " (" + std::strerror(err) + ")."); }

}  // namespace

AutostartPlaces AutostartPlaces::forThisProcess() {
    AutostartPlaces places;
    places.userFolder = defaultPreferencesPath().parent_path().parent_path() / "autostart";
    const char* dirs = std::getenv("XDG_CONFIG_DIRS");
    std::string_view list = dirs && *dirs ? dirs : "/etc/xdg";
    while (!list.empty()) {
        const auto colon = list.find(':');
        const fs::path dir(list.substr(0, colon));
        if (dir.is_absolute()) places.systemFolders.push_back(dir / "autostart");
        list = colon == std::string_view::npos ? std::string_view() : list.substr(colon + 1);
    }
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    const char* path = std::getenv("PATH");
    places.exec = autostartExec(ec ? fs::path("pawlane") : self, path ? path : "");
    return places;
}

std::string Autostart::entryText(bool hidden) const {
    std::string text =
        "# Written by Pawlane's \"Start at Login\"; unchecking it removes this file.\n"
        "[Desktop Entry]\n"
        "Type=Application\n"
        "Name=Pawlane\n"
        "Comment=Desktop pets\n"
        "Exec=" + places_.exec + "\n"
        "Icon=pawlane\n"
        "Terminal=false\n"
        "X-GNOME-Autostart-enabled=true\n" +
        std::string(kAutostartMark) + "=true\n";
    if (hidden) text += "Hidden=true\n";
    return text;
}

bool Autostart::systemEntryStartsUs() const {
    for (const auto& folder : places_.systemFolders) {
        const fs::path file = folder / kAutostartFileName;
        if (present(file)) return startsUs(file);
    }
    return false;
}

bool Autostart::enabled() const {
    const fs::path file = userFile();
    return present(file) ? startsUs(file) : systemEntryStartsUs();
}

std::optional<AutostartTrouble> Autostart::write(std::string_view text) {
    std::error_code ec;
    fs::create_directories(places_.userFolder, ec);
    if (ec) return trouble("The folder " + places_.userFolder.string() + " can't be made", ec.value());
    if (const auto failed = replaceFileAtomically(userFile(), text))
        return trouble("The folder " + places_.userFolder.string() + " can't be written", failed->err);
    return std::nullopt;
}

std::optional<AutostartTrouble> Autostart::setEnabled(bool on) {
    const fs::path file = userFile();
    if (!present(file)) {
        if (on) return write(entryText(false));
        // A system-wide entry is switched off by a user entry that hides it.
        return systemEntryStartsUs() ? write(entryText(true)) : std::nullopt;
    }
    const auto text = readAll(file);
    if (!text) return trouble("The file " + file.string() + " can't be read", errno ? errno : EIO);
    const EntryLook look = lookAt(*text);
    if (look.ours) {
        if (on) return write(entryText(false));
        if (systemEntryStartsUs()) return write(entryText(true));
        std::error_code ec;
        fs::remove(file, ec);
        if (ec) return trouble("The folder " + places_.userFolder.string() + " can't be written", ec.value());
        return std::nullopt;
    }
    // The user's own entry: only the keys that switch it are touched.
    if (!look.valid) {
        if (!on) return std::nullopt;  // the session starts nothing from it
        return trouble("The file " + file.string() + " is not a desktop entry: fix or remove it first.");
    }
    if (look.off != on) return std::nullopt;
    auto lines = splitLines(*text);
    if (on) {
        std::vector<std::size_t> drop;
        eachEntryKey(lines, [&](std::size_t i, const std::string& key, const std::string& value) {
            if (switchesOff(key, value)) drop.push_back(i);
        });
        for (auto it = drop.rbegin(); it != drop.rend(); ++it) lines.erase(lines.begin() + std::ptrdiff_t(*it));
    } else {
        bool replaced = false;
        const auto header = eachEntryKey(lines, [&](std::size_t i, const std::string& key, const std::string&) {
            if (key == "Hidden") {
                lines[i] = "Hidden=true";
                replaced = true;
            }
        });
        if (!replaced) lines.insert(lines.begin() + std::ptrdiff_t(*header) + 1, "Hidden=true");
    }
    return write(joinLines(lines));
}

std::string autostartExec(const fs::path& self, std::string_view pathEnv) {
    return autostartExec(self, pathEnv, kStandardFolders);
}

std::string autostartExec(const fs::path& self, std::string_view pathEnv, const std::vector<std::string>& standardFolders) {
    while (!pathEnv.empty()) {
        const auto colon = pathEnv.find(':');
        std::string dir(pathEnv.substr(0, colon));
        pathEnv = colon == std::string_view::npos ? std::string_view() : pathEnv.substr(colon + 1);
        while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
        if (dir.empty()) continue;
        const fs::path candidate = fs::path(dir) / "pawlane";
        if (::access(candidate.c_str(), X_OK) != 0) continue;
        // The first one on PATH is the one "pawlane" starts.
        std::error_code ec;
        const bool standard = std::find(standardFolders.begin(), standardFolders.end(), dir) != standardFolders.end();
        if (standard && fs::equivalent(candidate, self, ec)) return "pawlane";
        break;
    }
    return execArgument(self.string());
}

std::string execArgument(std::string_view arg) {
    std::string quoted;
    if (arg.empty() || arg.find_first_of(kReserved) != std::string_view::npos) {
        quoted = "\"";
        for (char c : arg) {
            if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
            quoted += c;
        }
        quoted += '"';
    } else {
        quoted = arg;
    }
    // The file's own escapes come on top: a value is read unescaped before
    // the Exec line is split into arguments.
    std::string out;
    for (char c : quoted) {
        switch (c) {
        case '%': out += "%%"; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        case '\r': out += "\\r"; break;
        default: out += c;
        }
    }
    return out;
}

}  // namespace pawlane
