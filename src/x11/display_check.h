#pragma once
// Starting without a usable display: one line that says what is missing and
// exit status 1, where Qt would abort with a core file and advise reinstalling.
#include <optional>
#include <string>

namespace pawlane::x11 {

// For the xcb platform: the line to print when the X server cannot be reached.
std::optional<std::string> missingXDisplay();
// Whether the X server the application runs on is XWayland; false off X11.
bool onXWayland();

// Around the construction of the application object: Qt's start-up messages are
// held back, and a platform that cannot start prints our one line and exits 1.
class PlatformStartGuard {
public:
    PlatformStartGuard();
    ~PlatformStartGuard();  // the application started: held messages go out
    PlatformStartGuard(const PlatformStartGuard&) = delete;
    PlatformStartGuard& operator=(const PlatformStartGuard&) = delete;
};

}  // namespace pawlane::x11
