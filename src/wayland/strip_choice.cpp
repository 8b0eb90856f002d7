#include "wayland/strip_choice.h"

namespace pawlane::wayland {
namespace {

// The layer-shell strip is not yet chosen by itself on a Wayland session:
// compositors other than sway are untried.
constexpr bool kChosenByItself = false;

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
