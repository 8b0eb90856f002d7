#include "x11/shapes.h"

#include <xcb/shape.h>
#include <xcb/xfixes.h>

#include <cstring>
#include <string>
#include <vector>

#include "canvas/layer_painter.h"
#include "x11/connection.h"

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

std::optional<Placement> placementOf(QWindow* window) {
    xcb_connection_t* c = connection();
    if (!c || !window) return std::nullopt;
    const auto id = static_cast<xcb_window_t>(window->winId());
    const xcb_window_t root = rootWindow();
    Placement p;
    p.topLevel = id;
    // Up through the manager's frames (some nest two deep) to a child of the root.
    for (int depth = 0; depth < 8; ++depth) {
        auto tree = owned(xcb_query_tree_reply(c, xcb_query_tree(c, p.topLevel), nullptr));
        if (!tree) return std::nullopt;
        if (tree->parent == root || tree->parent == XCB_NONE) break;
        p.topLevel = tree->parent;
    }
    auto inTop = owned(xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, id, p.topLevel, 0, 0), nullptr));
    auto onRoot = owned(xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, id, root, 0, 0), nullptr));
    if (!inTop || !onRoot) return std::nullopt;
    p.offsetInTopLevel = QPoint(inTop->dst_x, inTop->dst_y);
    p.onRoot = QPoint(onRoot->dst_x, onRoot->dst_y);
    return p;
}

void keepScreenBehind(xcb_window_t window) {
    xcb_connection_t* c = connection();
    if (!c || window == XCB_NONE) return;
    const std::uint32_t none = XCB_BACK_PIXMAP_NONE;
    xcb_change_window_attributes(c, window, XCB_CW_BACK_PIXMAP, &none);
    xcb_flush(c);
}

void keepExactSize(QWindow* window, QSize devicePixels) {
    xcb_connection_t* c = connection();
    if (!c || !window || devicePixels.isEmpty()) return;
    const auto id = static_cast<xcb_window_t>(window->winId());
    // WM_SIZE_HINTS: 18 cardinals, the flags first; 9 and 10 the steps, 15 and 16 the base size.
    constexpr std::uint32_t kResizeSteps = 64, kBaseSize = 256;
    auto hints = owned(xcb_get_property_reply(
        c, xcb_get_property(c, 0, id, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 0, 18), nullptr));
    if (hints && hints->format == 32 && xcb_get_property_value_length(hints.get()) == 18 * 4) {
        std::uint32_t values[18];
        std::memcpy(values, xcb_get_property_value(hints.get()), sizeof values);
        if (values[0] & (kResizeSteps | kBaseSize)) {
            values[0] &= ~(kResizeSteps | kBaseSize);
            values[9] = values[10] = values[15] = values[16] = 0;
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 32,
                                18, values);
        }
    }
    auto geometry = owned(xcb_get_geometry_reply(c, xcb_get_geometry(c, id), nullptr));
    if (geometry && (geometry->width != devicePixels.width() || geometry->height != devicePixels.height())) {
        const std::uint32_t size[] = {std::uint32_t(devicePixels.width()), std::uint32_t(devicePixels.height())};
        xcb_configure_window(c, id, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, size);
    }
    xcb_flush(c);
}

SelectionWatch::SelectionWatch(const char* prefix) : name_(prefix + std::to_string(screenNumber())) {
    xcb_connection_t* c = connection();
    if (!c) return;
    // Asked once; hasOwner() needs it even where no events can follow it.
    selection_ = atom(name_);
    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c, &xcb_xfixes_id);
    if (!ext || !ext->present || selection_ == XCB_ATOM_NONE) return;
    // Every client states the version it speaks before its first request.
    owned(xcb_xfixes_query_version_reply(c, xcb_xfixes_query_version(c, 5, 0), nullptr));
    firstEvent_ = ext->first_event;
    xcb_xfixes_select_selection_input(c, rootWindow(), selection_,
                                      XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
    xcb_flush(c);
}

bool SelectionWatch::hasOwner() const { return selectionOwner(selection_) != XCB_NONE; }

std::optional<bool> SelectionWatch::changeIn(const void* xcbEvent) const {
    if (firstEvent_ < 0) return std::nullopt;
    const auto* event = static_cast<const xcb_generic_event_t*>(xcbEvent);
    if ((event->response_type & 0x7f) != firstEvent_ + XCB_XFIXES_SELECTION_NOTIFY) return std::nullopt;
    const auto* notify = static_cast<const xcb_xfixes_selection_notify_event_t*>(xcbEvent);
    if (notify->selection != selection_) return std::nullopt;
    // A new owner, or the old one's window or connection gone.
    return notify->subtype == XCB_XFIXES_SELECTION_EVENT_SET_SELECTION_OWNER && notify->owner != XCB_NONE;
}

bool CompositorWatch::running() const { return !connection() || hasOwner(); }

}  // namespace pawlane::x11
