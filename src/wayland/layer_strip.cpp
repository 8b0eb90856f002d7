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

LayerStrip::LayerStrip(Connection& connection, std::string screenName, QPoint screenAt)
    : c_(connection), outputName_(std::move(screenName)), screenAt_(screenAt), pointer_(systemStripPointer()) {
    c_.onPointer = [this](wl_pointer* p) { setPointer(p); };
    c_.onOutputsChanged = [this] {
        // Our output went, or the first one came: stand on what is there now.
        if (output_ && std::none_of(c_.outputs().begin(), c_.outputs().end(),
                                    [this](const auto& o) { return o.get() == output_; }))
            destroySurface();
        if (wanted_ && !surface_) createSurface();
        followScale();
        c_.flush();
    };
    setPointer(c_.pointer());
}

LayerStrip::~LayerStrip() {
    c_.onPointer = nullptr;
    c_.onOutputsChanged = nullptr;
    destroySurface();
    c_.flush();
}

int LayerStrip::scale() const { return output_ ? std::max(1, output_->scale) : 1; }

qreal LayerStrip::wantedDpr() const { return fractional_ && scale120_ ? scale120_ / 120.0 : scale(); }

void LayerStrip::followScale() {
    if (!configured_ || wantedDpr() == dpr_) return;
    layOut();
    present();
}

