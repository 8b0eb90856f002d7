#include "x11/desktop_watch.h"

#include <QElapsedTimer>
#include <QScopeGuard>
#include <QSocketNotifier>
#include <QTimer>
#include <xcb/randr.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

#include "x11/xcb_connection.h"

namespace pawlane::x11 {
namespace {

// Stacking and panel changes come in bursts (a map is a configure, a
// reparent, a restack...): answer the burst once.
constexpr int kSettleMs = 30;
// A manager that insists on raising something over the strip must not turn
// into a restacking duel: at most this many restacks a second.
constexpr int kRestacksPerSecond = 8;

std::vector<std::uint32_t> cardinals(xcb_connection_t* c, xcb_window_t w, xcb_atom_t property, xcb_atom_t type,
                                     std::uint32_t max = 64) {
    std::vector<std::uint32_t> out;
    if (property == XCB_ATOM_NONE) return out;
    auto reply = owned(xcb_get_property_reply(c, xcb_get_property(c, 0, w, property, type, 0, max), nullptr));
    if (reply && reply->format == 32) {
        const auto* v = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
        out.assign(v, v + xcb_get_property_value_length(reply.get()) / 4);
    }
    return out;
}

}  // namespace

struct DesktopWatch::State {
    xcb_connection_t* c = nullptr;
    xcb_window_t root = XCB_NONE;
    std::unique_ptr<QSocketNotifier> notifier;
    QTimer stackingSoon, panelsSoon;
    QElapsedTimer restackWindow;
    int restacks = 0;
    // Asked on this connection, so that no round trip of the watch falls on Qt's.
    Atoms atoms{};
    // The monitors as last read, until the server tells of a change.
    bool monitorsKnown = false;
    std::optional<QRect> primaryMonitor;
    std::vector<QRect> monitors;
    int randrEvents = -1;
    bool drainQueued = false;

    // The client inside a manager's frame: the window with WM_STATE.
    xcb_window_t clientOf(xcb_window_t w, int depth = 0) {
        auto reply = owned(xcb_get_property_reply(c, xcb_get_property(c, 0, w, atoms.wmState, XCB_ATOM_ANY, 0, 0), nullptr));
        if (reply && reply->type != XCB_NONE) return w;
        if (depth >= 2) return XCB_NONE;
        auto tree = owned(xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr));
        if (!tree) return XCB_NONE;
        const xcb_window_t* kids = xcb_query_tree_children(tree.get());
        for (int i = xcb_query_tree_children_length(tree.get()) - 1; i >= 0; --i)
            if (xcb_window_t found = clientOf(kids[i], depth + 1)) return found;
        return XCB_NONE;
    }

    bool isFullScreen(xcb_window_t frame) {
        const xcb_window_t client = clientOf(frame);
        if (client == XCB_NONE) return false;
        const auto states = cardinals(c, client, atoms.netWmState, XCB_ATOM_ATOM);
        return std::find(states.begin(), states.end(), atoms.netWmStateFullscreen) != states.end();
    }
};

DesktopWatch& DesktopWatch::shared() {
    // Never destroyed: it must outlive every subscriber, and its timers and
    // notifier cannot go after the application object at exit.
    static DesktopWatch* const watch = new DesktopWatch;
    return *watch;
}

DesktopWatch::DesktopWatch() : s_(std::make_unique<State>()) {
    if (!connection()) return;
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return;
    }
    s_->c = c;
    s_->root = rootWindow();
    // The root's own configure tells of monitors added, removed or moved.
    const std::uint32_t mask =
        XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(c, s_->root, XCB_CW_EVENT_MASK, &mask);
    // Outputs that move or change mode without the root changing size.
    if (const auto* randr = xcb_get_extension_data(c, &xcb_randr_id); randr && randr->present) {
        s_->randrEvents = randr->first_event;
        xcb_randr_select_input(c, s_->root,
                               XCB_RANDR_NOTIFY_MASK_SCREEN_CHANGE | XCB_RANDR_NOTIFY_MASK_CRTC_CHANGE |
                                   XCB_RANDR_NOTIFY_MASK_OUTPUT_CHANGE);
    }
    s_->atoms = internAtoms(c);
    xcb_flush(c);
    for (QTimer* t : {&s_->stackingSoon, &s_->panelsSoon}) {
        t->setSingleShot(true);
        t->setInterval(kSettleMs);
    }
    connect(&s_->stackingSoon, &QTimer::timeout, this, &DesktopWatch::stackingChanged);
    connect(&s_->panelsSoon, &QTimer::timeout, this, &DesktopWatch::panelsChanged);
    s_->notifier = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(c), QSocketNotifier::Read);
    connect(s_->notifier.get(), &QSocketNotifier::activated, this, &DesktopWatch::drain);
    s_->restackWindow.start();
    drainSoon();
}

DesktopWatch::~DesktopWatch() {
    // The notifier goes before the connection whose socket it watches.
    s_->notifier.reset();
    if (s_->c) xcb_disconnect(s_->c);
}

