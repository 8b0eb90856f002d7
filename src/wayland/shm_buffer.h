#pragma once
// A buffer of pixels shared with the compositor through an anonymous file:
// ARGB8888 premultiplied, which is what a QImage's ARGB32_Premultiplied is on
// little-endian machines, so the canvas's pixels are copied as they are.
#include <QImage>
#include <QRegion>

#include <functional>
#include <memory>
#include <vector>

struct wl_buffer;
struct wl_shm;

namespace pawlane::wayland {

class ShmBuffer {
public:
    // nullptr when no memory could be had.
    static std::unique_ptr<ShmBuffer> create(wl_shm* shm, QSize pixels);
    ~ShmBuffer();
    ShmBuffer(const ShmBuffer&) = delete;
    ShmBuffer& operator=(const ShmBuffer&) = delete;

    wl_buffer* buffer() const { return buffer_; }
    // The shared pixels, as an image over them.
    QImage& image() { return image_; }
    // The compositor holds it from an attach until it releases it.
    bool busy() const { return busy_; }
    void setBusy() { busy_ = true; }
    // Called when the compositor lets go of it.
    std::function<void()> onRelease;
    // What changed in the strip since this buffer last got its pixels.
    QRegion& stale() { return stale_; }

private:
    ShmBuffer() = default;
    wl_buffer* buffer_ = nullptr;
    void* data_ = nullptr;
    size_t size_ = 0;
    QImage image_;
    bool busy_ = false;
    QRegion stale_;
};

// The buffers of one surface, the strip's or a menu level's: each used again
// once the compositor lets go of it, and at most `cap` at once.
class BufferPool {
public:
    // A buffer the compositor does not hold: one of the pool's, else a new one
    // `pixels` large while there are fewer than `cap`. nullptr when every one
    // is the compositor's (a release or the next frame tries again), or no
    // memory could be had.
    ShmBuffer* next(wl_shm* shm, QSize pixels, size_t cap);
    // What changed, for each buffer to catch up on when it is next used.
    void damage(const QRegion& device);
    // The size of the buffers held; empty without any.
    QSize pixels() const { return buffers_.empty() ? QSize() : buffers_.front()->image().size(); }
    // Lets go of every buffer: the compositor keeps its copy of one it holds.
    void clear() { buffers_.clear(); }
    // Runs when the compositor lets go of one of the pool's buffers.
    std::function<void()> onRelease;

private:
    std::vector<std::unique_ptr<ShmBuffer>> buffers_;
};

}  // namespace pawlane::wayland
