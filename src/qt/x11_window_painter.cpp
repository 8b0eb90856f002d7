#include "qt/x11_window_painter.h"

#include <sys/ipc.h>
#include <sys/shm.h>
#include <xcb/shm.h>

#include <algorithm>
#include <cstring>

#include <QRegion>

#include "qt/x11_connection.h"

namespace pawlane::x11 {
namespace {

// Below this, copying the pixels into the request costs less than the round
// trip that tells when the server has read shared memory.
constexpr std::size_t kSharedFromBytes = 256 * 1024;
// The server keeps this many sprites (a pack's frames, both ways, fit);
// past it the copies start afresh.
constexpr std::size_t kMaxServerSprites = 512;

}  // namespace

std::unique_ptr<WindowPainter> WindowPainter::create(QWindow* window) {
    xcb_connection_t* c = connection();
    if (!c || !window) return nullptr;
    // Pixels go out as they lie in a QImage's ARGB32 rows: the server must
    // read them little-endian, 32 bits a pixel.
    const xcb_setup_t* setup = xcb_get_setup(c);
    if (!setup || setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST) return nullptr;
    const auto id = static_cast<xcb_window_t>(window->winId());
    auto geometry = owned(xcb_get_geometry_reply(c, xcb_get_geometry(c, id), nullptr));
    if (!geometry) return nullptr;
    const int depth = geometry->depth;
    if (depth != 32 && depth != 24) return nullptr;
    const xcb_format_t* formats = xcb_setup_pixmap_formats(setup);
    bool fourBytes = false;
    for (int i = 0; i < xcb_setup_pixmap_formats_length(setup); ++i)
        fourBytes = fourBytes || (formats[i].depth == depth && formats[i].bits_per_pixel == 32);
    if (!fourBytes) return nullptr;
    std::unique_ptr<WindowPainter> painter(new WindowPainter);
    painter->window_ = id;
    painter->depth_ = depth;
    painter->gc_ = xcb_generate_id(c);
    const std::uint32_t noExposures = 0;
    xcb_create_gc(c, painter->gc_, id, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
    // In 4-byte units; leave room for the request's own header.
    painter->maxBytes_ = std::size_t(xcb_get_maximum_request_length(c)) * 4 - 64;
    return painter;
}

WindowPainter::~WindowPainter() {
    releaseSurface();
    releaseSprites();
    if (xcb_connection_t* c = connection()) xcb_free_gc(c, gc_);
}

void WindowPainter::releaseSurface() {
    if (!shared_) return;
    waitUntilRead();
    if (xcb_connection_t* c = connection()) xcb_shm_detach(c, segment_);
    shmdt(shared_);
    shared_ = nullptr;
    sharedBytes_ = 0;
}

QImage WindowPainter::surface(const QSize& pixels) {
    releaseSurface();
    xcb_connection_t* c = connection();
    const std::size_t bytes = std::size_t(pixels.width()) * std::size_t(pixels.height()) * 4;
    const xcb_query_extension_reply_t* ext = c ? xcb_get_extension_data(c, &xcb_shm_id) : nullptr;
    // Qt's own switch for servers that only claim to share memory.
    if (ext && ext->present && bytes > 0 && !qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM")) {
        const int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
        void* memory = id >= 0 ? shmat(id, nullptr, 0) : reinterpret_cast<void*>(-1);
        if (memory != reinterpret_cast<void*>(-1)) {
            const std::uint32_t segment = xcb_generate_id(c);
            // Checked: a server on another machine cannot attach our memory.
            auto error = owned(xcb_request_check(c, xcb_shm_attach_checked(c, segment, std::uint32_t(id), 1)));
            shmctl(id, IPC_RMID, nullptr);  // gone once both sides let go
            if (!error) {
                shared_ = memory;
                sharedBytes_ = bytes;
                segment_ = segment;
                return QImage(static_cast<uchar*>(memory), pixels.width(), pixels.height(), pixels.width() * 4,
                              QImage::Format_ARGB32_Premultiplied);
            }
            shmdt(memory);
        } else if (id >= 0) {
            shmctl(id, IPC_RMID, nullptr);
        }
    }
    return QImage(pixels, QImage::Format_ARGB32_Premultiplied);
}

void WindowPainter::waitUntilRead() {
    if (!fencePending_) return;
    fencePending_ = false;
    // Answered long ago in practice: the reply is already queued.
    if (xcb_connection_t* c = connection()) owned(xcb_get_input_focus_reply(c, xcb_get_input_focus_cookie_t{fence_}, nullptr));
}

void WindowPainter::endFrame() {
    xcb_connection_t* c = connection();
    if (!c) return;
    if (sharedPutsSent_) {
        sharedPutsSent_ = false;
        // The server reads the memory when it gets to the puts: the reply to a
        // request sent after them says that has happened.
        if (fencePending_) xcb_discard_reply(c, fence_);
        fence_ = xcb_get_input_focus(c).sequence;
        fencePending_ = true;
    }
    // The frame's shapes and pixels leave together.
    xcb_flush(c);
}

void WindowPainter::releaseSprites() {
    if (xcb_connection_t* c = connection())
        for (const auto& [key, pixmap] : sprites_) xcb_free_pixmap(c, pixmap);
    sprites_.clear();
}

void WindowPainter::copySprite(const QImage& sprite, QPoint at, const QRect& clip) {
    xcb_connection_t* c = connection();
    if (!c || clip.isEmpty()) return;
    auto known = sprites_.find(sprite.cacheKey());
    if (known == sprites_.end()) {
        if (sprites_.size() >= kMaxServerSprites) releaseSprites();
        const std::uint32_t pixmap = xcb_generate_id(c);
        xcb_create_pixmap(c, std::uint8_t(depth_), pixmap, window_, std::uint16_t(sprite.width()),
                          std::uint16_t(sprite.height()));
        const std::uint32_t window = window_;
        window_ = pixmap;
        put(sprite, sprite.rect());
        window_ = window;
        known = sprites_.emplace(sprite.cacheKey(), pixmap).first;
    }
    const QRect shown = clip.intersected(QRect(at, sprite.size()));
    // Around the sprite: nothing (transparent with a compositor; outside the shape without).
    const QRegion clear = QRegion(clip).subtracted(shown);
    if (!clear.isEmpty()) {
        std::vector<xcb_rectangle_t> rects;
        for (const QRect& r : clear)
            rects.push_back({std::int16_t(r.x()), std::int16_t(r.y()), std::uint16_t(r.width()), std::uint16_t(r.height())});
        xcb_poly_fill_rectangle(c, window_, gc_, std::uint32_t(rects.size()), rects.data());
    }
    if (!shown.isEmpty())
        xcb_copy_area(c, known->second, window_, gc_, std::int16_t(shown.x() - at.x()), std::int16_t(shown.y() - at.y()),
                      std::int16_t(shown.x()), std::int16_t(shown.y()), std::uint16_t(shown.width()),
                      std::uint16_t(shown.height()));
}

void WindowPainter::put(const QImage& image, const QRect& deviceRect) {
    xcb_connection_t* c = connection();
    const QRect r = deviceRect.intersected(image.rect());
    if (!c || r.isEmpty()) return;
    const std::size_t rowBytes = std::size_t(r.width()) * 4;
    // A pet-sized area goes out in the request itself: through shared memory
    // it would need a reply (see endFrame) that wakes the process every frame.
    const bool large = rowBytes * std::size_t(r.height()) >= kSharedFromBytes;
    if (large && shared_ && image.constBits() == shared_ && image.bytesPerLine() == image.width() * 4) {
        xcb_shm_put_image(c, window_, gc_, std::uint16_t(image.width()), std::uint16_t(image.height()),
                          std::uint16_t(r.left()), std::uint16_t(r.top()), std::uint16_t(r.width()),
                          std::uint16_t(r.height()), std::int16_t(r.left()), std::int16_t(r.top()),
                          std::uint8_t(depth_), XCB_IMAGE_FORMAT_Z_PIXMAP, 0, segment_, 0);
        sharedPutsSent_ = true;
        return;
    }
    const int rowsPerRequest = std::max(1, int(maxBytes_ / rowBytes));
    for (int top = r.top(); top <= r.bottom(); top += rowsPerRequest) {
        const int rows = std::min(rowsPerRequest, r.bottom() + 1 - top);
        scratch_.resize(rowBytes * std::size_t(rows));
        for (int y = 0; y < rows; ++y)
            std::memcpy(scratch_.data() + rowBytes * std::size_t(y), image.constScanLine(top + y) + r.left() * 4,
                        rowBytes);
        xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, window_, gc_, std::uint16_t(r.width()), std::uint16_t(rows),
                      std::int16_t(r.left()), std::int16_t(top), 0, std::uint8_t(depth_),
                      std::uint32_t(scratch_.size()), scratch_.data());
    }
}

}  // namespace pawlane::x11
