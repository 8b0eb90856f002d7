#pragma once
// Which pixels a shaped window shows (those at least so opaque), and how that
// changed between two images: what a strip without a compositing manager
// gives the X server as its shape.
#include <QImage>
#include <QRect>
#include <QRegion>

#include <vector>

namespace pawlane::x11 {

// How the shown pixels (at least `minAlpha` opaque) of `area` changed from
// `before` (a copy of an area of the same image whose top-left is at
// `beforeOrigin`) to `after`: rows of runs, a run repeated on the next rows
// made one taller rectangle.
struct ShapeChange {
    std::vector<QRect> gone, added;
    qint64 goneCount = 0, addedCount = 0;
};
void addShapeChange(const QImage& before, QPoint beforeOrigin, const QImage& after, const QRect& area, int minAlpha,
                    ShapeChange& change);

// The pixels of `image` within `area` at least `minAlpha` opaque, in the
// image's own pixels: what a shaped window without a compositor shows.
QRegion opaquePixels(const QImage& image, const QRect& area, int minAlpha = 1);

}  // namespace pawlane::x11
