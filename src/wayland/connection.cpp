#include "wayland/connection.h"

#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <poll.h>

#include <wayland-client.h>

#include "wayland/seat.h"
#include "fractional-scale-v1-client-protocol.h"
#include "viewporter-client-protocol.h"
#include "wlr-layer-shell-unstable-v1-client-protocol.h"
#include "xdg-output-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

namespace pawlane::wayland {
namespace {

// Ticks come every 33 ms; a few missed and reading goes back to the notifier.
constexpr int kTicksStoppedMs = 120;

// The versions whose events we handle; a compositor may offer newer ones.
constexpr uint32_t kCompositorVersion = 4;
constexpr uint32_t kShmVersion = 1;
constexpr uint32_t kSeatVersion = 5;
constexpr uint32_t kOutputVersion = 4;
constexpr uint32_t kLayerShellVersion = 4;
constexpr uint32_t kXdgOutputVersion = 3;
constexpr uint32_t kWmBaseVersion = 2;

template <typename T>
T* bind(wl_registry* registry, uint32_t name, const wl_interface* interface, uint32_t offered, uint32_t ours) {
    return static_cast<T*>(wl_registry_bind(registry, name, interface, std::min(offered, ours)));
}

void outputGeometry(void*, wl_output*, int32_t, int32_t, int32_t, int32_t, int32_t, const char*, const char*,
                    int32_t) {}
void outputMode(void*, wl_output*, uint32_t, int32_t, int32_t, int32_t) {}
void outputScale(void* data, wl_output* output, int32_t factor) {
    auto* out = static_cast<Output*>(data);
    out->pendingScale = std::max(1, factor);
    // Before version 2 no done follows.
    if (wl_output_get_version(output) < WL_OUTPUT_DONE_SINCE_VERSION) out->scale = out->pendingScale;
}
void outputName(void* data, wl_output*, const char* name) { static_cast<Output*>(data)->name = name; }
void outputDescription(void*, wl_output*, const char*) {}

void xdgPosition(void* data, zxdg_output_v1*, int32_t x, int32_t y) {
    auto* out = static_cast<Output*>(data);
    out->x = x;
    out->y = y;
    out->owner->outputPlaceTold();
}
void xdgSize(void* data, zxdg_output_v1*, int32_t w, int32_t h) {
    auto* out = static_cast<Output*>(data);
    out->width = w;
    out->height = h;
    out->owner->outputPlaceTold();
}
void xdgDone(void*, zxdg_output_v1*) {}
void xdgName(void* data, zxdg_output_v1*, const char* name) {
    auto* out = static_cast<Output*>(data);
    out->name = name;
    out->owner->outputPlaceTold();
}
void xdgDescription(void*, zxdg_output_v1*, const char*) {}
const zxdg_output_v1_listener kXdgOutputListener = {xdgPosition, xdgSize, xdgDone, xdgName, xdgDescription};

}  // namespace

void Connection::global(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t version) {
    auto& c = *static_cast<Connection*>(data);
    const std::string_view iface(interface);
    c.announced_.emplace_back(iface, version);
    if (iface == wl_compositor_interface.name) {
        c.compositor_ = bind<wl_compositor>(registry, name, &wl_compositor_interface, version, kCompositorVersion);
    } else if (iface == wl_shm_interface.name) {
        c.shm_ = bind<wl_shm>(registry, name, &wl_shm_interface, version, kShmVersion);
    } else if (iface == wl_seat_interface.name && !c.seat_->wlSeat()) {
        // One seat is enough: the pets answer the pointer a user has.
        c.seat_->bind(bind<wl_seat>(registry, name, &wl_seat_interface, version, kSeatVersion));
    } else if (iface == wl_output_interface.name) {
        c.addOutput(name, version);
    } else if (iface == zwlr_layer_shell_v1_interface.name) {
        c.layerShell_ =
            bind<zwlr_layer_shell_v1>(registry, name, &zwlr_layer_shell_v1_interface, version, kLayerShellVersion);
    } else if (iface == zxdg_output_manager_v1_interface.name) {
        c.xdgOutputs_ = bind<zxdg_output_manager_v1>(registry, name, &zxdg_output_manager_v1_interface, version,
                                                      kXdgOutputVersion);
        for (auto& out : c.outputs_) c.followOutput(*out);
    } else if (iface == xdg_wm_base_interface.name) {
        c.wmBase_ = bind<xdg_wm_base>(registry, name, &xdg_wm_base_interface, version, kWmBaseVersion);
        // Unanswered pings get a client called unresponsive.
        static const xdg_wm_base_listener listener = {
            [](void*, xdg_wm_base* base, uint32_t serial) { xdg_wm_base_pong(base, serial); }};
        xdg_wm_base_add_listener(c.wmBase_, &listener, &c);
    } else if (iface == wp_viewporter_interface.name) {
        c.viewporter_ = bind<wp_viewporter>(registry, name, &wp_viewporter_interface, version, 1);
    } else if (iface == wp_fractional_scale_manager_v1_interface.name) {
        c.fractionalScale_ = bind<wp_fractional_scale_manager_v1>(
            registry, name, &wp_fractional_scale_manager_v1_interface, version, 1);
    }
}

void Connection::outputPlaceTold() {
    // Once for what came together, after it all: a compositor may tell an
    // output's place after its wl_output done, with no done to follow.
    if (placeTold_) return;
    placeTold_ = true;
    QTimer::singleShot(0, this, [this] {
        placeTold_ = false;
        if (onOutputsChanged) onOutputsChanged();
    });
}

void Connection::outputDone(void* data, wl_output*) {
    auto& out = *static_cast<Output*>(data);
    if (out.pendingScale == out.scale) return;
    out.scale = out.pendingScale;
    if (out.owner->onOutputsChanged) out.owner->onOutputsChanged();
}

void Connection::globalRemove(void* data, wl_registry*, uint32_t name) {
    auto& c = *static_cast<Connection*>(data);
    const auto it = std::find_if(c.outputs_.begin(), c.outputs_.end(),
                                 [name](const auto& out) { return out->globalName == name; });
    if (it == c.outputs_.end()) return;
    // Out of the list first: whoever stands on it moves on while its proxy is
    // still there to let go of.
    const std::unique_ptr<Output> gone = std::move(*it);
    c.outputs_.erase(it);
    if (c.onOutputsChanged) c.onOutputsChanged();
    if (gone->xdgOutput) zxdg_output_v1_destroy(gone->xdgOutput);
    wl_output_destroy(gone->output);
}

void Connection::addOutput(uint32_t name, uint32_t version) {
    auto out = std::make_unique<Output>();
    out->owner = this;
    out->globalName = name;
    out->output = bind<wl_output>(registry_, name, &wl_output_interface, version, kOutputVersion);
    static const wl_output_listener listener = {outputGeometry, outputMode, outputDone,
                                                outputScale,    outputName, outputDescription};
    wl_output_add_listener(out->output, &listener, out.get());
    followOutput(*out);
    outputs_.push_back(std::move(out));
    if (onOutputsChanged) onOutputsChanged();
}

void Connection::followOutput(Output& out) {
    if (!xdgOutputs_ || out.xdgOutput) return;
    out.xdgOutput = zxdg_output_manager_v1_get_xdg_output(xdgOutputs_, out.output);
    zxdg_output_v1_add_listener(out.xdgOutput, &kXdgOutputListener, &out);
}

std::unique_ptr<Connection> Connection::open(int fd) {
    wl_display* display = fd >= 0 ? wl_display_connect_to_fd(fd) : wl_display_connect(nullptr);
    if (!display) return nullptr;
    std::unique_ptr<Connection> c(new Connection);
    c->display_ = display;
    c->seat_ = std::make_unique<Seat>();
    c->registry_ = wl_display_get_registry(display);
    static const wl_registry_listener listener = {global, globalRemove};
    wl_registry_add_listener(c->registry_, &listener, c.get());
    // The globals, then the outputs' and the seat's first events.
    if (!c->roundtrip() || !c->roundtrip()) return nullptr;
    return c;
}

Connection::~Connection() {
    delete notifier_;
    delete writable_;
    delete ticksStopped_;
    for (auto& out : outputs_) {
        if (out->xdgOutput) zxdg_output_v1_destroy(out->xdgOutput);
        wl_output_destroy(out->output);
    }
    seat_.reset();
    if (layerShell_) zwlr_layer_shell_v1_destroy(layerShell_);
    if (wmBase_) xdg_wm_base_destroy(wmBase_);
    if (xdgOutputs_) zxdg_output_manager_v1_destroy(xdgOutputs_);
    if (viewporter_) wp_viewporter_destroy(viewporter_);
    if (fractionalScale_) wp_fractional_scale_manager_v1_destroy(fractionalScale_);
    if (shm_) wl_shm_destroy(shm_);
    if (compositor_) wl_compositor_destroy(compositor_);
    if (registry_) wl_registry_destroy(registry_);
    wl_display_disconnect(display_);
}

bool Connection::roundtrip() {
    if (lost_) return false;
    if (wl_display_roundtrip(display_) >= 0) return true;
    checkLost(errno);
    return false;
}

bool Connection::broken() const { return lost_ || wl_display_get_error(display_) != 0; }

const Output* pickOutput(const std::vector<std::unique_ptr<Output>>& outputs, const std::string& name, int x, int y) {
    for (const auto& out : outputs)
        if (!name.empty() && out->name == name) return out.get();
    // Only outputs whose place xdg-output told.
    for (const auto& out : outputs)
        if (out->width > 0 && out->x == x && out->y == y) return out.get();
    return outputs.empty() ? nullptr : outputs.front().get();
}

void Connection::attachToEventLoop() {
    if (notifier_) return;
    notifier_ = new QSocketNotifier(wl_display_get_fd(display_), QSocketNotifier::Read);
    QObject::connect(notifier_, &QSocketNotifier::activated, this, [this] { readEvents(); });
    flush();
}

void Connection::readEvents() {
    if (lost_) return;
    // Events already queued are dispatched first: prepare_read refuses while any wait.
    while (wl_display_prepare_read(display_) != 0)
        if (wl_display_dispatch_pending(display_) < 0) return checkLost(errno);
    pollfd fd{wl_display_get_fd(display_), POLLIN, 0};
    if (poll(&fd, 1, 0) > 0) {
        // A hang-up reads as an error here: the compositor is gone.
        if (wl_display_read_events(display_) < 0) return checkLost(errno);
    } else {
        wl_display_cancel_read(display_);
    }
    if (wl_display_dispatch_pending(display_) < 0) return checkLost(errno);
    flush();
    armReading();
}

void Connection::readAtTick(bool wait) {
    if (!notifier_ || lost_) return;
    if (!wait) {
        if (ticksStopped_) ticksStopped_->stop();
        return readEvents();
    }
    if (!ticksStopped_) {
        ticksStopped_ = new QTimer;
        ticksStopped_->setSingleShot(true);
        ticksStopped_->setInterval(kTicksStoppedMs);
        QObject::connect(ticksStopped_, &QTimer::timeout, this, [this] { armReading(); });
    }
    ticksStopped_->start();
    readEvents();
}

void Connection::armReading() {
    if (!notifier_ || lost_) return;
    const bool ticking = ticksStopped_ && ticksStopped_->isActive();
    notifier_->setEnabled(!ticking || seat_->engaged());
}

void Connection::flush() {
    if (lost_) return;
    if (wl_display_flush(display_) >= 0) {
        if (writable_) writable_->setEnabled(false);
        return;
    }
    if (errno != EAGAIN) return checkLost(errno);
    // The compositor has not read what we sent: the rest goes out once the
    // socket takes more, not a tick later.
    if (!writable_) {
        writable_ = new QSocketNotifier(wl_display_get_fd(display_), QSocketNotifier::Write);
        QObject::connect(writable_, &QSocketNotifier::activated, this, [this] { flush(); });
    }
    writable_->setEnabled(true);
}

bool Connection::waitingToWrite() const { return writable_ && writable_->isEnabled(); }

bool Connection::reading() const { return notifier_ && notifier_->isEnabled(); }

void Connection::checkLost(int error) {
    const int code = wl_display_get_error(display_);
    // A flush that finds the socket closed leaves no error on the display.
    if (lost_ || (code == 0 && error != EPIPE && error != ECONNRESET)) return;
    lost_ = true;
    // A closed socket stays readable: left on, the notifiers would wake us for ever.
    if (notifier_) notifier_->setEnabled(false);
    if (writable_) writable_->setEnabled(false);
    const int why = code ? code : error;
    const std::string line = why == EPIPE || why == ECONNRESET
                                 ? "The Wayland connection broke (error " + std::to_string(why) +
                                       "). Did the Wayland compositor die?"
                                 : std::string("The Wayland connection experienced a fatal error: ") + std::strerror(why);
    if (onLost) onLost(line);
}

}  // namespace pawlane::wayland
