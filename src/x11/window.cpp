#include "x11/window.h"

#include <cstring>

#include "x11/xcb_connection.h"

namespace pawlane::x11 {

void makeUnmanaged(xcb_window_t window) {
    xcb_connection_t* c = connection();
    if (!c || window == XCB_NONE) return;
    const std::uint32_t overrideRedirect = 1;
    xcb_change_window_attributes(c, window, XCB_CW_OVERRIDE_REDIRECT, &overrideRedirect);
    // Qt always lists WM_TAKE_FOCUS; a manager that honours it focuses the strip on a click.
    const Atoms& a = atoms();
    const xcb_atom_t protocols[] = {a.wmDeleteWindow};
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, a.wmProtocols, XCB_ATOM_ATOM, 32, 1, protocols);
    // XWayland compositors' managers decide focus for unmanaged windows by type:
    // a notification is never given the keyboard.
    const xcb_atom_t type = a.netWmWindowTypeNotification;
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, a.netWmWindowType, XCB_ATOM_ATOM, 32, 1, &type);
    xcb_delete_property(c, window, a.wmTransientFor);
    xcb_flush(c);
}

void markStickyAboveUnlisted(xcb_window_t window) {
    xcb_connection_t* c = connection();
    if (!c || window == XCB_NONE) return;
    const std::uint32_t allDesktops = 0xFFFFFFFF;
    const Atoms& a = atoms();
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, a.netWmDesktop, XCB_ATOM_CARDINAL, 32, 1, &allDesktops);
    const xcb_atom_t states[] = {a.netWmStateSticky, a.netWmStateSkipTaskbar, a.netWmStateSkipPager, a.netWmStateAbove};
    // Qt adds its own states to this list when it maps the window.
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, a.netWmState, XCB_ATOM_ATOM, 32, 4, states);
    xcb_flush(c);
}

std::optional<Placement> placementOf(xcb_window_t window) {
    xcb_connection_t* c = connection();
    if (!c || window == XCB_NONE) return std::nullopt;
    const xcb_window_t root = rootWindow();
    Placement p;
    p.topLevel = window;
    // Up through the manager's frames (some nest two deep) to a child of the root.
    for (int depth = 0; depth < 8; ++depth) {
        auto tree = owned(xcb_query_tree_reply(c, xcb_query_tree(c, p.topLevel), nullptr));
        if (!tree) return std::nullopt;
        if (tree->parent == root || tree->parent == XCB_NONE) break;
        p.topLevel = tree->parent;
    }
    auto inTop = owned(xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, window, p.topLevel, 0, 0), nullptr));
    auto onRoot = owned(xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, window, root, 0, 0), nullptr));
    if (!inTop || !onRoot) return std::nullopt;
    p.offsetInTopLevel = QPoint(inTop->dst_x, inTop->dst_y);
    p.onRoot = QPoint(onRoot->dst_x, onRoot->dst_y);
    return p;
}

void keepScreenBehind(xcb_window_t window) {
    xcb_connection_t* c = connection();
    if (!c || window == XCB_NONE) return;
    const std::uint32_t none = XCB_BACK_PIXMAP_NONE;
    xcb_change_window_attributes(c, window, XCB_CW_BACK_PIXMAP, &none);
    xcb_flush(c);
}

void keepExactSize(xcb_window_t window, QSize devicePixels) {
    xcb_connection_t* c = connection();
    if (!c || window == XCB_NONE || devicePixels.isEmpty()) return;
    // WM_SIZE_HINTS: 18 cardinals, the flags first; 9 and 10 the steps, 15 and 16 the base size.
    constexpr std::uint32_t kResizeSteps = 64, kBaseSize = 256;
    auto hints = owned(xcb_get_property_reply(
        c, xcb_get_property(c, 0, window, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 0, 18), nullptr));
    if (hints && hints->format == 32 && xcb_get_property_value_length(hints.get()) == 18 * 4) {
        std::uint32_t values[18];
        std::memcpy(values, xcb_get_property_value(hints.get()), sizeof values);
        if (values[0] & (kResizeSteps | kBaseSize)) {
            values[0] &= ~(kResizeSteps | kBaseSize);
            values[9] = values[10] = values[15] = values[16] = 0;
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 32,
                                18, values);
        }
    }
    auto geometry = owned(xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr));
    if (geometry && (geometry->width != devicePixels.width() || geometry->height != devicePixels.height())) {
        const std::uint32_t size[] = {std::uint32_t(devicePixels.width()), std::uint32_t(devicePixels.height())};
        xcb_configure_window(c, window, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, size);
    }
    xcb_flush(c);
}

std::vector<Placement::Target> Placement::targets(xcb_window_t self) const {
    std::vector<Target> out{{self, {}}};
    if (topLevel != XCB_NONE && topLevel != self) out.push_back({topLevel, offsetInTopLevel});
    return out;
}

}  // namespace pawlane::x11
