#include "x11/pointer_poller.h"

#include <xcb/xcbext.h>
#include <xcb/xinput.h>

#include <cstdlib>

#include "x11/xcb_connection.h"

namespace pawlane::x11 {
namespace {

// A still pointer is asked about this often anyway: a warp or a device
// without raw events is seen within about a second.
constexpr auto kSafetyQuery = std::chrono::milliseconds(1000);
// No call for this long: the ticks have stopped.
constexpr int kIdleMs = 2000;

struct RawMotionMask {
    xcb_input_event_mask_t head;
    std::uint32_t bits;
};
RawMotionMask rawMotionMask(bool on) {
    return {{XCB_INPUT_DEVICE_ALL_MASTER, 1}, on ? std::uint32_t(XCB_INPUT_XI_EVENT_MASK_RAW_MOTION) : 0U};
}

}  // namespace

PointerPoller::PointerPoller(Connection connection) : connection_(connection) {
    idle_.setSingleShot(true);
    idle_.setInterval(kIdleMs);
    QObject::connect(&idle_, &QTimer::timeout, &context_, [this] { stopWatching(); });
}

PointerPoller::~PointerPoller() {
    if (own_) xcb_disconnect(own_);
}

std::optional<QPoint> PointerPoller::latest() {
    xcb_connection_t* c = connection();
    if (!c) return std::nullopt;
    if (!ownTried_ && connection_ == Connection::Own) open();
    return own_ ? latestOwn() : latestShared(c);
}

void PointerPoller::open() {
    ownTried_ = true;
    int screen = 0;
    own_ = xcb_connect(nullptr, &screen);
    xcb_screen_iterator_t it =
        xcb_connection_has_error(own_) ? xcb_screen_iterator_t{} : xcb_setup_roots_iterator(xcb_get_setup(own_));
    for (; it.rem > 0 && screen > 0; --screen) xcb_screen_next(&it);
    if (it.rem <= 0) {
        xcb_disconnect(own_);
        own_ = nullptr;
        return;
    }
    ownRoot_ = it.data->root;
    // Raw events reach the root window whatever grabs are active from 2.1 on.
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(own_, &xcb_input_id);
    if (!extension || !extension->present) return;
    auto version =
        owned(xcb_input_xi_query_version_reply(own_, xcb_input_xi_query_version(own_, 2, 2), nullptr));
    if (!version || version->major_version < 2) return;
    // Checked once: a server that refuses it gets a query every call.
    const RawMotionMask mask = rawMotionMask(true);
    xcb_generic_error_t* error =
        xcb_request_check(own_, xcb_input_xi_select_events_checked(own_, ownRoot_, 1, &mask.head));
    if (error) {
        std::free(error);
        return;
    }
    xinput_ = extension->major_opcode;
    watching_ = true;
}

void PointerPoller::selectRawMotion(bool on) {
    const RawMotionMask mask = rawMotionMask(on);
    xcb_input_xi_select_events(own_, ownRoot_, 1, &mask.head);
    xcb_flush(own_);
    watching_ = on;
    // Whatever happened while nobody watched: ask at once.
    if (on) moved_ = true;
}

void PointerPoller::stopWatching() {
    if (!own_ || !watching_) return;
    selectRawMotion(false);
    drainEvents();
}

bool PointerPoller::drainEvents() {
    bool moved = false;
    // One read of the socket, then what it brought.
    for (xcb_generic_event_t* event = xcb_poll_for_event(own_); event; event = xcb_poll_for_queued_event(own_)) {
        if ((event->response_type & 0x7f) == XCB_GE_GENERIC) {
            const auto* generic = reinterpret_cast<const xcb_ge_generic_event_t*>(event);
            if (generic->extension == xinput_ && generic->event_type == XCB_INPUT_RAW_MOTION) moved = true;
        }
        std::free(event);
    }
    return moved;
}

std::optional<QPoint> PointerPoller::latestOwn() {
    if (xinput_ && !watching_) selectRawMotion(true);
    if (watching_) idle_.start();
    if (drainEvents()) moved_ = true;
    if (pending_) {
        void* reply = nullptr;
        xcb_generic_error_t* error = nullptr;
        // Not in yet (a busy server): ask nothing more until it is.
        if (!xcb_poll_for_reply(own_, *pending_, &reply, &error)) return latest_;
        std::free(error);
        if (auto answer = owned(static_cast<xcb_query_pointer_reply_t*>(reply)))
            latest_ = QPoint(answer->root_x, answer->root_y);
        pending_.reset();
    }
    const auto now = std::chrono::steady_clock::now();
    if (!watching_ || moved_ || now - lastAsked_ >= kSafetyQuery) {
        pending_ = xcb_query_pointer(own_, ownRoot_).sequence;
        xcb_flush(own_);
        moved_ = false;
        lastAsked_ = now;
        ++queries_;
    }
    return latest_;
}

std::optional<QPoint> PointerPoller::latestShared(xcb_connection_t* c) {
    if (pending_) {
        // Sent a tick ago: the answer is in by now, so this does not block in practice.
        if (auto reply = owned(xcb_query_pointer_reply(c, xcb_query_pointer_cookie_t{*pending_}, nullptr)))
            latest_ = QPoint(reply->root_x, reply->root_y);
        pending_.reset();
    }
    // Asked once the caller's work (the frame's drawing) is out: an answer
    // arriving while it is still being written only makes Qt's reader thread
    // fight this one for the connection.
    if (!askSoon_) {
        askSoon_ = true;
        QMetaObject::invokeMethod(
            &context_,
            [this, c] {
                askSoon_ = false;
                pending_ = xcb_query_pointer(c, rootWindow()).sequence;
                ++queries_;
            },
            Qt::QueuedConnection);
    }
    return latest_;
}

}  // namespace pawlane::x11