void DesktopWatch::drain() {
    bool stack = false, panel = false;
    while (xcb_generic_event_t* e = xcb_poll_for_event(s_->c)) {
        switch (e->response_type & 0x7f) {
        case XCB_CONFIGURE_NOTIFY:
            if (reinterpret_cast<xcb_configure_notify_event_t*>(e)->window == s_->root) s_->monitorsKnown = false;
            [[fallthrough]];
        case XCB_MAP_NOTIFY:
        case XCB_UNMAP_NOTIFY:
        case XCB_CIRCULATE_NOTIFY:
        case XCB_DESTROY_NOTIFY:
            // Docks come and go as windows do.
            stack = panel = true;
            break;
        case XCB_PROPERTY_NOTIFY: {
            const auto* p = reinterpret_cast<xcb_property_notify_event_t*>(e);
            if (p->atom == s_->atoms.netWorkarea) panel = true;
            break;
        }
        default:
            // Screen change and the crtc and output notifies.
            if (s_->randrEvents >= 0 && (e->response_type & 0x7f) - s_->randrEvents <= XCB_RANDR_NOTIFY &&
                (e->response_type & 0x7f) >= s_->randrEvents) {
                s_->monitorsKnown = false;
                panel = true;
            }
            break;
        }
        std::free(e);
    }
    if (stack && !s_->stackingSoon.isActive()) s_->stackingSoon.start();
    if (panel && !s_->panelsSoon.isActive()) s_->panelsSoon.start();
}

void DesktopWatch::drainSoon() {
    // A reply read from the socket takes any events that came before it into
    // xcb's queue, where the socket notifier never sees them.
    if (!s_->c || s_->drainQueued) return;
    s_->drainQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            s_->drainQueued = false;
            drain();
        },
        Qt::QueuedConnection);
}

void DesktopWatch::forgetMonitors() { s_->monitorsKnown = false; }

std::optional<QRect> DesktopWatch::primaryMonitor() {
    xcb_connection_t* c = s_->c;
    if (!c) return std::nullopt;
    // Asked on every conversion of a point, many a tick: the kept answer costs nothing.
    if (s_->monitorsKnown) return s_->primaryMonitor;
    const auto later = qScopeGuard([this] { drainSoon(); });
    s_->monitorsKnown = true;
    s_->primaryMonitor.reset();
    s_->monitors.clear();
    if (s_->randrEvents < 0) return std::nullopt;
    auto version = owned(xcb_randr_query_version_reply(c, xcb_randr_query_version(c, 1, 5), nullptr));
    if (!version || (version->major_version == 1 && version->minor_version < 5)) return std::nullopt;
    auto reply = owned(xcb_randr_get_monitors_reply(c, xcb_randr_get_monitors(c, s_->root, 1), nullptr));
    if (!reply) return std::nullopt;
    // No monitor marked primary: the first one is, as Qt takes it.
    bool marked = false;
    for (auto it = xcb_randr_get_monitors_monitors_iterator(reply.get()); it.rem; xcb_randr_monitor_info_next(&it)) {
        const QRect r(it.data->x, it.data->y, it.data->width, it.data->height);
        s_->monitors.push_back(r);
        if (!marked && (!s_->primaryMonitor || it.data->primary)) s_->primaryMonitor = r;
        marked = marked || it.data->primary;
    }
    return s_->primaryMonitor;
}

std::vector<QRect> DesktopWatch::monitors() {
    primaryMonitor();
    return s_->monitors;
}

std::optional<int> DesktopWatch::bottomPanelTop(const QRect& native) {
    const auto later = qScopeGuard([this] { drainSoon(); });
    xcb_connection_t* c = s_->c;
    if (!c) return std::nullopt;
    const int bottom = native.y() + native.height();
    // Four cardinals per desktop; the first desktop's will do (panels span them all).
    const auto area = cardinals(c, s_->root, s_->atoms.netWorkarea, XCB_ATOM_CARDINAL, 4);
    if (area.size() == 4) {
        const int areaBottom = int(area[1] + area[3]);
        if (areaBottom > native.y() && areaBottom < bottom) return areaBottom;
        return std::nullopt;
    }
    // No work area (i3, bspwm...): the docks' bottom struts, counted from the root's bottom edge.
    auto rootGeometry = owned(xcb_get_geometry_reply(c, xcb_get_geometry(c, s_->root), nullptr));
    if (!rootGeometry) return std::nullopt;
    const int rootHeight = rootGeometry->height;
    std::optional<int> top;
    auto consider = [&](xcb_window_t w) {
        auto struts = cardinals(c, w, s_->atoms.netWmStrutPartial, XCB_ATOM_CARDINAL, 12);
        if (struts.size() < 12) {
            struts = cardinals(c, w, s_->atoms.netWmStrut, XCB_ATOM_CARDINAL, 4);
            if (struts.size() < 4) return false;
            // The old form spans the whole bottom edge.
            struts.resize(12, 0);
            struts[11] = std::uint32_t(native.x() + native.width() - 1);
            struts[10] = std::uint32_t(native.x());
        }
        const int reserved = int(struts[3]);
        const int from = int(struts[10]), to = int(struts[11]);
        if (reserved <= 0 || to < native.x() || from >= native.x() + native.width()) return true;
        const int edge = rootHeight - reserved;
        if (edge > native.y() && edge < bottom) top = std::min(top.value_or(bottom), edge);
        return true;
    };
    auto tree = owned(xcb_query_tree_reply(c, xcb_query_tree(c, s_->root), nullptr));
    if (!tree) return std::nullopt;
    const xcb_window_t* kids = xcb_query_tree_children(tree.get());
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
        auto attrs = owned(xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, kids[i]), nullptr));
        if (!attrs || attrs->map_state != XCB_MAP_STATE_VIEWABLE) continue;
        if (consider(kids[i])) continue;
        // Managers that frame their docks (i3) hold the strut one level down.
        auto inner = owned(xcb_query_tree_reply(c, xcb_query_tree(c, kids[i]), nullptr));
        if (!inner) continue;
        const xcb_window_t* innerKids = xcb_query_tree_children(inner.get());
        for (int j = 0; j < xcb_query_tree_children_length(inner.get()); ++j) consider(innerKids[j]);
    }
    return top;
}