void LayerStrip::preferredScale(uint32_t scale120) {
    if (scale120 == 0 || scale120 == scale120_) return;
    scale120_ = scale120;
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
    output_ = c_.outputFor(outputName_, screenAt_.x(), screenAt_.y());
    if (!output_ || !c_.layerShell() || !c_.compositor()) return;
    if (onTrace)
        onTrace("strip: layer surface on output " + (output_->name.empty() ? std::string("(unnamed)") : output_->name) +
                " at scale " + std::to_string(scale()) +
                (outputName_.empty() || output_->name == outputName_ ? "" : " (for the screen " + outputName_ + ")"));
    surface_ = wl_compositor_create_surface(c_.compositor());
    layer_ = zwlr_layer_shell_v1_get_layer_surface(c_.layerShell(), surface_, output_->output,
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
    zwlr_layer_surface_v1_add_listener(layer_, &listener, this);
    if (c_.viewporter() && c_.fractionalScale()) {
        viewport_ = wp_viewporter_get_viewport(c_.viewporter(), surface_);
        fractional_ = wp_fractional_scale_manager_v1_get_fractional_scale(c_.fractionalScale(), surface_);
        static const wp_fractional_scale_v1_listener scaleListener = {[](void* self, wp_fractional_scale_v1*, uint32_t s) {
            static_cast<LayerStrip*>(self)->preferredScale(s);
        }};
        wp_fractional_scale_v1_add_listener(fractional_, &scaleListener, this);
    }
    zwlr_layer_surface_v1_set_anchor(layer_, ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM | ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT |
                                                 ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT);
    // The output's width; our own height.
    zwlr_layer_surface_v1_set_size(layer_, 0, uint32_t(pointsHigh()));
    zwlr_layer_surface_v1_set_exclusive_zone(layer_, 0);
    zwlr_layer_surface_v1_set_keyboard_interactivity(layer_, ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_NONE);
    // Clicks fall through until the pets' areas are known.
    inputSent_.reset();
    inputStale_ = true;
    applyInputRegion();
    wl_surface_commit(surface_);
}

void LayerStrip::destroySurface() {
    // Popups first: they hang on the layer surface.
    if (menu_) menu_->close();
    menu_.reset();
    pointerInMenu_ = false;
    if (frameCallback_) wl_callback_destroy(frameCallback_);
    frameCallback_ = nullptr;
    if (fractional_) wp_fractional_scale_v1_destroy(fractional_);
    if (viewport_) wp_viewport_destroy(viewport_);
    fractional_ = nullptr;
    viewport_ = nullptr;
    scale120_ = 0;
    if (layer_) zwlr_layer_surface_v1_destroy(layer_);
    if (surface_) wl_surface_destroy(surface_);
    layer_ = nullptr;
    surface_ = nullptr;
    output_ = nullptr;
    configured_ = false;
    if (pointer_.inside()) pointer_.left(frame_.y + height_ + 1);
    pointer_.letGo();
    // The compositor may still read them: a new surface starts with new ones.
    buffers_.clear();
    firstFrame_ = true;
}

void LayerStrip::configured(uint32_t serial, uint32_t width, uint32_t height) {
    zwlr_layer_surface_v1_ack_configure(layer_, serial);
    width_ = int(width ? width : (output_ && output_->width ? output_->width : std::lround(frame_.w)));
    height_ = int(height ? height : pointsHigh());
    configured_ = true;
    layOut();
    present();
}

void LayerStrip::refreshFrame() {
    if (!frameSource_) return;
    const RectF r = frameSource_();
    if (r.w <= 0 || r.h <= 0) return;  // no screen: keep what we have
    const bool taller = std::lround(r.h) != std::lround(frame_.h);
    frame_ = r;
    if (!layer_) return;
    if (taller) {
        // The compositor answers with a configure, which lays out again.
        zwlr_layer_surface_v1_set_size(layer_, 0, uint32_t(pointsHigh()));
        wl_surface_commit(surface_);
        c_.flush();
        return;
    }
    if (configured_) {
        layOut();
        present();
    }
}

void LayerStrip::layOut() {
    dpr_ = wantedDpr();
    const bool renewed = canvas_.layOut(QSize(width_, height_), dpr_, [](QSize pixels) {
        return QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    });
    // Rounded, as the compositor maps the surface's points to its pixels: a
    // buffer a pixel larger would be scaled down, blurred.
    pixels_ = QSize(int(std::lround(width_ * dpr_)), int(std::lround(height_ * dpr_)));
    if (viewport_) wp_viewport_set_destination(viewport_, width_, height_);
    if (renewed || (!buffers_.pixels().isEmpty() && buffers_.pixels() != pixels_)) {
        // Buffers the compositor holds are let go of with their wl_buffer; it keeps its copy.
        buffers_.clear();
    }
    canvas_.lookAgain();
    std::vector<RepaintedArea> all = canvas_.inDevicePixels({canvas_.surface()});
    canvas_.repaint(all);
    damage(QRegion(canvas_.buffer().rect()));
    inputStale_ = true;
}

void LayerStrip::commit() {
    const std::vector<QRect> changed = canvas_.takeChanges();
    if (configured_ && !changed.empty()) {
        std::vector<RepaintedArea> areas = canvas_.inDevicePixels(changed);
        canvas_.repaint(areas);
        QRegion rows;
        for (const RepaintedArea& area : areas)
            if (!area.changedRows.isEmpty()) rows += area.changedRows;
        damage(rows);
    }
    if (!frameCallback_) present();
    // The pets moved while the frame is out: their areas take clicks at once.
    if (inputStale_ && surface_ && configured_) {
        applyInputRegion();
        wl_surface_commit(surface_);
    }
    c_.flush();
}

void LayerStrip::damage(const QRegion& device) {
    if (device.isEmpty()) return;
    pending_ += device;
    buffers_.damage(device);
}

void LayerStrip::present() {
    if (!surface_ || !configured_ || frameCallback_ || canvas_.buffer().isNull()) return;
    if (pending_.isEmpty() && !firstFrame_) return;
    // Both with the compositor: the next tick tries again.
    ShmBuffer* b = buffers_.next(c_.shm(), pixels_, 2);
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
    wl_surface_set_buffer_scale(surface_, viewport_ ? 1 : int(dpr_));
    wl_surface_attach(surface_, b->buffer(), 0, 0);
    b->setBusy();
    // Through a viewport KWin 5.27 updates partly damaged buffers wrongly
    // (columns of old pixels stay where a pet ran): there, each frame is
    // damaged whole, which costs an upload of the strip but is right everywhere.
    const bool whole = firstFrame_ || viewport_;
    const QRegion damaged = (whole ? QRegion(to.rect()) : pending_) & to.rect();
    for (const QRect& r : damaged) wl_surface_damage_buffer(surface_, r.x(), r.y(), r.width(), r.height());
    pending_ = QRegion();
    firstFrame_ = false;
    frameCallback_ = wl_surface_frame(surface_);
    static const wl_callback_listener listener = {[](void* self, wl_callback* cb, uint32_t) {
        auto& strip = *static_cast<LayerStrip*>(self);
        wl_callback_destroy(cb);
        strip.frameCallback_ = nullptr;
        strip.present();
        strip.c_.flush();
    }};
    wl_callback_add_listener(frameCallback_, &listener, this);
    applyInputRegion();
    wl_surface_commit(surface_);
}

void LayerStrip::setHitAreas(const std::vector<RectF>& areas, PointF) {
    if (areas == hitAreas_) return;
    hitAreas_ = areas;
    inputStale_ = true;
}

void LayerStrip::applyInputRegion() {
    if (!surface_ || !inputStale_) return;
    inputStale_ = false;
    // A pet being dragged keeps the pointer by the press's implicit grab.
    const QRegion region = inputRegion(hitAreas_, height_) & QRect(0, 0, width_, height_);
    if (inputSent_ == region) return;
    inputSent_ = region;
    wl_region* r = wl_compositor_create_region(c_.compositor());
    for (const QRect& rect : region) wl_region_add(r, rect.x(), rect.y(), rect.width(), rect.height());
    wl_surface_set_input_region(surface_, r);
    wl_region_destroy(r);
}

void LayerStrip::setPointer(wl_pointer* pointer) {
    if (pointer == wlPointer_) return;
    wlPointer_ = pointer;
    pointer_.reset();
    if (!pointer) return;
    static const wl_pointer_listener listener = {
        .enter =
            [](void* self, wl_pointer*, uint32_t, wl_surface* surface, wl_fixed_t x, wl_fixed_t y) {
                auto& s = *static_cast<LayerStrip*>(self);
                s.pointerInMenu_ = s.menu_ && s.menu_->owns(surface);
                if (s.pointerInMenu_) {
                    s.pointer_.reset();
                    s.menu_->pointerEnter(surface, wl_fixed_to_double(x), wl_fixed_to_double(y));
                    return;
                }
                if (surface && surface == s.surface_)
                    s.pointerAt(wl_fixed_to_double(x), wl_fixed_to_double(y));
                else
                    s.pointer_.reset();
            },
        .leave =
            [](void* self, wl_pointer*, uint32_t, wl_surface* surface) {
                auto& s = *static_cast<LayerStrip*>(self);
                if (s.pointerInMenu_ && s.menu_) s.menu_->pointerLeave(surface);
                s.pointerInMenu_ = false;
                if (s.pointer_.inside()) s.pointer_.left(s.frame_.y + s.height_ + 1);
                s.pointer_.letGo();
            },
        .motion =
            [](void* self, wl_pointer*, uint32_t, wl_fixed_t x, wl_fixed_t y) {
                auto& s = *static_cast<LayerStrip*>(self);
                if (s.pointerInMenu_ && s.menu_) {
                    s.menu_->pointerMotion(wl_fixed_to_double(x), wl_fixed_to_double(y));
                    return;
                }
                if (s.pointer_.inside()) s.pointerAt(wl_fixed_to_double(x), wl_fixed_to_double(y));
            },
        .button =
            [](void* self, wl_pointer*, uint32_t serial, uint32_t time, uint32_t button, uint32_t state) {
                static_cast<LayerStrip*>(self)->pointerButton(serial, time, button, state);
            },
        .axis = [](void*, wl_pointer*, uint32_t, uint32_t, wl_fixed_t) {},
        .frame = [](void*, wl_pointer*) {},
        .axis_source = [](void*, wl_pointer*, uint32_t) {},
        .axis_stop = [](void*, wl_pointer*, uint32_t, uint32_t) {},
        .axis_discrete = [](void*, wl_pointer*, uint32_t, int32_t) {},
// The listener grows with libwayland: every member the headers declare is
// named, so no release builds with one left out.
#ifdef WL_POINTER_AXIS_VALUE120_SINCE_VERSION
        .axis_value120 = [](void*, wl_pointer*, uint32_t, int32_t) {},
#endif
#ifdef WL_POINTER_AXIS_RELATIVE_DIRECTION_SINCE_VERSION
        .axis_relative_direction = [](void*, wl_pointer*, uint32_t, uint32_t) {},
#endif
#ifdef WL_POINTER_WARP_SINCE_VERSION
        .warp = [](void*, wl_pointer*, wl_fixed_t, wl_fixed_t) {},
#endif
    };
    wl_pointer_add_listener(pointer, &listener, this);
}

void LayerStrip::pointerAt(double x, double y) {
    pointerX_ = x;
    pointerY_ = y;
    pointer_.moved(stripPoint(), globalPoint());
}

void LayerStrip::pointerButton(uint32_t serial, uint32_t time, uint32_t button, uint32_t state) {
    const bool pressed = state == WL_POINTER_BUTTON_STATE_PRESSED;
    if (menu_ && menu_->isOpen()) {
        // The menu's while it is open: a press on the strip only closes it.
        // Last: an item's action may take the strip away.
        pointer_.letGo();
        return menu_->pointerButton(button, pressed);
    }
    if (!pointer_.inside()) return;
    const PointerButton which = button == BTN_LEFT    ? PointerButton::Left
                                : button == BTN_RIGHT ? PointerButton::Right
                                                      : PointerButton::Other;
    // The menu's grab needs the right press being handled.
    if (which == PointerButton::Right && pressed) rightPress_ = serial;
    pointer_.button(which, pressed, time, stripPoint(), globalPoint());
    rightPress_.reset();
}

}  // namespace pawlane::wayland

namespace pawlane::wayland {

bool LayerStrip::popUpMenu(const Menu& menu, PointF at) {
    if (!ownMenus_ || !rightPress_ || !layer_ || !configured_ || !c_.wmBase()) return false;
    // Made anew each time: the output's scale may have changed.
    menu_ = std::make_unique<MenuPopup>(c_, layer_, scale());
    menu_->onTrace = [this](const std::string& line) {
        if (onTrace) onTrace(line);
    };
    // Back to surface points (y down), on the surface.
    const int x = std::clamp(int(std::lround(at.x - frame_.x)), 0, std::max(0, width_ - 1));
    const int y = std::clamp(int(std::lround(double(height_) - (at.y - frame_.y))), 0, std::max(0, height_ - 1));
    if (onTrace)
        onTrace("menu: opening at " + std::to_string(x) + "," + std::to_string(y) + " on the strip, " +
                std::to_string(width_) + "x" + std::to_string(height_));
    return menu_->open(menu, QPoint(x, y), *rightPress_);
}

}  // namespace pawlane::wayland
