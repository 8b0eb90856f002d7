#include "x11/shapes.h"

#include <xcb/shape.h>

#include <vector>

#include "x11/xcb_connection.h"
#include "x11/pixel_shape.h"

namespace pawlane::x11 {
namespace {

template <class Rects>
void setShape(xcb_shape_kind_t kind, xcb_window_t window, const Rects& region, QPoint offset,
              xcb_shape_op_t op = XCB_SHAPE_SO_SET, xcb_clip_ordering_t ordering = XCB_CLIP_ORDERING_YX_BANDED) {
    xcb_connection_t* c = connection();
    if (!c || window == XCB_NONE) return;
    std::vector<xcb_rectangle_t> rects;
    for (const QRect& r : region)
        rects.push_back({std::int16_t(r.x()), std::int16_t(r.y()), std::uint16_t(r.width()), std::uint16_t(r.height())});
    // Not flushed: sent with the frame's pixels, in one go, the server takes
    // them all before it updates the screen.
    xcb_shape_rectangles(c, op, kind, ordering, window, std::int16_t(offset.x()), std::int16_t(offset.y()),
                         std::uint32_t(rects.size()), rects.data());
}

// Past this many images the shapes start afresh (a pack's frames, both ways, fit).
constexpr std::size_t kMaxImageShapes = 512;

xcb_window_t hiddenWindow(xcb_connection_t* c, xcb_window_t parent) {
    const xcb_window_t window = xcb_generate_id(c);
    // Never mapped, so nothing about it reaches a window manager or the screen.
    const std::uint32_t unmanaged = 1;
    xcb_create_window(c, 0, window, parent, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT,
                      XCB_CW_OVERRIDE_REDIRECT, &unmanaged);
    return window;
}

}  // namespace

std::unique_ptr<ShapeDraft> ShapeDraft::create(int minAlpha) {
    xcb_connection_t* c = connection();
    if (!c) return nullptr;
    std::unique_ptr<ShapeDraft> draft(new ShapeDraft);
    draft->window_ = hiddenWindow(c, rootWindow());
    draft->imagesParent_ = hiddenWindow(c, rootWindow());
    draft->minAlpha_ = minAlpha;
    return draft;
}

ShapeDraft::~ShapeDraft() {
    // The images' windows go with their parent.
    if (xcb_connection_t* c = connection()) {
        xcb_destroy_window(c, window_);
        xcb_destroy_window(c, imagesParent_);
        xcb_flush(c);
    }
}

void ShapeDraft::forgetImages() {
    // They are all the parent has: one request takes them.
    if (xcb_connection_t* c = connection()) xcb_destroy_subwindows(c, imagesParent_);
    images_.clear();
}

void ShapeDraft::set(const QRegion& devicePixels) { setShape(XCB_SHAPE_SK_BOUNDING, window_, devicePixels, {}); }

void ShapeDraft::change(const std::vector<QRect>& gone, const std::vector<QRect>& added) {
    // A few pets' rectangles, unsorted: the server sorts them in a moment,
    // where banded together they would cut each other into many more.
    if (!gone.empty())
        setShape(XCB_SHAPE_SK_BOUNDING, window_, gone, {}, XCB_SHAPE_SO_SUBTRACT, XCB_CLIP_ORDERING_UNSORTED);
    if (!added.empty())
        setShape(XCB_SHAPE_SK_BOUNDING, window_, added, {}, XCB_SHAPE_SO_UNION, XCB_CLIP_ORDERING_UNSORTED);
}

void ShapeDraft::clear(const std::vector<QRect>& areas) {
    setShape(XCB_SHAPE_SK_BOUNDING, window_, areas, {}, XCB_SHAPE_SO_SUBTRACT, XCB_CLIP_ORDERING_UNSORTED);
}

void ShapeDraft::replaceWithin(const QRect& area, const QRegion& region) {
    clear({area});
    if (!region.isEmpty()) setShape(XCB_SHAPE_SK_BOUNDING, window_, region, {}, XCB_SHAPE_SO_UNION);
}

void ShapeDraft::add(const QImage& image, QPoint at) {
    xcb_connection_t* c = connection();
    if (!c || image.isNull()) return;
    auto known = images_.find(image.cacheKey());
    if (known == images_.end()) {
        if (images_.size() >= kMaxImageShapes) forgetImages();
        // Not among the root's children: windows coming and going there
        // wake everyone who follows the stacking (the manager, us).
        const xcb_window_t shaped = hiddenWindow(c, imagesParent_);
        setShape(XCB_SHAPE_SK_BOUNDING, shaped, opaquePixels(image, image.rect(), minAlpha_), {});
        known = images_.emplace(image.cacheKey(), shaped).first;
    }
    xcb_shape_combine(c, XCB_SHAPE_SO_UNION, XCB_SHAPE_SK_BOUNDING, XCB_SHAPE_SK_BOUNDING, window_,
                      std::int16_t(at.x()), std::int16_t(at.y()), known->second);
}

void ShapeDraft::keepWithin(const QRect& area) {
    setShape(XCB_SHAPE_SK_BOUNDING, window_, std::vector<QRect>{area}, {}, XCB_SHAPE_SO_INTERSECT);
}

void ShapeDraft::giveTo(xcb_window_t window, QPoint offset) const {
    xcb_connection_t* c = connection();
    if (!c || window == XCB_NONE) return;
    xcb_shape_combine(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, XCB_SHAPE_SK_BOUNDING, window,
                      std::int16_t(offset.x()), std::int16_t(offset.y()), window_);
}

void clearBoundingShape(xcb_window_t window) {
    xcb_connection_t* c = connection();
    if (!c || window == XCB_NONE) return;
    xcb_shape_mask(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, window, 0, 0, XCB_NONE);
    xcb_flush(c);
}

void setInputShape(xcb_window_t window, const QRegion& devicePixels, QPoint offset) {
    setShape(XCB_SHAPE_SK_INPUT, window, devicePixels, offset);
}

}  // namespace pawlane::x11
