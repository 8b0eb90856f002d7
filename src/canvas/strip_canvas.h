#pragma once
// The strip's pixels, whatever window shows them: the layer tree painted into a
// retained buffer of device pixels that the host hands over (memory shared with
// a display server, or the heap), repainted only where the tree changed, with
// the areas whose pixels really changed reported back for the host to show.
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QRegion>
#include <QSize>

#include <functional>
#include <vector>

#include "canvas/layer_painter.h"
#include "platform/layer.h"

namespace pawlane {

// An image placed in device pixels: a sprite's pixels, for a host that can
// show it from a copy it keeps.
struct PlacedImage {
    QImage image;
    QPoint at;
};

// One area of a repaint.
struct RepaintedArea {
    // Device pixels repainted, and the same in points, as the tree reported it.
    QRect device;
    QRect points;
    // The band of rows whose pixels changed; empty when none did.
    QRect changedRows;
    // The buffer did not hold what was shown there before: all of it counts as changed.
    bool oldUnknown = false;
    // The area's pixels before the repaint (valid until the next repaint).
    QImage before;
};

// Every device pixel of a strip `points` large, the last row and column included.
QSize deviceSize(QSize points, qreal dpr);

class StripCanvas {
public:
    RootLayer& root() { return root_; }
    const QImage& buffer() const { return buffer_; }
    // The strip in points, as laid out.
    const QRect& surface() const { return surface_; }
    qreal dpr() const { return dpr_; }
    // Lays the strip out on `points` at `dpr` device pixels a point. When that
    // takes other pixels than the buffer's, `pixelsFor` hands memory for them
    // (after the old buffer let go of its own), cleared here: true then.
    bool layOut(QSize points, qreal dpr, const std::function<QImage(QSize pixels)>& pixelsFor);
    // Copies the buffer's pixels into memory of its own, when the host's goes.
    void detachBuffer();
    // A shaped window shows a pixel or not: fades are then painted whole or not at all.
    void setOpacitySteps(int steps) { opacitySteps_ = steps; }
    int opacitySteps() const { return opacitySteps_; }

    // Whether no visible layer paints anything, as last looked.
    bool paintsNothing() const { return looks_.empty(); }
    // What each visible layer paints now, from scratch, forgetting what the tree reported.
    void lookAgain();
    // The areas (in points) whose pixels the tree's changes since the last call
    // would change, merged where they overlap; none when the tree reports nothing.
    std::vector<QRect> takeChanges();
    // `areas` (points) as the buffer's device pixels, each within the strip.
    std::vector<RepaintedArea> inDevicePixels(const std::vector<QRect>& areas) const;
    // Paints the areas again, noting what each was and which rows changed.
    void repaint(std::vector<RepaintedArea>& areas);

    // The visible layers that reach into `device`, bottom first, when each is
    // an image the host can keep a copy of and they lie together by plain
    // copies; else false.
    bool imagesIn(const QRect& device, std::vector<PlacedImage>& images) const;
    // Device pixels the host showed from elsewhere: the buffer catches up when read.
    void leaveBehind(const QRect& device) { behind_ += device; }
    // Brings the pixels left behind up to date, before anyone reads the buffer.
    void catchUp();

private:
    // Paints `device` areas of the buffer as the layers meeting `points` show them now.
    void paintIn(const std::vector<QRect>& device, const QRect& points);
    // Paints `area` as those images, bottom first, by copies.
    void layTogether(const QRect& area, const std::vector<PlacedImage>& images);

    RootLayer root_;
    PaintCaches caches_;
    QImage buffer_;
    QRect surface_;
    qreal dpr_ = 1;
    int opacitySteps_ = kFadeSteps;
    QRegion behind_;
    // What each visible layer painted at the last repaint, in painting order.
    std::vector<LayerLook> looks_, nextLooks_;
    // The changed areas as they were, kept from tick to tick.
    std::vector<uchar> beforePixels_;
    static constexpr std::size_t kKeptBeforeBytes = 256 * 1024;
};

}  // namespace pawlane
