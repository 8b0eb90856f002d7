#pragma once
// The strip as a layer surface of its own on a Wayland compositor: anchored
// to the bottom of the main screen's output, above windows, never taking the
// keyboard nor pushing windows aside. The canvas paints on the heap; each of
// two shared buffers catches up on what changed since it was last shown, and
// a frame goes out only when the compositor asked for one. Clicks land only
// on the pets' hit rectangles, by the surface's input region.
#include <QObject>
#include <QPoint>
#include <QRegion>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/strip_pointer.h"
#include "canvas/strip_canvas.h"
#include "platform/strip_host.h"
#include "menu/menu_tree.h"
#include "wayland/connection.h"
#include "wayland/menu_popup.h"
#include "wayland/seat.h"
#include "wayland/shm_buffer.h"

struct wl_surface;
struct wl_callback;
struct zwlr_layer_surface_v1;
struct wp_viewport;
struct wp_fractional_scale_v1;

namespace pawlane::wayland {

// The input region, in surface points (y down), for hit areas in strip
// coordinates (y up) on a strip `height` points high.
QRegion inputRegion(const std::vector<RectF>& areas, double height);

// What the strip last saw of the pointer (see PointerSample).
using StripPointerSeen = PointerSample;

// The strip's layer surface on one output and all that goes with it: the
// protocol objects, the scale, the size as configured, the buffers and what
// they have yet to show. Destroyed in one place.
struct StripSurface {
    StripSurface() = default;
    StripSurface(const StripSurface&) = delete;
    StripSurface& operator=(const StripSurface&) = delete;
    ~StripSurface();

    // Device pixels of a buffer: rounded, as the compositor maps the
    // surface's points to its pixels (a buffer a pixel larger would be scaled
    // down, blurred).
    QSize bufferPixels() const;

    const Output* output = nullptr;
    wl_surface* surface = nullptr;
    zwlr_layer_surface_v1* layer = nullptr;
    // With a viewport the buffer is whole device pixels (the canvas may reach
    // one further) and the viewport sizes it in points.
    wp_viewport* viewport = nullptr;
    wp_fractional_scale_v1* fractional = nullptr;
    uint32_t scale120 = 0;  // 0: not told
    wl_callback* frameCallback = nullptr;
    bool configured = false;
    QSize points;  // as configured
    qreal dpr = 1;
    BufferPool buffers;
    // Device pixels changed since the last frame went out.
    QRegion pending;
    bool firstFrame = true;
    // A frame laid out as the surface stands now has come back (and the one
    // out is laid out so): until then what the compositor says (a scale it
    // prefers once the surface is on an output) is read at once, not at a tick.
    bool settled = false;
    bool frameCurrent = false;
    // The compositor has called back for a frame: it is painting the strip.
    bool shown = false;
    // The input region as last sent; stale when the hit areas or the size changed.
    std::optional<QRegion> inputSent;
    bool inputStale = true;
};

class LayerStrip final : public QObject, public StripHost, private SurfaceInput {
public:
    // On the output for the main screen, which Qt calls `screenName` and
    // places at `screenAt` (see pickOutput). Without `ownOutputEvents` the
    // owner hears the connection's output changes and hands them on by
    // outputsChanged().
    LayerStrip(Connection& connection, std::string screenName, QPoint screenAt, bool ownOutputEvents = true);
    ~LayerStrip() override;

    // Outputs came or went: off one that went, onto the one wanted when there.
    void outputsChanged();
    // Moves the surface to the output for `screenName` at `screenAt` (see pickOutput).
    void place(std::string screenName, QPoint screenAt);
    // Moves the surface to `output` alone: no surface while it is not there.
    void pin(const Output* output);
    // Whether commit() reads the connection after sending (the default);
    // one strip of several leaves that to the last.
    void setReadsAtTick(bool reads) { readsAtTick_ = reads; }