DesktopWatch::Stacking DesktopWatch::keepAbove(QWindow* window, const QRect& area, xcb_window_t companion) {
    const auto later = qScopeGuard([this] { drainSoon(); });
    xcb_connection_t* c = s_->c;
    if (!c || !window) return Stacking::Above;
    const auto self = static_cast<xcb_window_t>(window->winId());
    auto tree = owned(xcb_query_tree_reply(c, xcb_query_tree(c, s_->root), nullptr));
    if (!tree) return Stacking::Above;
    const xcb_window_t* kids = xcb_query_tree_children(tree.get());
    const int n = xcb_query_tree_children_length(tree.get());

    // From the top: the first managed window shown over the strip's area.
    // Unmanaged ones (menus, tooltips, notifications) keep their place.
    std::vector<xcb_get_window_attributes_cookie_t> attrCookies;
    std::vector<xcb_get_geometry_cookie_t> geometryCookies;
    for (int i = 0; i < n; ++i) {
        attrCookies.push_back(xcb_get_window_attributes(c, kids[i]));
        geometryCookies.push_back(xcb_get_geometry(c, kids[i]));
    }
    int selfAt = -1, topAt = -1;
    for (int i = n - 1; i >= 0; --i) {
        auto attrs = owned(xcb_get_window_attributes_reply(c, attrCookies[std::size_t(i)], nullptr));
        auto geometry = owned(xcb_get_geometry_reply(c, geometryCookies[std::size_t(i)], nullptr));
        if (kids[i] == self) {
            selfAt = i;
            continue;
        }
        if (topAt >= 0 || !attrs || !geometry) continue;
        if (attrs->map_state != XCB_MAP_STATE_VIEWABLE || attrs->_class != XCB_WINDOW_CLASS_INPUT_OUTPUT) continue;
        const QRect r(geometry->x, geometry->y, geometry->width + 2 * geometry->border_width,
                      geometry->height + 2 * geometry->border_width);
        // Managed: a client (WM_STATE) inside. Many managers' frames are
        // themselves override-redirect, so that flag tells nothing.
        if (r.intersects(area) && s_->clientOf(kids[i]) != XCB_NONE) topAt = i;
    }
    // Every restack of ours counts against the one budget.
    auto mayRestack = [this] {
        if (s_->restackWindow.elapsed() > 1000) {
            s_->restackWindow.restart();
            s_->restacks = 0;
        }
        return ++s_->restacks <= kRestacksPerSecond;
    };
    auto stackAbove = [c](xcb_window_t w, xcb_window_t sibling) {
        const std::uint32_t values[] = {sibling, XCB_STACK_MODE_ABOVE};
        // Either may be gone by the time the server reads this: drop that error.
        const auto cookie =
            xcb_configure_window_checked(c, w, XCB_CONFIG_WINDOW_SIBLING | XCB_CONFIG_WINDOW_STACK_MODE, values);
        xcb_discard_reply(c, cookie.sequence);
    };
    // The companion goes wherever the window stands: a manager may have put
    // something between them without touching the window itself. Sent on this
    // connection, after any restack of the window, so the server keeps the order.
    // Once it stands there the next look changes nothing: no restacking loop.
    auto keepCompanion = [&](bool selfMoved) {
        const bool apart = selfMoved || selfAt + 1 >= n || kids[selfAt + 1] != companion;
        if (companion != XCB_NONE && selfAt >= 0 && apart && mayRestack()) stackAbove(companion, self);
        xcb_flush(c);
        return Stacking::Above;
    };
    if (topAt < 0) return keepCompanion(false);
    // Compositing managers (KWin) paint unmanaged windows over every managed
    // one whatever the X stacking says: under a full-screen window the strip
    // can only get out of the way.
    if (s_->isFullScreen(kids[topAt])) return Stacking::UnderFullScreen;
    if (selfAt < 0 || topAt < selfAt || !window->isVisible() || !mayRestack()) return keepCompanion(false);
    stackAbove(self, kids[topAt]);
    return keepCompanion(true);
}

}  // namespace pawlane::x11
