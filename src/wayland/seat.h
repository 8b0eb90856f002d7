#pragma once
// The user's pointer and keyboard as the compositor sends them, in one place:
// the wl_pointer and wl_keyboard, the keymap's state and the serial of the
// press being handled. Each surface of ours registers the handler its events
// go to (the strip's surfaces, each open menu level), so no surface's owner
// has to decide whether an event is another's.
#include <cstdint>
#include <map>
#include <optional>

struct wl_seat;
struct wl_pointer;
struct wl_keyboard;
struct wl_surface;
struct xkb_context;
struct xkb_keymap;
struct xkb_state;

namespace pawlane::wayland {

// What a surface of ours hears of the pointer, in that surface's points (y down).
class SurfaceInput {
public:
    virtual void pointerEnter(wl_surface* surface, double x, double y) = 0;
    virtual void pointerLeave(wl_surface* surface) = 0;
    virtual void pointerMotion(double x, double y) = 0;
    // A press's serial may ask for a popup's grab while the press is handled.
    virtual void pointerButton(uint32_t serial, uint32_t time, uint32_t button, bool pressed) = 0;
    virtual void pointerAxis(uint32_t /*axis*/, double /*value*/) {}
    // The pointer device went or came anew: nothing seen of the old one stands.
    virtual void pointerReset() {}
    // A popup's grab took the buttons from this surface: a held button is no longer ours.
    virtual void pointerGrabbed() {}

protected:
    ~SurfaceInput() = default;
};

// A key read through the keyboard's keymap.
struct KeyPress {
    uint32_t code = 0;  // evdev
    // The keymap's symbol and what it types (0: no keymap, or nothing).
    uint32_t sym = 0;
    uint32_t text = 0;
    bool keymap = false;  // false: no keymap came, `code` alone tells
    bool ctrl = false;
};

class KeyInput {
public:
    virtual void key(const KeyPress& key) = 0;
    // The compositor gave us the keyboard focus (not all do for a popup).
    virtual void keyboardEntered() {}

protected:
    ~KeyInput() = default;
};

class Seat {
public:
    Seat() = default;
    ~Seat();
    Seat(const Seat&) = delete;
    Seat& operator=(const Seat&) = delete;

    // The compositor's seat, once it is bound; its capabilities follow.
    void bind(wl_seat* seat);
    wl_seat* wlSeat() const { return seat_; }
    bool hasPointer() const { return pointer_ != nullptr; }
    bool hasKeyboard() const { return keyboardOffered_; }

    // Pointer events on `surface` go to `input` until it is taken off.
    void route(wl_surface* surface, SurfaceInput* input);
    void unroute(wl_surface* surface);
    // While a popup grabs the pointer, every button on our surfaces is the
    // grab's: it knows whether the press landed on it or dismisses it.
    void grabButtons(SurfaceInput* holder) { grab_ = holder; }
    void releaseButtons(SurfaceInput* holder);
    // The serial of the press being handled, for a popup's grab; none between presses.
    std::optional<uint32_t> pressInHand() const { return pressInHand_; }
    // Whether input wants answering at once: the pointer on one of our
    // surfaces, a popup grabbing it, keys held.
    bool engaged() const { return focused() || grab_ || keys_; }

    // Keys go to `holder` while it holds them. The keyboard is bound only
    // then: the strip never asks for keys, and the compositor gives the focus
    // to a grabbing popup where it will (KWin), not where it will not (sway).
    void takeKeys(KeyInput* holder);
    void releaseKeys(KeyInput* holder);

    // For the listeners.
    void capabilities(uint32_t caps);
    void enter(wl_surface* surface, double x, double y);
    void leave(wl_surface* surface);
    void motion(double x, double y);
    void button(uint32_t serial, uint32_t time, uint32_t button, uint32_t state);
    void axis(uint32_t axis, double value);
    void keymap(uint32_t format, int fd, uint32_t size);
    void key(uint32_t code, bool pressed);
    void keyboardEntered() {
        if (keys_) keys_->keyboardEntered();
    }
    void modifiers(uint32_t depressed, uint32_t latched, uint32_t locked, uint32_t group);

private:
    SurfaceInput* focused() const;
    void bindKeyboard();
    void releaseKeyboard();
    void dropKeymap();

    wl_seat* seat_ = nullptr;
    wl_pointer* pointer_ = nullptr;
    wl_keyboard* keyboard_ = nullptr;
    bool keyboardOffered_ = false;
    std::map<wl_surface*, SurfaceInput*> routes_;
    wl_surface* focus_ = nullptr;
    SurfaceInput* grab_ = nullptr;
    std::optional<uint32_t> pressInHand_;
    KeyInput* keys_ = nullptr;
    uint32_t modifiers_ = 0;
    xkb_context* xkb_ = nullptr;
    xkb_keymap* keymap_ = nullptr;
    xkb_state* keyState_ = nullptr;
};

}  // namespace pawlane::wayland
