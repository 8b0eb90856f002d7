#pragma once
// Follows the owner of one of the screen's selections through XFixes events:
// a compositor or an XEmbed tray that starts or quits is noticed at once,
// without asking. Nothing off X11.
#include <xcb/xcb.h>

#include <optional>

namespace pawlane::x11 {

class SelectionWatch {
public:
    // `prefix`: the selection's name without the screen number ("_NET_WM_CM_S").
    explicit SelectionWatch(const char* prefix);
    // Whether someone owns it now (asks the server).
    bool hasOwner() const;
    // For a native event: whether it says an owner came or went, and which.
    std::optional<bool> changeIn(const void* xcbEvent) const;

private:
    xcb_atom_t selection_ = XCB_ATOM_NONE;
    int firstEvent_ = -1;
};

// The compositing manager's selection.
class CompositorWatch : public SelectionWatch {
public:
    CompositorWatch() : SelectionWatch("_NET_WM_CM_S") {}
    // Whether a compositing manager runs now; off X11 the platform composites.
    bool running() const;
};

}  // namespace pawlane::x11
