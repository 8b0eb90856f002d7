#include "x11/click_catcher.h"

#include "x11/xcb_connection.h"
#include "x11/shapes.h"

namespace pawlane::x11 {

std::unique_ptr<ClickCatcher> ClickCatcher::create() {
    xcb_connection_t* c = connection();
    if (!c) return nullptr;
    std::unique_ptr<ClickCatcher> catcher(new ClickCatcher);
    catcher->window_ = xcb_generate_id(c);
    // Unmanaged: the window manager would frame, place and focus it otherwise.
    // Motion only with a button down: drags, never mere hovering.
    const std::uint32_t values[] = {1, XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE |
                                           XCB_EVENT_MASK_BUTTON_MOTION};
    xcb_create_window(c, 0, catcher->window_, rootWindow(), 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
    // Takes nothing until told where the pets are.
    setInputShape(catcher->window_, QRegion());
    catcher->regionSent_ = true;
    xcb_flush(c);
    return catcher;
}

ClickCatcher::~ClickCatcher() {
    if (xcb_connection_t* c = connection()) {
        xcb_destroy_window(c, window_);
        xcb_flush(c);
    }
}

void ClickCatcher::place(const QRect& onRoot, xcb_window_t sibling) {
    xcb_connection_t* c = connection();
    if (!c || onRoot.isEmpty()) return;
    // Stacked again every time: the manager may have raised the sibling since.
    const std::uint32_t geometry[] = {std::uint32_t(onRoot.x()), std::uint32_t(onRoot.y()),
                                      std::uint32_t(onRoot.width()), std::uint32_t(onRoot.height())};
    xcb_configure_window(c, window_,
                         XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH |
                             XCB_CONFIG_WINDOW_HEIGHT,
                         geometry);
    if (sibling != XCB_NONE) {
        // Checked, and its error swallowed: the sibling may be gone by now
        // (the manager reframing the window), and the next placing mends it.
        const std::uint32_t stacking[] = {sibling, XCB_STACK_MODE_ABOVE};
        auto cookie = xcb_configure_window_checked(c, window_, XCB_CONFIG_WINDOW_SIBLING | XCB_CONFIG_WINDOW_STACK_MODE,
                                                   stacking);
        owned(xcb_request_check(c, cookie));
    }
    xcb_flush(c);
}

void ClickCatcher::setRegion(const QRegion& devicePixels) {
    if (regionSent_ && devicePixels == region_) return;
    region_ = devicePixels;
    regionSent_ = true;
    setInputShape(window_, region_);
}

void ClickCatcher::setShown(bool shown) {
    xcb_connection_t* c = connection();
    if (!c || shown == shown_) return;
    shown_ = shown;
    if (shown)
        xcb_map_window(c, window_);
    else
        xcb_unmap_window(c, window_);
    xcb_flush(c);
}

std::optional<ClickCatcher::Event> ClickCatcher::eventIn(const void* xcbEvent) const {
    const auto* event = static_cast<const xcb_generic_event_t*>(xcbEvent);
    switch (event->response_type & 0x7f) {
    case XCB_BUTTON_PRESS:
    case XCB_BUTTON_RELEASE: {
        const auto* e = static_cast<const xcb_button_press_event_t*>(xcbEvent);
        if (e->event != window_) return std::nullopt;
        const auto kind = (event->response_type & 0x7f) == XCB_BUTTON_PRESS ? Event::Kind::Press : Event::Kind::Release;
        return Event{kind, e->detail, QPoint(e->event_x, e->event_y)};
    }
    case XCB_MOTION_NOTIFY: {
        const auto* e = static_cast<const xcb_motion_notify_event_t*>(xcbEvent);
        if (e->event != window_) return std::nullopt;
        return Event{Event::Kind::Motion, 0, QPoint(e->event_x, e->event_y)};
    }
    default:
        return std::nullopt;
    }
}

}  // namespace pawlane::x11
