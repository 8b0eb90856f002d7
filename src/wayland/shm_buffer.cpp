#include "wayland/shm_buffer.h"

#include <sys/mman.h>
#include <unistd.h>

#include <wayland-client.h>

namespace pawlane::wayland {

std::unique_ptr<ShmBuffer> ShmBuffer::create(wl_shm* shm, QSize pixels) {
    if (!shm || pixels.isEmpty()) return nullptr;
    const int stride = pixels.width() * 4;
    const size_t size = size_t(stride) * size_t(pixels.height());
    const int fd = memfd_create("pawlane-strip", MFD_CLOEXEC);
    if (fd < 0) return nullptr;
    if (ftruncate(fd, off_t(size)) != 0) {
        close(fd);
        return nullptr;
    }
    void* data = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (data == MAP_FAILED) {
        close(fd);
        return nullptr;
    }
    std::unique_ptr<ShmBuffer> b(new ShmBuffer);
    b->data_ = data;
    b->size_ = size;
    wl_shm_pool* pool = wl_shm_create_pool(shm, fd, int32_t(size));
    b->buffer_ = wl_shm_pool_create_buffer(pool, 0, pixels.width(), pixels.height(), stride, WL_SHM_FORMAT_ARGB8888);
    wl_shm_pool_destroy(pool);
    close(fd);
    static const wl_buffer_listener listener = {[](void* self, wl_buffer*) {
        auto& b = *static_cast<ShmBuffer*>(self);
        b.busy_ = false;
        if (b.onRelease) b.onRelease();
    }};
    wl_buffer_add_listener(b->buffer_, &listener, b.get());
    b->image_ = QImage(static_cast<uchar*>(data), pixels.width(), pixels.height(), stride,
                       QImage::Format_ARGB32_Premultiplied);
    b->image_.fill(Qt::transparent);
    b->stale_ = QRegion(QRect(QPoint(), pixels));
    return b;
}

ShmBuffer* BufferPool::next(wl_shm* shm, QSize pixels, size_t cap) {
    for (auto& b : buffers_)
        if (!b->busy()) return b.get();
    if (buffers_.size() >= cap) return nullptr;
    auto b = ShmBuffer::create(shm, pixels);
    if (!b) return nullptr;
    b->onRelease = [this] {
        if (onRelease) onRelease();
    };
    buffers_.push_back(std::move(b));
    return buffers_.back().get();
}

void BufferPool::damage(const QRegion& device) {
    for (auto& b : buffers_) b->stale() += device;
}

ShmBuffer::~ShmBuffer() {
    image_ = QImage();
    if (buffer_) wl_buffer_destroy(buffer_);
    if (data_) munmap(data_, size_);
}

}  // namespace pawlane::wayland
