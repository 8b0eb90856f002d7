#include "wayland/layer_strip.h"

#include <QGuiApplication>
#include <QString>

#include <linux/input-event-codes.h>
#include <wayland-client.h>

#include <cmath>
#include <cstring>

#include "canvas/layer_painter.h"
#include "services/pointer_hints.h"
#include "fractional-scale-v1-client-protocol.h"
#include "viewporter-client-protocol.h"
#include "wlr-layer-shell-unstable-v1-client-protocol.h"

namespace pawlane::wayland {

QRegion inputRegion(const std::vector<RectF>& areas, double height) {
    QRegion region;
    for (const RectF& area : areas) region += toSurface(area, height).toAlignedRect();
    return region;
}

LayerStrip::LayerStrip(Connection& connection, std::string screenName, QPoint screenAt, bool ownOutputEvents)
    : c_(connection),
      outputName_(std::move(screenName)),
      screenAt_(screenAt),
      pointer_(systemStripPointer()),
      ownOutputEvents_(ownOutputEvents) {
    if (ownOutputEvents_) c_.onOutputsChanged = [this] { outputsChanged(); };
}

LayerStrip::~LayerStrip() {
    if (ownOutputEvents_) c_.onOutputsChanged = nullptr;
    destroySurface();
    c_.flush();
}

void LayerStrip::outputsChanged() {
    // Our output went, or the first one came: stand on what is there now.
    if (surface_ && std::none_of(c_.outputs().begin(), c_.outputs().end(),
                                 [this](const auto& o) { return o.get() == surface_->output; }))
        destroySurface();
    if (wanted_ && !surface_) createSurface();
    followScale();
    c_.flush();
}

void LayerStrip::place(std::string screenName, QPoint screenAt) {
    if (!pinned_ && screenName == outputName_ && screenAt == screenAt_) return;
    outputName_ = std::move(screenName);
    screenAt_ = screenAt;
    pinned_.reset();
    moveTo(c_.outputFor(outputName_, screenAt_.x(), screenAt_.y()));
}

void LayerStrip::pin(const Output* output) {
    if (pinned_ == output) return;
    pinned_ = output;
    moveTo(output);
}

void LayerStrip::moveTo(const Output* output) {
    if (surface_ && surface_->output != output) destroySurface();
    if (wanted_ && !surface_) createSurface();
    c_.flush();
}

const Output* LayerStrip::wantedOutput() const {
    if (!pinned_) return c_.outputFor(outputName_, screenAt_.x(), screenAt_.y());
    const auto& all = c_.outputs();
    return std::any_of(all.begin(), all.end(), [this](const auto& o) { return o.get() == *pinned_; }) ? *pinned_
                                                                                                        : nullptr;
}

StripSurface::~StripSurface() {
    if (frameCallback) wl_callback_destroy(frameCallback);
    if (fractional) wp_fractional_scale_v1_destroy(fractional);
    if (viewport) wp_viewport_destroy(viewport);
    if (layer) zwlr_layer_surface_v1_destroy(layer);
    if (surface) wl_surface_destroy(surface);
    // The buffers go after: the compositor may still read them, and keeps its copy.
}

QSize StripSurface::bufferPixels() const {
    return {int(std::lround(points.width() * dpr)), int(std::lround(points.height() * dpr))};
}

int LayerStrip::scale() const { return surface_ ? std::max(1, surface_->output->scale) : 1; }

qreal LayerStrip::wantedDpr() const {
    return surface_ && surface_->fractional && surface_->scale120 ? surface_->scale120 / 120.0 : scale();
}

void LayerStrip::followScale() {
    if (!surface_ || !surface_->configured || wantedDpr() == surface_->dpr) return;
    layOut();
    present();
}

void LayerStrip::preferredScale(uint32_t scale120) {
    if (!surface_ || scale120 == 0 || scale120 == surface_->scale120) return;
    surface_->scale120 = scale120;
    if (onTrace) onTrace("strip: the compositor prefers scale " + QString::number(scale120 / 120.0).toStdString());
    followScale();
    c_.flush();
}

int LayerStrip::pointsHigh() const { return std::max(1, int(std::lround(frame_.h))); }

PointF LayerStrip::fromScreen(PointF p) const { return {p.x - frame_.x, p.y - frame_.y}; }

void LayerStrip::setShown(bool shown) {
    wanted_ = shown;
    if (shown && !surface_) createSurface();
    if (!shown) destroySurface();
    c_.flush();
}

void LayerStrip::createSurface() {
    const Output* output = wantedOutput();
    if (!output || !c_.layerShell() || !c_.compositor()) return;
    surface_ = std::make_unique<StripSurface>();
    StripSurface& s = *surface_;
    s.output = output;
    // A frame that found every buffer the compositor's goes out with the
    // first one back, not a tick later: a tick may read the release after
    // the frame callback.
    s.buffers.onRelease = [this] {
        if (surface_ && !surface_->frameCallback) present();
    };
    if (onTrace)
        onTrace("strip: layer surface on output " + (output->name.empty() ? std::string("(unnamed)") : output->name) +
                " at scale " + std::to_string(scale()) +
                (outputName_.empty() || output->name == outputName_ ? "" : " (for the screen " + outputName_ + ")"));
    s.surface = wl_compositor_create_surface(c_.compositor());
    c_.seat().route(s.surface, this);
    s.layer = zwlr_layer_shell_v1_get_layer_surface(c_.layerShell(), s.surface, output->output,
                                                    ZWLR_LAYER_SHELL_V1_LAYER_TOP, "pawlane-strip");
    static const zwlr_layer_surface_v1_listener listener = {
        [](void* self, zwlr_layer_surface_v1*, uint32_t serial, uint32_t w, uint32_t h) {
            static_cast<LayerStrip*>(self)->configured(serial, w, h);
        },
        [](void* self, zwlr_layer_surface_v1*) {
            auto& strip = *static_cast<LayerStrip*>(self);
            if (strip.onTrace) strip.onTrace("strip: the compositor closed the layer surface");
            strip.destroySurface();
        }};
    zwlr_layer_surface_v1_add_listener(s.layer, &listener, this);
    if (c_.viewporter() && c_.fractionalScale()) {
        s.viewport = wp_viewporter_get_viewport(c_.viewporter(), s.surface);
        s.fractional = wp_fractional_scale_manager_v1_get_fractional_scale(c_.fractionalScale(), s.surface);
        static const wp_fractional_scale_v1_listener scaleListener = {[](void* self, wp_fractional_scale_v1*, uint32_t v) {
            static_cast<LayerStrip*>(self)->preferredScale(v);
        }};
        wp_fractional_scale_v1_add_listener(s.fractional, &scaleListener, this);
    }
    zwlr_layer_surface_v1_set_anchor(s.layer, ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM | ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT |
                                                  ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT);
    // The output's width; our own height.
    zwlr_layer_surface_v1_set_size(s.layer, 0, uint32_t(pointsHigh()));
    zwlr_layer_surface_v1_set_exclusive_zone(s.layer, 0);
    zwlr_layer_surface_v1_set_keyboard_interactivity(s.layer, ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_NONE);
    // Clicks fall through until the pets' areas are known.
    applyInputRegion();
    wl_surface_commit(s.surface);
}

void LayerStrip::destroySurface() {
    // Popups first: they hang on the layer surface.
    if (menu_) menu_->close();
    menu_.reset();
    if (surface_) c_.seat().unroute(surface_->surface);
    pointerLeave(nullptr);
    surface_.reset();
}

void LayerStrip::configured(uint32_t serial, uint32_t width, uint32_t height) {
    StripSurface& s = *surface_;
    zwlr_layer_surface_v1_ack_configure(s.layer, serial);
    s.points = QSize(int(width ? width : (s.output->width ? s.output->width : std::lround(frame_.w))),
                     int(height ? height : pointsHigh()));
    s.configured = true;
    layOut();
    present();
}

void LayerStrip::refreshFrame() {
    if (!frameSource_) return;
    const RectF r = frameSource_();
    if (r.w <= 0 || r.h <= 0) return;  // no screen: keep what we have
    const bool taller = std::lround(r.h) != std::lround(frame_.h);
    frame_ = r;
    if (!surface_) return;
    if (taller) {
        // The compositor answers with a configure, which lays out again.
        zwlr_layer_surface_v1_set_size(surface_->layer, 0, uint32_t(pointsHigh()));
        wl_surface_commit(surface_->surface);
        c_.flush();
        return;
    }
    if (surface_->configured) {
        layOut();
        present();
    }
}

void LayerStrip::layOut() {
    StripSurface& s = *surface_;
    s.dpr = wantedDpr();
    const bool renewed = canvas_.layOut(s.points, s.dpr, [](QSize pixels) {
        return QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    });
    if (s.viewport) wp_viewport_set_destination(s.viewport, s.points.width(), s.points.height());
    if (renewed || (!s.buffers.pixels().isEmpty() && s.buffers.pixels() != s.bufferPixels())) {
        // Buffers the compositor holds are let go of with their wl_buffer; it keeps its copy.
        s.buffers.clear();
    }
    canvas_.lookAgain();
    std::vector<RepaintedArea> all = canvas_.inDevicePixels({canvas_.surface()});
    canvas_.repaint(all);
    damage(QRegion(canvas_.buffer().rect()));
    s.inputStale = true;
    s.settled = false;
    s.frameCurrent = false;
}

void LayerStrip::commit() {
    const std::vector<QRect> changed = canvas_.takeChanges();
    const bool configured = surface_ && surface_->configured;
    if (configured && !changed.empty()) {
        std::vector<RepaintedArea> areas = canvas_.inDevicePixels(changed);
        canvas_.repaint(areas);
        QRegion rows;
        for (const RepaintedArea& area : areas)
            if (!area.changedRows.isEmpty()) rows += area.changedRows;
        damage(rows);
    }
    if (!surface_ || !surface_->frameCallback) present();
    // The pets moved while the frame is out: their areas take clicks at once.
    if (configured && surface_->inputStale) {
        applyInputRegion();
        wl_surface_commit(surface_->surface);
    }
    c_.flush();
    // Last: what it reads may close the menu, run an action, hide the strip.
    if (readsAtTick_) c_.readAtTick(surface_ && surface_->settled);
}

void LayerStrip::damage(const QRegion& device) {
    if (device.isEmpty() || !surface_) return;
    surface_->pending += device;
    surface_->buffers.damage(device);
}

void LayerStrip::present() {
    if (!surface_ || !surface_->configured || surface_->frameCallback || canvas_.buffer().isNull()) return;
    StripSurface& s = *surface_;
    if (s.pending.isEmpty() && !s.firstFrame) return;
    // Both with the compositor: the next tick tries again.
    ShmBuffer* b = s.buffers.next(c_.shm(), s.bufferPixels(), 2);
    if (!b) return;
    canvas_.catchUp();
    const QImage& from = canvas_.buffer();
    QImage& to = b->image();
    for (const QRect& r : b->stale()) {
        const QRect area = r & from.rect() & to.rect();
        for (int y = area.top(); y <= area.bottom(); ++y)
            std::memcpy(to.scanLine(y) + area.left() * 4, from.constScanLine(y) + area.left() * 4,
                        size_t(area.width()) * 4);
    }
    b->stale() = QRegion();
    // With a viewport the buffer's pixels are the output's own; else whole points at an integer scale.
    wl_surface_set_buffer_scale(s.surface, s.viewport ? 1 : int(s.dpr));
    wl_surface_attach(s.surface, b->buffer(), 0, 0);
    b->setBusy();
    // Through a viewport KWin 5.27 updates partly damaged buffers wrongly
    // (columns of old pixels stay where a pet ran): there, each frame is
    // damaged whole, which costs an upload of the strip but is right everywhere.
    const bool whole = s.firstFrame || s.viewport;
    const QRegion damaged = (whole ? QRegion(to.rect()) : s.pending) & to.rect();
    for (const QRect& r : damaged) wl_surface_damage_buffer(s.surface, r.x(), r.y(), r.width(), r.height());
    s.pending = QRegion();
    s.firstFrame = false;
    s.frameCallback = wl_surface_frame(s.surface);
    s.frameCurrent = true;
    static const wl_callback_listener listener = {[](void* self, wl_callback* cb, uint32_t) {
        auto& strip = *static_cast<LayerStrip*>(self);
        wl_callback_destroy(cb);
        strip.surface_->frameCallback = nullptr;
        strip.surface_->settled = strip.surface_->frameCurrent;
        if (!strip.surface_->shown) {
            strip.surface_->shown = true;
            if (strip.onTrace) strip.onTrace("strip: the compositor shows the strip");
        }
        strip.present();
        strip.c_.flush();
    }};
    wl_callback_add_listener(s.frameCallback, &listener, this);
    applyInputRegion();
    wl_surface_commit(s.surface);
}

void LayerStrip::setHitAreas(const std::vector<RectF>& areas, PointF) {
    if (areas == hitAreas_) return;
    hitAreas_ = areas;
    if (surface_) surface_->inputStale = true;
}

void LayerStrip::applyInputRegion() {
    if (!surface_ || !surface_->inputStale) return;
    StripSurface& s = *surface_;
    s.inputStale = false;
    // A pet being dragged keeps the pointer by the press's implicit grab.
    const QRegion region = inputRegion(hitAreas_, s.points.height()) & QRect(QPoint(), s.points);
    if (s.inputSent == region) return;
    s.inputSent = region;
    wl_region* r = wl_compositor_create_region(c_.compositor());
    for (const QRect& rect : region) wl_region_add(r, rect.x(), rect.y(), rect.width(), rect.height());
    wl_surface_set_input_region(s.surface, r);
    wl_region_destroy(r);
}

void LayerStrip::pointerEnter(wl_surface*, double x, double y) { pointerAt(x, y); }

void LayerStrip::pointerLeave(wl_surface*) {
    if (pointer_.inside()) pointer_.left(frame_.y + height() + 1);
    pointer_.letGo();
}

void LayerStrip::pointerMotion(double x, double y) {
    if (pointer_.inside()) pointerAt(x, y);
}

void LayerStrip::pointerAt(double x, double y) {
    pointerX_ = x;
    pointerY_ = y;
    pointer_.moved(stripPoint(), globalPoint());
}

void LayerStrip::pointerButton(uint32_t, uint32_t time, uint32_t button, bool pressed) {
    if (!pointer_.inside()) return;
    const PointerButton which = button == BTN_LEFT    ? PointerButton::Left
                                : button == BTN_RIGHT ? PointerButton::Right
                                                      : PointerButton::Other;
    pointer_.button(which, pressed, time, stripPoint(), globalPoint());
}

}  // namespace pawlane::wayland

namespace pawlane::wayland {

bool LayerStrip::popUpMenu(const Menu& menu, PointF at) {
    const std::optional<uint32_t> press = c_.seat().pressInHand();
    if (!ownMenus_ || !press || !surface_ || !surface_->configured || !c_.wmBase()) return false;
    const int width = surface_->points.width(), height = surface_->points.height();
    // Made anew each time, at the scale the strip is drawn at now.
    menu_ = std::make_unique<MenuPopup>(c_, surface_->layer, surface_->dpr);
    menu_->onTrace = [this](const std::string& line) {
        if (onTrace) onTrace(line);
    };
    // Back to surface points (y down), on the surface.
    const int x = std::clamp(int(std::lround(at.x - frame_.x)), 0, std::max(0, width - 1));
    const int y = std::clamp(int(std::lround(double(height) - (at.y - frame_.y))), 0, std::max(0, height - 1));
    if (onTrace)
        onTrace("menu: opening at " + std::to_string(x) + "," + std::to_string(y) + " on the strip, " +
                std::to_string(width) + "x" + std::to_string(height));
    return menu_->open(menu, QPoint(x, y), *press);
}

}  // namespace pawlane::wayland
