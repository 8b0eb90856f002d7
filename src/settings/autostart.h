#pragma once
// Starting with the session: our entry in the freedesktop autostart folder,
// $XDG_CONFIG_HOME/autostart/pawlane.desktop. The menu's check mark reads the
// files every time, so an entry added or removed by hand shows at once. An
// entry the user wrote is never removed, only marked Hidden=true, which is how
// the autostart rules switch one off.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pawlane {

// The key that tells the entry we wrote from one the user wrote.
inline constexpr char kAutostartMark[] = "X-Pawlane-Autostart";
inline constexpr char kAutostartFileName[] = "pawlane.desktop";

struct AutostartPlaces {
    std::filesystem::path userFolder;                   // $XDG_CONFIG_HOME/autostart
    std::vector<std::filesystem::path> systemFolders;   // each $XDG_CONFIG_DIRS entry + /autostart
    std::string exec;                                   // the Exec value, quoted as the entry needs

    // This user's folders and this very binary.
    static AutostartPlaces forThisProcess();
};

// Why a change could not be made: the two texts of an alert.
struct AutostartTrouble {
    std::string message;
    std::string info;
};

class Autostart {
public:
    explicit Autostart(AutostartPlaces places) : places_(std::move(places)) {}

    // Whether the session starts us: the user's entry decides where there is
    // one, else the first system one.
    bool enabled() const;
    // Nothing when done; on trouble nothing was changed.
    std::optional<AutostartTrouble> setEnabled(bool on);

    std::filesystem::path userFile() const { return places_.userFolder / kAutostartFileName; }
    // The whole entry we write.
    std::string entryText(bool hidden) const;

private:
    std::optional<AutostartTrouble> write(std::string_view text);
    bool systemEntryStartsUs() const;

    AutostartPlaces places_;
};

// The Exec value that starts `self`: plain "pawlane" where the first one on
// `pathEnv` lies in a standard folder and is this very file (a session's PATH
// holds those folders, and an upgrade keeps the name), else the full path.
std::string autostartExec(const std::filesystem::path& self, std::string_view pathEnv);
// The same with other standard folders (tests).
std::string autostartExec(const std::filesystem::path& self, std::string_view pathEnv,
                          const std::vector<std::string>& standardFolders);
// One argument as an Exec line needs it: quoted where it holds a reserved
// character, "%" doubled, then escaped as any string value of the file.
std::string execArgument(std::string_view arg);

}  // namespace pawlane
