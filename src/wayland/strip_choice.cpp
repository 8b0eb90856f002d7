#include "wayland/strip_choice.h"

namespace pawlane::wayland {
namespace {

// A Wayland session whose compositor offers a layer shell gets the layer-shell
// strip: the compositor stacks it under full-screen native windows, which the
// X11 strip cannot see, and it costs the machine less than going through XWayland.
constexpr bool kChosenByItself = true;

}  // namespace

bool needsCompositor(std::string_view override, bool session) {
    if (override == "x11") return false;
    if (override == "wayland") return true;
    return kChosenByItself && session;
}

StripChoice chooseStrip(std::string_view override, bool session, bool layerShell) {
    if (override == "x11") return {StripKind::X11, "X11 strip: PAWLANE_STRIP=x11"};
    if (override == "wayland") {
        if (layerShell) return {StripKind::Wayland, "layer-shell strip: PAWLANE_STRIP=wayland"};
        return {StripKind::X11, session ? "X11 strip: PAWLANE_STRIP=wayland, but the compositor offers no layer shell"
                                        : "X11 strip: PAWLANE_STRIP=wayland, but no Wayland compositor (WAYLAND_DISPLAY)"};
    }
    const std::string unknown =
        override.empty() ? "" : " (PAWLANE_STRIP=" + std::string(override) + " is neither x11 nor wayland)";
    if (!kChosenByItself) return {StripKind::X11, "X11 strip: the default (PAWLANE_STRIP=wayland asks for the layer-shell strip)" + unknown};
    if (!session) return {StripKind::X11, "X11 strip: no Wayland session" + unknown};
    if (!layerShell) return {StripKind::X11, "X11 strip: the compositor offers no layer shell" + unknown};
    return {StripKind::Wayland, "layer-shell strip: the compositor offers a layer shell" + unknown};
}

}  // namespace pawlane::wayland
