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

#include "canvas/layer_painter.h"
#include "x11/click_catcher.h"
#include "x11/native.h"
#include "x11/selection_watch.h"
#include "x11/shapes.h"
#include "x11/window.h"
#include "x11/window_painter.h"
#include "platform/strip_host.h"

class QTimer;

namespace pawlane {

class QtStripWindow final : public QWidget, public StripHost {
public:
    QtStripWindow();
    ~QtStripWindow() override;

    // StripWindow
    PointF fromScreen(PointF screenPoint) const override;
    void setTakesClicks(bool on) override;
    void setHitAreas(const std::vector<RectF>& areas, PointF pointer) override;
    void refreshFrame() override;
    RootLayer& rootLayer() override { return root_; }

    // StripHost
    void setFrameSource(std::function<RectF()> source) override { frameSource_ = std::move(source); }
    void setShown(bool shown) override;
    bool isShown() const override { return wanted_; }
    void commit() override;
    void setPointerHandler(StripPointerHandler* handler) override { handler_ = handler; }

    // For tests and diagnostics.
    bool shaped() const { return shaped_; }
    // Device pixels, rows top first.
    const QImage& buffer() const { return buffer_; }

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
    void press(const QPointF& at);
    void catcherEvent(const x11::ClickCatcher::Event& event);
    PointF toStrip(const QPointF& p) const;
    // `region` in points; painted, put and shaped in device pixels.
    void repaintRegion(const QRegion& region);
    // The same for areas (in points) that may overlap.
    void repaintAreas(const std::vector<QRect>& areas);
    // The visible layers that reach into `device`, bottom first, when all are
    // sprites the server keeps copies of; else false.
    bool spritesIn(const QRect& device, std::vector<x11::WindowPainter::Sprite>& sprites) const;
    // Paints `area` of the buffer as those images, bottom first, by copies.
    void layTogether(const QRect& area, const std::vector<x11::WindowPainter::Sprite>& sprites);
    // Paints `device` areas of the buffer as the layers (those meeting
    // `points`) show them now.
    void paintInBuffer(const std::vector<QRect>& device, const QRect& points);
    // Brings the areas shown straight from the server's copies up to date in
    // the buffer, before anything reads it.
    void freshenBuffer();
    // Puts `device` areas of the buffer, brought up to date, on the window.
    void putFromBuffer(x11::WindowPainter& direct, const QRegion& device);
    // What the bounding shape shows now, worked out again if it went stale.
    const QRegion& mask();
    // A new buffer, or the compositor came or went: no shape of ours stands.
    void forgetShape();
    // Without a compositor: the window shows these device pixels only.
    void showOnly(const QRegion& mask);
    // Whether the shape holds nothing since the last change: the window is
    // then kept unmapped.
    void showingNothing(bool nothing);
    // The window (and a manager's frame) takes the drafted shape.
    void giveShape();
    void compositorChanged(bool running);
    // A shaped window shows a pixel or not: fades are shown whole or not at all.
    int opacitySteps() const { return shaped_ && !composited_ ? 1 : kFadeSteps; }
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

    RootLayer root_;
    PaintCaches caches_;
    QImage buffer_;
    // The changed areas as they were, for the shape and row comparisons.
    std::vector<uchar> beforePixels_;
    // Device pixels the window shows newer than the buffer (with a compositor).
    QRegion stale_;
    static constexpr std::size_t kKeptBeforeBytes = 256 * 1024;
    std::function<RectF()> frameSource_;
    StripPointerHandler* handler_ = nullptr;
    RectF frame_;
    QRect target_;
    int placeRequests_ = 0;
    bool underFullScreen_ = false;
    // Runs keepPlace() once more when a burst of changes has settled.
    QTimer* stackSettled_ = nullptr;
    // The strip in points, as laid out: the window's size as asked for.
    QRect surface_;
    qreal dpr_ = 1;
    // In device pixels: what the bounding shape shows without a compositor;
    // stale once a change was sent, until someone asks. The buffer's pixels
    // at least kShownAlpha opaque, which the shape follows.
    QRegion mask_;
    bool maskStale_ = false;
    bool shapeSet_ = false;
    bool showsNothing_ = true;
    bool shaped_ = false;
    bool composited_ = false;
    std::vector<RectF> hitAreas_;
    PointF pointer_{-1e9, -1e9};
    // What each visible layer painted at the last repaint, in painting order.
    std::vector<LayerLook> looks_, nextLooks_;
    // In device pixels, and what the strip's and its frame's input shapes were last set to.
    QRegion hitRegion_;
    std::optional<QRegion> stripInputSent_;
    std::optional<x11::Placement> placement_;
    QElapsedTimer lastPlacementCheck_;
    x11::CompositorWatch compositorWatch_;
    std::unique_ptr<x11::ClickCatcher> catcher_;
    // The bounding shape, worked out before the window takes it.
    std::unique_ptr<x11::ShapeDraft> shapeDraft_;
    bool catcherLeftDown_ = false;
    std::unique_ptr<x11::WindowPainter> painter_;
    WId painterWindow_ = 0;
    std::unique_ptr<NativeFilter> nativeFilter_;
    bool wanted_ = false;
    bool takesClicks_ = false;
    bool visibilityPending_ = false;
    bool frameSyncPending_ = false;
    bool exposuresSelected_ = true;
    // Click counting: Qt only tells a double click apart.
    int clickCount_ = 0;
    QElapsedTimer lastPress_;
    QPointF lastPressAt_;
};

}  // namespace pawlane