    // StripWindow
    PointF fromScreen(PointF screenPoint) const override;
    void setTakesClicks(bool) override {}  // the input region follows the hit areas alone
    void setHitAreas(const std::vector<RectF>& areas, PointF pointer) override;
    void refreshFrame() override;
    RootLayer& rootLayer() override { return canvas_.root(); }
    void commit() override;

    // StripHost
    void setFrameSource(std::function<RectF()> source) override { frameSource_ = std::move(source); }
    void setShown(bool shown) override;
    bool isShown() const override { return wanted_; }
    void setPointerHandler(StripPointerHandler* handler) override { pointer_.setHandler(handler); }

    // Lines for the trace: where the strip stands, and when the compositor closed it.
    std::function<void(const std::string& why)> onTrace;

    // The pointer as the strip's own events told it.
    StripPointerSeen pointerSeen() const { return pointer_.sample(); }
    // Opens the menu as popups of the strip at the global point `at` (y up),
    // while a right press on the strip is being handled: the popup's grab
    // needs that press. False otherwise, or when the compositor cannot.
    bool popUpMenu(const Menu& menu, PointF at) override;
    // Whether the strip opens its own menus (the default). Qt's menus through
    // XWayland open by the pet: there the status item's menu serves.
    void setOwnMenus(bool own) { ownMenus_ = own; }
    // The open menu, if any (tests).
    MenuPopup* menuPopup() const { return menu_ && menu_->isOpen() ? menu_.get() : nullptr; }

    // For tests: whether a frame is out and its callback not back.
    bool waitingForFrame() const { return surface_ && surface_->frameCallback; }
    const QImage& buffer() const { return canvas_.buffer(); }

private:
    void createSurface();
    // The output the surface should stand on now; nullptr: none.
    const Output* wantedOutput() const;
    // Onto `output`, when shown.
    void moveTo(const Output* output);
    void destroySurface();
    void configured(uint32_t serial, uint32_t width, uint32_t height);
    void layOut();
    void damage(const QRegion& device);
    void present();
    void applyInputRegion();
    // SurfaceInput: the pointer on the strip's surface.
    void pointerEnter(wl_surface* surface, double x, double y) override;
    void pointerLeave(wl_surface* surface) override;
    void pointerMotion(double x, double y) override;
    void pointerButton(uint32_t serial, uint32_t time, uint32_t button, bool pressed) override;
    void pointerReset() override { pointer_.reset(); }
    void pointerGrabbed() override { pointer_.letGo(); }
    // The pointer at surface point (x, y), y down.
    void pointerAt(double x, double y);
    void preferredScale(uint32_t scale120);
    // Lays out and repaints at the scale wanted now, when it differs from the one laid out.
    void followScale();
    // Points high, as configured (0 without a surface).
    int height() const { return surface_ ? surface_->points.height() : 0; }
    PointF stripPoint() const { return {pointerX_, double(height()) - pointerY_}; }
    PointF globalPoint() const { return {frame_.x + pointerX_, frame_.y + (double(height()) - pointerY_)}; }
    int pointsHigh() const;
    int scale() const;
    // Device pixels a point: the compositor's preferred fractional scale when
    // told, else the output's integer scale.
    qreal wantedDpr() const;

    Connection& c_;
    std::string outputName_;
    QPoint screenAt_;
    StripCanvas canvas_;
    std::function<RectF()> frameSource_;
    RectF frame_;
    bool wanted_ = false;

    std::unique_ptr<StripSurface> surface_;
    std::vector<RectF> hitAreas_;

    double pointerX_ = 0, pointerY_ = 0;  // surface points, y down
    StripPointer pointer_;
    std::unique_ptr<MenuPopup> menu_;
    bool ownMenus_ = true;
    bool ownOutputEvents_ = true;
    std::optional<const Output*> pinned_;
    bool readsAtTick_ = true;
};

}  // namespace pawlane::wayland
