#include "x11/window_painter.h"

#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/socket.h>
#include <xcb/shm.h>

#include <algorithm>
#include <cstring>

#include <QRegion>

#include "x11/xcb_connection.h"

namespace pawlane::x11 {
namespace {

// Below this, copying the pixels into the request costs less than the round
// trip that tells when the server has read shared memory.
constexpr std::size_t kSharedFromBytes = 256 * 1024;
// The server keeps this many sprites (a pack's frames, both ways, fit);
// past it the copies start afresh.
constexpr std::size_t kMaxServerSprites = 512;
constexpr std::size_t kPutChunkBytes = 64 * 1024;
// Asked of the kernel, which caps it at net.core.wmem_max (208 KiB as shipped) and doubles it.
constexpr int kSendBufferBytes = 1 << 20;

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
    const std::uint32_t noExposures = 0;
    painter->gc_ = createGc(c, id, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
    // In 4-byte units; leave room for the request's own header.
    painter->maxBytes_ = std::size_t(xcb_get_maximum_request_length(c)) * 4 - 64;
    // A tick's pixels and a pet's first frames are written in one go: with the
    // default send buffer the socket counts as full from a quarter of it on,
    // and a server busy compositing leaves the tick waiting to write.
    if (const int fd = xcb_get_file_descriptor(c); fd >= 0) {
        int size = 0;
        socklen_t length = sizeof size;
        if (getsockopt(fd, SOL_SOCKET, SO_SNDBUF, &size, &length) == 0 && size < kSendBufferBytes) {
            size = kSendBufferBytes;
            setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
        }
    }
    painter->masksPossible_ =
        setup->bitmap_format_bit_order == XCB_IMAGE_ORDER_LSB_FIRST && setup->bitmap_format_scanline_pad == 32;
    return painter;
}

// The pixmaps and contexts go with their holders.
WindowPainter::~WindowPainter() { releaseSurface(); }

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

WindowPainter::ServerSprite& WindowPainter::serverSprite(const QImage& image) {
    auto known = sprites_.find(image.cacheKey());
    if (known != sprites_.end()) return known->second;
    if (sprites_.size() >= kMaxServerSprites) sprites_.clear();
    ServerSprite sprite;
    sprite.pixmap = createPixmap(connection(), depth_, window_, image.width(), image.height());
    put(sprite.pixmap.get(), image, image.rect());
    return sprites_.emplace(image.cacheKey(), std::move(sprite)).first->second;
}

std::uint32_t WindowPainter::maskOf(const QImage& image, ServerSprite& sprite) {
    if (sprite.mask) return sprite.mask.get();
    xcb_connection_t* c = connection();
    // One bit a pixel, least significant first, rows padded to 32 bits (checked in create()).
    const int stride = (image.width() + 31) / 32 * 4;
    std::vector<std::uint8_t> bits(std::size_t(stride) * std::size_t(image.height()), 0);
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(line[x]) != 0) bits[std::size_t(y * stride + x / 8)] |= std::uint8_t(1u << (x % 8));
    }
    sprite.mask = createPixmap(c, 1, window_, image.width(), image.height());
    if (!bitGc_) bitGc_ = createGc(c, sprite.mask.get(), 0, nullptr);
    xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, sprite.mask.get(), bitGc_.get(), std::uint16_t(image.width()),
                  std::uint16_t(image.height()), 0, 0, 0, 1, std::uint32_t(bits.size()), bits.data());
    return sprite.mask.get();
}

