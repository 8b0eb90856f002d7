#pragma once
// What the X server keeps for us by id (a pixmap, a graphics context): held
// by one owner, moved and never copied, freed once when the holder goes.
#include <xcb/xcb.h>

#include <cstdint>
#include <utility>

#include "x11/xcb_connection.h"

namespace pawlane::x11 {

template <xcb_void_cookie_t (*Free)(xcb_connection_t*, std::uint32_t)>
class ServerId {
public:
    ServerId() = default;
    explicit ServerId(std::uint32_t id) : id_(id) {}
    ~ServerId() { reset(); }
    ServerId(ServerId&& other) noexcept : id_(std::exchange(other.id_, 0)) {}
    ServerId& operator=(ServerId&& other) noexcept {
        if (this != &other) {
            reset();
            id_ = std::exchange(other.id_, 0);
        }
        return *this;
    }
    ServerId(const ServerId&) = delete;
    ServerId& operator=(const ServerId&) = delete;

    std::uint32_t get() const { return id_; }
    explicit operator bool() const { return id_ != 0; }
    // Frees it now (not flushed: it leaves with the next request that is).
    void reset() {
        if (id_ != 0)
            if (xcb_connection_t* c = connection()) Free(c, id_);
        id_ = 0;
    }

private:
    std::uint32_t id_ = 0;
};

using Pixmap = ServerId<xcb_free_pixmap>;
using GContext = ServerId<xcb_free_gc>;

inline Pixmap createPixmap(xcb_connection_t* c, int depth, xcb_drawable_t on, int width, int height) {
    const std::uint32_t id = xcb_generate_id(c);
    xcb_create_pixmap(c, std::uint8_t(depth), id, on, std::uint16_t(width), std::uint16_t(height));
    return Pixmap(id);
}

inline GContext createGc(xcb_connection_t* c, xcb_drawable_t on, std::uint32_t valueMask, const void* values) {
    const std::uint32_t id = xcb_generate_id(c);
    xcb_create_gc(c, id, on, valueMask, values);
    return GContext(id);
}

}  // namespace pawlane::x11
