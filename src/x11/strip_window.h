#pragma once
// The strip: a frameless, always-on-top window on every workspace that never
// takes focus. The layer tree is painted into a retained buffer of device
// pixels, only where it changed, and the window shows that buffer. With a
// compositing manager the window is truly translucent; without one its X
// shape is cut to the painted pixels, so nothing behind it is hidden by a
// black box. Clicks land only on the pets' hit rectangles: by the window's
// input shape (also given to the window manager's frame) with a compositor,
// by an input-only window laid over it without one.
#include <QElapsedTimer>
#include <QImage>
#include <QRegion>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

#include "app/strip_pointer.h"
#include "canvas/layer_painter.h"
#include "canvas/strip_canvas.h"
#include "x11/click_catcher.h"
#include "x11/native.h"
#include "x11/selection_watch.h"
#include "x11/shapes.h"
#include "x11/strip_shape.h"
#include "x11/window.h"
#include "x11/window_painter.h"
#include "platform/strip_host.h"

class QTimer;

namespace pawlane::x11 {

// How the strip's window shows its pixels.
enum class Showing {
    QtOnly,       // not on X11: Qt's window, translucent where the platform composites
    Translucent,  // on X11 with a compositing manager: the pixels as they are
    Shaped,       // on X11 without one: the window's shape cut to the opaque pixels
};
// Whether the window is mapped. Shaped with nothing painted it would be a
// black box; a full-screen window (a video, a game) covers the pets.
bool mappedWhen(Showing showing, bool wanted, bool underFullScreen, bool showsNothing);

class QtStripWindow final : public QWidget, public StripHost {
public:
    QtStripWindow();
    ~QtStripWindow() override;

    // StripWindow
    PointF fromScreen(PointF screenPoint) const override;
    void setTakesClicks(bool on) override;
    void setHitAreas(const std::vector<RectF>& areas, PointF pointer) override;
    void refreshFrame() override;
    RootLayer& rootLayer() override { return canvas_.root(); }

    // StripHost
    void setFrameSource(std::function<RectF()> source) override { frameSource_ = std::move(source); }
    void setShown(bool shown) override;
    bool isShown() const override { return wanted_; }
    void commit() override;
    void setPointerHandler(StripPointerHandler* handler) override { stripPointer_.setHandler(handler); }

    // For tests and diagnostics: device pixels, rows top first.
    const QImage& buffer() const { return canvas_.buffer(); }

protected:
    void moveEvent(QMoveEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    QPaintEngine* paintEngine() const override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    class NativeFilter;
    // Draws to the window without Qt's backing store where X11 allows it.
    x11::WindowPainter* directPainter();
    void catcherEvent(const x11::ClickCatcher::Event& event);
    // Where the window is asked to stand, in the server's pixels.
    QRect deviceArea() const;
    // A native Wayland window in full screen on this window's monitor, which X never sees.
    bool helperSaysFullScreen() const;
    // A button at `at` (points in the window) to the strip's pointer.
    void button(PointerButton button, bool pressed, const QPointF& at, const QPointF& global);
    PointF toStrip(const QPointF& p) const;
    // `region` in points; painted, put and shaped in device pixels.
    void repaintRegion(const QRegion& region);
    // The same for areas (in points) that may overlap.
    void repaintAreas(const std::vector<QRect>& areas);
    // An area shown from the server's copies of the images in it.
    struct DraftedArea {
        QRect device;
        std::vector<PlacedImage> images;
    };
    // Takes out of `areas` those the server shows from its own copies: with a
    // compositor put on the window at once, without one `drafted` for the
    // shape. False when no area is left to paint or show.
    bool takeOutServerCopies(x11::WindowPainter* direct, std::vector<RepaintedArea>& areas,
                             std::vector<DraftedArea>& drafted);
    // Without a compositor the window's shape follows the repainted pixels.
    void followShape(const std::vector<RepaintedArea>& repainted, bool drafted);
    // The changed rows and drafted areas go on the window; `areas` in points
    // where Qt paints it.
    void putOnWindow(x11::WindowPainter* direct, const std::vector<RepaintedArea>& repainted,
                     const std::vector<DraftedArea>& drafted, const std::vector<QRect>& areas);
    // Puts `device` areas of the buffer, brought up to date, on the window.
    void putFromBuffer(x11::WindowPainter& direct, const QRegion& device);
    // What the bounding shape shows now, worked out again if it went stale.
    const QRegion& mask();
    // Without a compositor: the window shows these device pixels only.
    void showOnly(const QRegion& mask);
    // Whether the shape holds nothing since the last change: the window is
    // then kept unmapped.
    void showingNothing(bool nothing);
    // The window (and a manager's frame) takes the drafted shape.
    void giveShape();
    void compositorChanged(bool running);
    // A shaped window shows a pixel or not: fades are shown whole or not at all.
    int opacitySteps() const { return showing_ == Showing::Shaped ? 1 : kFadeSteps; }
    bool onX11() const { return showing_ != Showing::QtOnly; }
    void setExposuresSelected(bool on);
    // Shows the whole buffer again.
    void putAll();
    // Sends where clicks land: the strip's own input shape, or the catcher's.
    void applyInputRegion(bool force = false);
    // Looks again where the manager put the window and lays the catcher over it.
    void resyncPlacement();
    // Shows or hides on the next turn of the event loop, so a show and a hide
    // within one turn (launch with the pets hidden) never map the window.
    void applyVisibility();
    void applyVisibilityNow();
    void applyInputFlag();
    void syncFrameInputSoon();
    // Windows around were mapped, moved or restacked.
    void onStackingChanged();
    // Above the topmost ordinary window, out of a full-screen one's way, and
    // where asked on the screen.
    void keepPlace();

    StripCanvas canvas_;
    std::function<RectF()> frameSource_;
    RectF frame_;
    QRect target_;
    int placeRequests_ = 0;
    bool underFullScreen_ = false;
    // Runs keepPlace() once more when a burst of changes has settled.
    QTimer* stackSettled_ = nullptr;
    // Runs it every second while a full-screen window covers the strip.
    QTimer* coveredLook_ = nullptr;
    Showing showing_ = Showing::QtOnly;
    std::vector<RectF> hitAreas_;
    PointF pointer_{-1e9, -1e9};
    // In device pixels, and what the strip's and its frame's input shapes were last set to.
    QRegion hitRegion_;
    std::optional<QRegion> stripInputSent_;
    std::optional<x11::Placement> placement_;
    QElapsedTimer lastPlacementCheck_;
    x11::CompositorWatch compositorWatch_;
    std::unique_ptr<x11::ClickCatcher> catcher_;
    // Without a compositor: the bounding shape, worked out before the window takes it.
    x11::StripShape shape_;
    std::unique_ptr<x11::WindowPainter> painter_;
    WId painterWindow_ = 0;
    std::unique_ptr<NativeFilter> nativeFilter_;
    bool wanted_ = false;
    bool takesClicks_ = false;
    bool visibilityPending_ = false;
    bool frameSyncPending_ = false;
    bool exposuresSelected_ = true;
    // Clicks, drags and the right press, from the catcher's events and Qt's
    // alike (Qt only tells a double click apart), timed on `pointerClock_`.
    StripPointer stripPointer_;
    QElapsedTimer pointerClock_;
};

}  // namespace pawlane::x11
