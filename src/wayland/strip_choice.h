#pragma once
// Which strip runs: the X11 window (through XWayland on a Wayland session) or
// a layer surface of our own, and why, for the trace.
#include <string>
#include <string_view>

namespace pawlane::wayland {

enum class StripKind { X11, Wayland };

struct StripChoice {
    StripKind kind = StripKind::X11;
    std::string why;
};

// `override` is PAWLANE_STRIP ("x11", "wayland" or empty); `session` whether
// WAYLAND_DISPLAY names a compositor; `layerShell` whether one was reached
// that offers everything the layer strip needs (nullopt: not asked).
StripChoice chooseStrip(std::string_view override, bool session, bool layerShell);

// Whether the choice needs a connection to the compositor to be made.
bool needsCompositor(std::string_view override, bool session);

}  // namespace pawlane::wayland
