#pragma once
#include <QImage>
#include <QRect>
#include <QWindow>

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "canvas/strip_canvas.h"
#include "x11/server_id.h"

namespace pawlane::x11 {

// Draws a window's pixels straight from an image: no round trip before each
// frame, as Qt's own backing store makes, and no second copy of the pixels.
class WindowPainter {
public:
    // Nothing when the window is not on X11 or the server cannot take the
    // image's pixels as they are.
    static std::unique_ptr<WindowPainter> create(QWindow* window);
    ~WindowPainter();
    WindowPainter(const WindowPainter&) = delete;
    WindowPainter& operator=(const WindowPainter&) = delete;
    // An ARGB32 premultiplied image to paint the window's pixels into: in
    // memory shared with the server where it can be, so put() sends no
    // pixels. Valid until the next call or the painter's end.
    QImage surface(const QSize& pixels);
    // Call before painting into the surface: the server may still be reading
    // what the last put() showed.
    void waitUntilRead();
    // `image` is the surface, or any ARGB32 premultiplied image as large as
    // the window, in device pixels.
    void put(const QImage& image, const QRect& deviceRect);
    // ARGB32 premultiplied, each pixel opaque or clear, placed in device pixels.
    using Sprite = PlacedImage;
    // Shows `clip` (device pixels) as `sprites` (bottom first) over nothing.
    // Their pixels come from copies kept on the server, sent once, so pets
    // that move or change their frames cost a few bytes instead of their
    // pixels. The window changes in one copy, never half drawn. False when
    // the server cannot do it (then nothing was sent).
    bool showSprites(const QRect& clip, const std::vector<Sprite>& sprites);
    // Whether showSprites() can show these.
    bool canShow(const std::vector<Sprite>& sprites) const { return sprites.size() <= 1 || masksPossible_; }
    // After the puts of a frame.
    void endFrame();

private:
    WindowPainter() = default;
    void releaseSurface();
    // `deviceRect` of `image` into `drawable` at the same place.
    void put(std::uint32_t drawable, const QImage& image, const QRect& deviceRect);
    struct ServerSprite {
        Pixmap pixmap;
        // Its pixels that are not clear, made when the sprite first lies over another.
        Pixmap mask;
        // A context clipped by that mask: the server turns a mask into a
        // region each time one is set, so it is set once.
        GContext maskedGc;
    };
    ServerSprite& serverSprite(const QImage& image);
    std::uint32_t maskOf(const QImage& image, ServerSprite& sprite);
    std::uint32_t window_ = 0;
    GContext gc_;
    int depth_ = 32;
    std::size_t maxBytes_ = 0;
    std::vector<std::uint8_t> scratch_;
    void* shared_ = nullptr;
    std::size_t sharedBytes_ = 0;
    std::uint32_t segment_ = 0;
    unsigned int fence_ = 0;
    bool fencePending_ = false;
    bool sharedPutsSent_ = false;
    // Sprites already on the server, by the image's cache key.
    std::unordered_map<qint64, ServerSprite> sprites_;
    // Where sprites are put together before they go to the window: as large
    // as the window, made on first use.
    Pixmap back_;
    GContext bitGc_;
    QSize backSize_;
    bool masksPossible_ = false;
};

}  // namespace pawlane::x11