bool WindowPainter::showSprites(const QRect& clip, const std::vector<Sprite>& sprites) {
    xcb_connection_t* c = connection();
    if (!c || !canShow(sprites)) return false;
    if (clip.isEmpty()) return true;
    if (sprites.size() == 1) {
        // Alone, straight to the window: around the sprite nothing, then the
        // sprite; the two never overlap, so no half-drawn state shows.
        const Sprite& sprite = sprites.front();
        const QRect shown = clip.intersected(QRect(sprite.at, sprite.image.size()));
        const QRegion clear = QRegion(clip).subtracted(shown);
        std::vector<xcb_rectangle_t> rects;
        for (const QRect& r : clear)
            rects.push_back({std::int16_t(r.x()), std::int16_t(r.y()), std::uint16_t(r.width()), std::uint16_t(r.height())});
        if (!rects.empty()) xcb_poly_fill_rectangle(c, window_, gc_.get(), std::uint32_t(rects.size()), rects.data());
        if (!shown.isEmpty())
            xcb_copy_area(c, serverSprite(sprite.image).pixmap.get(), window_, gc_.get(), std::int16_t(shown.x() - sprite.at.x()),
                          std::int16_t(shown.y() - sprite.at.y()), std::int16_t(shown.x()), std::int16_t(shown.y()),
                          std::uint16_t(shown.width()), std::uint16_t(shown.height()));
        return true;
    }
    if (!back_ || !backSize_.isValid() || clip.right() >= backSize_.width() || clip.bottom() >= backSize_.height()) {
        back_.reset();
        auto geometry = owned(xcb_get_geometry_reply(c, xcb_get_geometry(c, window_), nullptr));
        backSize_ = geometry ? QSize(geometry->width, geometry->height) : QSize();
        backSize_ = backSize_.expandedTo(QSize(clip.right() + 1, clip.bottom() + 1));
        back_ = createPixmap(c, depth_, window_, backSize_.width(), backSize_.height());
    }
    // Nothing (transparent with a compositor; outside the shape without), then each sprite over it.
    const xcb_rectangle_t all{std::int16_t(clip.x()), std::int16_t(clip.y()), std::uint16_t(clip.width()),
                              std::uint16_t(clip.height())};
    xcb_poly_fill_rectangle(c, back_.get(), gc_.get(), 1, &all);
    bool first = true;
    for (const Sprite& sprite : sprites) {
        const QRect shown = clip.intersected(QRect(sprite.at, sprite.image.size()));
        if (shown.isEmpty()) continue;
        ServerSprite& server = serverSprite(sprite.image);
        std::uint32_t gc = gc_.get();
        // Over another sprite, only its pixels that are not clear may land.
        if (!first) {
            if (!server.maskedGc) {
                const std::uint32_t values[] = {0, maskOf(sprite.image, server)};
                server.maskedGc = createGc(c, window_, XCB_GC_GRAPHICS_EXPOSURES | XCB_GC_CLIP_MASK, values);
            }
            const std::uint32_t origin[] = {std::uint32_t(sprite.at.x()), std::uint32_t(sprite.at.y())};
            xcb_change_gc(c, server.maskedGc.get(), XCB_GC_CLIP_ORIGIN_X | XCB_GC_CLIP_ORIGIN_Y, origin);
            gc = server.maskedGc.get();
        }
        first = false;
        xcb_copy_area(c, server.pixmap.get(), back_.get(), gc, std::int16_t(shown.x() - sprite.at.x()),
                      std::int16_t(shown.y() - sprite.at.y()), std::int16_t(shown.x()), std::int16_t(shown.y()),
                      std::uint16_t(shown.width()), std::uint16_t(shown.height()));
    }
    xcb_copy_area(c, back_.get(), window_, gc_.get(), all.x, all.y, all.x, all.y, all.width, all.height);
    return true;
}

void WindowPainter::put(const QImage& image, const QRect& deviceRect) { put(window_, image, deviceRect); }

void WindowPainter::put(std::uint32_t drawable, const QImage& image, const QRect& deviceRect) {
    xcb_connection_t* c = connection();
    const QRect r = deviceRect.intersected(image.rect());
    if (!c || r.isEmpty()) return;
    const std::size_t rowBytes = std::size_t(r.width()) * 4;
    // A pet-sized area goes out in the request itself: through shared memory
    // it would need a reply (see endFrame) that wakes the process every frame.
    const bool large = rowBytes * std::size_t(r.height()) >= kSharedFromBytes;
    if (large && shared_ && image.constBits() == shared_ && image.bytesPerLine() == image.width() * 4) {
        xcb_shm_put_image(c, drawable, gc_.get(), std::uint16_t(image.width()), std::uint16_t(image.height()),
                          std::uint16_t(r.left()), std::uint16_t(r.top()), std::uint16_t(r.width()),
                          std::uint16_t(r.height()), std::int16_t(r.left()), std::int16_t(r.top()),
                          std::uint8_t(depth_), XCB_IMAGE_FORMAT_Z_PIXMAP, 0, segment_, 0);
        sharedPutsSent_ = true;
        return;
    }
    // In requests of at most kPutChunkBytes: the copy they go through is kept.
    const int rowsPerRequest = std::max(1, int(std::min(maxBytes_, kPutChunkBytes) / rowBytes));
    for (int top = r.top(); top <= r.bottom(); top += rowsPerRequest) {
        const int rows = std::min(rowsPerRequest, r.bottom() + 1 - top);
        scratch_.resize(rowBytes * std::size_t(rows));
        for (int y = 0; y < rows; ++y)
            std::memcpy(scratch_.data() + rowBytes * std::size_t(y), image.constScanLine(top + y) + r.left() * 4,
                        rowBytes);
        xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, drawable, gc_.get(), std::uint16_t(r.width()), std::uint16_t(rows),
                      std::int16_t(r.left()), std::int16_t(top), 0, std::uint8_t(depth_),
                      std::uint32_t(scratch_.size()), scratch_.data());
    }
}

}  // namespace pawlane::x11
