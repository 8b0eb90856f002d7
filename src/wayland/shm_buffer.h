#pragma once
// A buffer of pixels shared with the compositor through an anonymous file:
// ARGB8888 premultiplied, which is what a QImage's ARGB32_Premultiplied is on
// little-endian machines, so the canvas's pixels are copied as they are.
#include <QImage>
#include <QRegion>

#include <functional>
#include <memory>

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

}  // namespace pawlane::wayland
