#include "wayland/seat.h"

#include <cstring>
#include <sys/mman.h>
#include <unistd.h>

#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

namespace pawlane::wayland {
namespace {

// The Control bit of wl_keyboard.modifiers without a keymap to ask: xkb
// keymaps keep the real modifiers at their fixed places, Control third.
constexpr uint32_t kControlMask = 1u << 2;

Seat& of(void* data) { return *static_cast<Seat*>(data); }

// The listener grows with libwayland: every member the headers declare is
// named, so no release builds with one left out.
const wl_pointer_listener kPointerListener = {
    .enter =
        [](void* self, wl_pointer*, uint32_t, wl_surface* surface, wl_fixed_t x, wl_fixed_t y) {
            of(self).enter(surface, wl_fixed_to_double(x), wl_fixed_to_double(y));
        },
    .leave = [](void* self, wl_pointer*, uint32_t, wl_surface* surface) { of(self).leave(surface); },
    .motion =
        [](void* self, wl_pointer*, uint32_t, wl_fixed_t x, wl_fixed_t y) {
            of(self).motion(wl_fixed_to_double(x), wl_fixed_to_double(y));
        },
    .button = [](void* self, wl_pointer*, uint32_t serial, uint32_t time, uint32_t button,
                 uint32_t state) { of(self).button(serial, time, button, state); },
    .axis = [](void* self, wl_pointer*, uint32_t, uint32_t axis,
               wl_fixed_t value) { of(self).axis(axis, wl_fixed_to_double(value)); },
    .frame = [](void*, wl_pointer*) {},
    .axis_source = [](void*, wl_pointer*, uint32_t) {},
    .axis_stop = [](void*, wl_pointer*, uint32_t, uint32_t) {},
    .axis_discrete = [](void*, wl_pointer*, uint32_t, int32_t) {},
#ifdef WL_POINTER_AXIS_VALUE120_SINCE_VERSION
    .axis_value120 = [](void*, wl_pointer*, uint32_t, int32_t) {},
#endif
#ifdef WL_POINTER_AXIS_RELATIVE_DIRECTION_SINCE_VERSION
    .axis_relative_direction = [](void*, wl_pointer*, uint32_t, uint32_t) {},
#endif
#ifdef WL_POINTER_WARP_SINCE_VERSION
    .warp = [](void*, wl_pointer*, wl_fixed_t, wl_fixed_t) {},
#endif
};

const wl_keyboard_listener kKeyboardListener = {
    .keymap = [](void* self, wl_keyboard*, uint32_t format, int32_t fd,
                 uint32_t size) { of(self).keymap(format, fd, size); },
    .enter = [](void* self, wl_keyboard*, uint32_t, wl_surface*, wl_array*) { of(self).keyboardEntered(); },
    .leave = [](void* self, wl_keyboard*, uint32_t, wl_surface*) { of(self).modifiers(0, 0, 0, 0); },
    .key = [](void* self, wl_keyboard*, uint32_t, uint32_t, uint32_t code,
              uint32_t state) { of(self).key(code, state == WL_KEYBOARD_KEY_STATE_PRESSED); },
    .modifiers = [](void* self, wl_keyboard*, uint32_t, uint32_t depressed, uint32_t latched, uint32_t locked,
                    uint32_t group) { of(self).modifiers(depressed, latched, locked, group); },
    .repeat_info = [](void*, wl_keyboard*, int32_t, int32_t) {},
};

}  // namespace

Seat::~Seat() {
    releaseKeyboard();
    if (pointer_) wl_pointer_destroy(pointer_);
    if (seat_) wl_seat_destroy(seat_);
    if (xkb_) xkb_context_unref(xkb_);
}

void Seat::bind(wl_seat* seat) {
    seat_ = seat;
    static const wl_seat_listener listener = {
        [](void* self, wl_seat*, uint32_t caps) { of(self).capabilities(caps); },
        [](void*, wl_seat*, const char*) {},
    };
    wl_seat_add_listener(seat_, &listener, this);
}

void Seat::capabilities(uint32_t caps) {
    keyboardOffered_ = caps & WL_SEAT_CAPABILITY_KEYBOARD;
    const bool pointer = caps & WL_SEAT_CAPABILITY_POINTER;
    if (pointer == (pointer_ != nullptr)) return;
    if (pointer) {
        pointer_ = wl_seat_get_pointer(seat_);
        wl_pointer_add_listener(pointer_, &kPointerListener, this);
    } else {
        wl_pointer_destroy(pointer_);
        pointer_ = nullptr;
    }
    focus_ = nullptr;
    // A copy: a handler may take itself off.
    const auto routes = routes_;
    for (const auto& [surface, input] : routes) input->pointerReset();
}

void Seat::route(wl_surface* surface, SurfaceInput* input) {
    if (surface && input) routes_[surface] = input;
}

void Seat::unroute(wl_surface* surface) {
    const auto it = routes_.find(surface);
    if (it == routes_.end()) return;
    routes_.erase(it);
    // A surface made later may come at the same address: the focus is not it.
    if (focus_ == surface) focus_ = nullptr;
}

void Seat::releaseButtons(SurfaceInput* holder) {
    if (grab_ == holder) grab_ = nullptr;
}

SurfaceInput* Seat::focused() const {
    const auto it = routes_.find(focus_);
    return it == routes_.end() ? nullptr : it->second;
}

void Seat::enter(wl_surface* surface, double x, double y) {
    focus_ = surface;
    if (SurfaceInput* input = focused()) input->pointerEnter(surface, x, y);
}

void Seat::leave(wl_surface* surface) {
    SurfaceInput* input = focused();
    focus_ = nullptr;
    if (input) input->pointerLeave(surface);
}

void Seat::motion(double x, double y) {
    if (SurfaceInput* input = focused()) input->pointerMotion(x, y);
}

void Seat::button(uint32_t serial, uint32_t time, uint32_t button, uint32_t state) {
    SurfaceInput* input = focused();
    if (grab_ && input != grab_) {
        if (input) input->pointerGrabbed();
        input = grab_;
    }
    if (!input) return;
    const bool pressed = state == WL_POINTER_BUTTON_STATE_PRESSED;
    if (pressed) pressInHand_ = serial;
    // Last but for the serial: the handler may close what it stands on.
    input->pointerButton(serial, time, button, pressed);
    pressInHand_.reset();
}

void Seat::axis(uint32_t axis, double value) {
    if (SurfaceInput* input = focused()) input->pointerAxis(axis, value);
}

void Seat::takeKeys(KeyInput* holder) {
    keys_ = holder;
    if (holder && keyboardOffered_ && seat_) bindKeyboard();
}

void Seat::releaseKeys(KeyInput* holder) {
    if (keys_ != holder) return;
    keys_ = nullptr;
    releaseKeyboard();
}

void Seat::bindKeyboard() {
    if (keyboard_) return;
    keyboard_ = wl_seat_get_keyboard(seat_);
    modifiers_ = 0;
    wl_keyboard_add_listener(keyboard_, &kKeyboardListener, this);
}

void Seat::releaseKeyboard() {
    if (!keyboard_) return;
    if (wl_keyboard_get_version(keyboard_) >= WL_KEYBOARD_RELEASE_SINCE_VERSION)
        wl_keyboard_release(keyboard_);
    else
        wl_keyboard_destroy(keyboard_);
    keyboard_ = nullptr;
    dropKeymap();
}

void Seat::dropKeymap() {
    if (keyState_) xkb_state_unref(keyState_);
    if (keymap_) xkb_keymap_unref(keymap_);
    keyState_ = nullptr;
    keymap_ = nullptr;
}

void Seat::keymap(uint32_t format, int fd, uint32_t size) {
    dropKeymap();
    if (format == WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1 && size > 0) {
        // Private: a keyboard of version 7 and later must map it so.
        void* map = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
        if (map != MAP_FAILED) {
            if (!xkb_) xkb_ = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
            const char* text = static_cast<const char*>(map);
            if (xkb_)
                keymap_ = xkb_keymap_new_from_buffer(xkb_, text, strnlen(text, size), XKB_KEYMAP_FORMAT_TEXT_V1,
                                                     XKB_KEYMAP_COMPILE_NO_FLAGS);
            munmap(map, size);
        }
        if (keymap_) keyState_ = xkb_state_new(keymap_);
    }
    ::close(fd);
}

void Seat::modifiers(uint32_t depressed, uint32_t latched, uint32_t locked, uint32_t group) {
    modifiers_ = depressed | latched | locked;
    if (keyState_) xkb_state_update_mask(keyState_, depressed, latched, locked, 0, 0, group);
}

void Seat::key(uint32_t code, bool pressed) {
    if (!keys_ || !pressed) return;
    KeyPress k{.code = code, .ctrl = (modifiers_ & kControlMask) != 0};
    if (keyState_) {
        k.keymap = true;
        k.sym = xkb_state_key_get_one_sym(keyState_, code + 8);  // xkb codes start at 8
        k.text = xkb_keysym_to_utf32(k.sym);
        k.ctrl = xkb_state_mod_name_is_active(keyState_, XKB_MOD_NAME_CTRL, XKB_STATE_MODS_EFFECTIVE) > 0;
    }
    keys_->key(k);
}

}  // namespace pawlane::wayland
