#pragma once
// Window shapes in device pixels: the X11 side of a strip that shows only its
// pets and takes only their clicks. Everything does nothing off X11.
#include <QImage>
#include <QRegion>
#include <QWindow>

#include <xcb/xcb.h>

#include <memory>
#include <unordered_map>
#include <vector>

namespace pawlane::x11 {

// A window's bounding shape is what of it is shown at all (and where it can
// take input); clearing it shows the whole window. Shapes are not flushed:
// they leave with the next frame's pixels or Qt's next flush.
//
// A bounding shape worked out on a window nobody sees: each change the
// server makes to a shown window's shape costs it a pass over the window tree
// and a repaint of what was uncovered, so a tick's several changes are made
// here and the shown window takes the result in one.
class ShapeDraft {
public:
    // Nothing off X11. Images added show their pixels at least `minAlpha` opaque.
    static std::unique_ptr<ShapeDraft> create(int minAlpha);
    ~ShapeDraft();
    ShapeDraft(const ShapeDraft&) = delete;
    ShapeDraft& operator=(const ShapeDraft&) = delete;
    void set(const QRegion& devicePixels);
    // Takes `gone` out and adds `added`: a few rectangles where the pixels
    // changed instead of the whole shape again. They may come in any order
    // and overlap.
    void change(const std::vector<QRect>& gone, const std::vector<QRect>& added);
    // Nothing within `areas` (they may overlap), or `region` within `area`.
    void clear(const std::vector<QRect>& areas);
    void replaceWithin(const QRect& area, const QRegion& region);
    // Adds an image's shown pixels placed at `at`. Each image's shape is
    // worked out and sent once, so a pet's frame costs the same few bytes
    // wherever it stands.
    void add(const QImage& image, QPoint at);
    // Takes out all that lies outside `area`.
    void keepWithin(const QRect& area);
    // `window`'s bounding shape becomes the draft, moved by `offset`.
    void giveTo(xcb_window_t window, QPoint offset = {}) const;

private:
    ShapeDraft() = default;
    void forgetImages();
    xcb_window_t window_ = XCB_NONE;
    // The images' windows stand in a window of their own, never reshaped:
    // the server walks all children of a window whose shape changes, and
    // the draft's changes several times a tick.
    xcb_window_t imagesParent_ = XCB_NONE;
    int minAlpha_ = 1;
    // Hidden windows shaped as images are, by the image's cache key.
    std::unordered_map<qint64, xcb_window_t> images_;
};

void clearBoundingShape(xcb_window_t window);
// The input shape: where clicks land on the window, within its bounding
// shape; elsewhere they go to whatever lies below.
void setInputShape(xcb_window_t window, const QRegion& devicePixels, QPoint offset = {});

}  // namespace pawlane::x11
