// The seat hands each pointer event to the handler of the surface it names,
// gives every button to a grabbing popup, and keeps the press's serial only
// while that press is handled.
#include <gtest/gtest.h>

#include <linux/input-event-codes.h>
#include <wayland-client.h>

#include <optional>
#include <string>
#include <vector>

#include "wayland/seat.h"

namespace pawlane::wayland {
namespace {

class Recorder final : public SurfaceInput {
public:
    Recorder(std::string name, std::vector<std::string>& log, const Seat& seat)
        : name_(std::move(name)), log_(log), seat_(seat) {}
    void pointerEnter(wl_surface*, double x, double y) override { say("enter " + xy(x, y)); }
    void pointerLeave(wl_surface*) override { say("leave"); }
    void pointerMotion(double x, double y) override { say("motion " + xy(x, y)); }
    void pointerButton(uint32_t serial, uint32_t, uint32_t, bool pressed) override {
        const std::optional<uint32_t> held = seat_.pressInHand();
        say(std::string(pressed ? "press " : "release ") + std::to_string(serial) +
            (held ? " holding " + std::to_string(*held) : ""));
    }
    void pointerGrabbed() override { say("grabbed"); }

private:
    static std::string xy(double x, double y) { return std::to_string(int(x)) + "," + std::to_string(int(y)); }
    void say(const std::string& what) { log_.push_back(name_ + ": " + what); }
    std::string name_;
    std::vector<std::string>& log_;
    const Seat& seat_;
};

// Surfaces are only compared, never dereferenced: any distinct addresses do.
wl_surface* fakeSurface(int& at) { return reinterpret_cast<wl_surface*>(&at); }

TEST(SeatTest, EventsGoToTheSurfaceTheyNameAndButtonsToAGrab) {
    Seat seat;
    std::vector<std::string> log;
    Recorder strip("strip", log, seat), menu("menu", log, seat);
    int a = 0, b = 0, c = 0;
    wl_surface *stripSurface = fakeSurface(a), *menuSurface = fakeSurface(b), *stranger = fakeSurface(c);
    seat.route(stripSurface, &strip);
    seat.route(menuSurface, &menu);
    EXPECT_FALSE(seat.engaged());

    const uint32_t pressed = WL_POINTER_BUTTON_STATE_PRESSED, released = WL_POINTER_BUTTON_STATE_RELEASED;
    seat.enter(stripSurface, 10, 20);
    EXPECT_TRUE(seat.engaged()) << "the pointer on one of ours";
    seat.motion(11, 21);
    seat.button(7, 0, BTN_RIGHT, pressed);
    EXPECT_EQ(seat.pressInHand(), std::nullopt) << "only while the press is handled";
    seat.grabButtons(&menu);
    seat.button(8, 0, BTN_RIGHT, released);  // on the strip, but the menu grabs
    seat.leave(stripSurface);
    seat.enter(menuSurface, 3, 4);
    seat.motion(5, 6);
    seat.button(9, 0, BTN_LEFT, pressed);
    seat.releaseButtons(&menu);
    seat.leave(menuSurface);
    EXPECT_FALSE(seat.engaged());
    // Not ours, or no longer: nobody hears of it.
    seat.enter(stranger, 1, 1);
    seat.motion(2, 2);
    seat.enter(stripSurface, 1, 1);
    seat.unroute(stripSurface);
    seat.motion(2, 2);
    seat.button(10, 0, BTN_LEFT, pressed);

    const std::vector<std::string> expected = {
        "strip: enter 10,20",   "strip: motion 11,21", "strip: press 7 holding 7",
        "strip: grabbed",       "menu: release 8",     "strip: leave",
        "menu: enter 3,4",      "menu: motion 5,6",    "menu: press 9 holding 9",
        "menu: leave",          "strip: enter 1,1",
    };
    EXPECT_EQ(log, expected);
}

TEST(SeatTest, ARouteTakenOffKeepsNoFocusForTheNextSurfaceThere) {
    Seat seat;
    std::vector<std::string> log;
    Recorder strip("strip", log, seat), menu("menu", log, seat), later("later", log, seat);
    int a = 0, b = 0;
    wl_surface *stripSurface = fakeSurface(a), *menuSurface = fakeSurface(b);
    seat.route(stripSurface, &strip);
    seat.route(menuSurface, &menu);
    seat.enter(stripSurface, 1, 1);
    seat.unroute(menuSurface);  // the menu closes under a pointer on the strip
    seat.motion(2, 2);
    // The strip's surface goes and a new one comes at the same address:
    // the pointer has not entered it yet.
    seat.unroute(stripSurface);
    seat.route(stripSurface, &later);
    seat.motion(3, 3);
    seat.enter(stripSurface, 4, 4);
    // No surface: nothing to route, and no event names one.
    seat.leave(stripSurface);
    seat.route(nullptr, &menu);
    seat.motion(5, 5);

    const std::vector<std::string> expected = {
        "strip: enter 1,1", "strip: motion 2,2", "later: enter 4,4", "later: leave",
    };
    EXPECT_EQ(log, expected);
}

}  // namespace
}  // namespace pawlane::wayland
