#include "x11/native.h"

#include "x11/xcb_connection.h"

namespace pawlane::x11 {

bool available() { return connection() != nullptr; }

bool isExposeOf(const void* xcbEvent, QWindow* window, QRect* area, bool* more) {
    const auto* event = static_cast<const xcb_generic_event_t*>(xcbEvent);
    if ((event->response_type & 0x7f) != XCB_EXPOSE || !window) return false;
    const auto* expose = static_cast<const xcb_expose_event_t*>(xcbEvent);
    if (expose->window != static_cast<xcb_window_t>(window->winId())) return false;
    *area = QRect(expose->x, expose->y, expose->width, expose->height);
    *more = expose->count > 0;
    return true;
}

void selectExposures(QWindow* window, bool on) {
    xcb_connection_t* c = connection();
    if (!c || !window) return;
    const auto id = static_cast<xcb_window_t>(window->winId());
    auto attributes = owned(xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, id), nullptr));
    if (!attributes) return;
    constexpr std::uint32_t kMask = XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_VISIBILITY_CHANGE;
    const std::uint32_t mask = on ? (attributes->your_event_mask | XCB_EVENT_MASK_EXPOSURE)
                                  : (attributes->your_event_mask & ~kMask);
    if (mask == attributes->your_event_mask) return;
    xcb_change_window_attributes(c, id, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(c);
}

std::optional<QColor> trayForeground() {
    xcb_connection_t* c = connection();
    if (!c) return std::nullopt;
    const xcb_window_t tray = selectionOwner(atoms().netSystemTray);
    if (tray == XCB_NONE) return std::nullopt;
    auto reply = owned(xcb_get_property_reply(
        c, xcb_get_property(c, 0, tray, atoms().netSystemTrayColors, XCB_ATOM_CARDINAL, 0, 12), nullptr));
    // Twelve cardinals: foreground, error, warning, success as 16-bit r, g, b.
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) < int(3 * sizeof(std::uint32_t)))
        return std::nullopt;
    const auto* v = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
    return QColor::fromRgb(int(v[0] >> 8), int(v[1] >> 8), int(v[2] >> 8));
}

}  // namespace pawlane::x11
