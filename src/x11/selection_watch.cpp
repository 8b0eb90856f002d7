#include "x11/selection_watch.h"

#include <xcb/xfixes.h>

#include <string>

#include "x11/xcb_connection.h"

namespace pawlane::x11 {

SelectionWatch::SelectionWatch(const char* prefix) {
    xcb_connection_t* c = connection();
    if (!c) return;
    // Asked once; hasOwner() needs it even where no events can follow it.
    selection_ = atom(prefix + std::to_string(screenNumber()));
    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c, &xcb_xfixes_id);
    if (!ext || !ext->present || selection_ == XCB_ATOM_NONE) return;
    // Every client states the version it speaks before its first request.
    owned(xcb_xfixes_query_version_reply(c, xcb_xfixes_query_version(c, 5, 0), nullptr));
    firstEvent_ = ext->first_event;
    xcb_xfixes_select_selection_input(c, rootWindow(), selection_,
                                      XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
    xcb_flush(c);
}

bool SelectionWatch::hasOwner() const { return selectionOwner(selection_) != XCB_NONE; }

std::optional<bool> SelectionWatch::changeIn(const void* xcbEvent) const {
    if (firstEvent_ < 0) return std::nullopt;
    const auto* event = static_cast<const xcb_generic_event_t*>(xcbEvent);
    if ((event->response_type & 0x7f) != firstEvent_ + XCB_XFIXES_SELECTION_NOTIFY) return std::nullopt;
    const auto* notify = static_cast<const xcb_xfixes_selection_notify_event_t*>(xcbEvent);
    if (notify->selection != selection_) return std::nullopt;
    // A new owner, or the old one's window or connection gone.
    return notify->subtype == XCB_XFIXES_SELECTION_EVENT_SET_SELECTION_OWNER && notify->owner != XCB_NONE;
}

bool CompositorWatch::running() const { return !connection() || hasOwner(); }

}  // namespace pawlane::x11
