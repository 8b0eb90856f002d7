#pragma once
// A stand-in Wayland compositor on its own thread, for one client over a
// socket pair: a compositor, shared memory, outputs, the layer shell and
// xdg-shell popups, and on request a seat with a pointer and a keyboard (or none), the
// viewporter and fractional scale; recording what the layer surface and the
// popups commit. It answers a layer surface's first commit with a configure
// of `width` x the asked height, and a popup's with a configure at its anchor
// point; frame callbacks, buffer releases, output changes and input wait
// until the test sends them.
#include <QImage>
#include <QPoint>
#include <QSize>
#include <QRect>
#include <QRegion>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pawlane::test {

class FakeCompositor {
public:
    struct Commit {
        int buffer = 0;  // the attached buffer's id; 0: none attached
        int scale = 1;
        std::vector<QRect> damage;  // in buffer pixels
        bool frameAsked = false;
        std::optional<QRegion> input;  // when set by this commit
        QImage pixels;                  // the attached buffer's pixels as committed
        QSize destination;              // the viewport's, as of this commit; empty: none
        int output = -1;                // the index of the output the layer surface stands on
        int surface = 0;                // the wl_surface's id
    };
    // A popup as the client asked for it.
    struct Popup {
        QSize size;
        QRect anchorRect;
        uint32_t anchor = 0, gravity = 0, constraints = 0;
        QPoint offset;
        int parent = -1;       // the index of the parent popup; -1: none given
        bool onLayer = false;  // attached to the layer surface
        std::optional<uint32_t> grabSerial;
        bool destroyed = false;
        int scale = 1;
        QSize destination;  // the viewport's as of the last buffer; empty: none
        QImage pixels;      // the last buffer committed
    };
    struct Options {
        int width = 640;
        int outputs = 1;
        bool seat = false;
        bool keyboard = true;  // the seat offers one
        bool fractionalScale = false;  // with the viewporter
        bool viewporter = false;       // the viewporter alone
    };

    explicit FakeCompositor(int width = 640);
    explicit FakeCompositor(const Options& options);
    ~FakeCompositor();
    // The client's end of the socket, once.
    int takeClientFd();

    // The layer surface's commits so far.
    std::vector<Commit> commits() const;
    int buffersCreated() const;
    // The outputs of the layer surfaces there are now, in order (one entry a surface).
    std::vector<int> layerOutputs() const;
    // Each waits until the compositor has sent it.
    void sendFrameDone();
    void releaseBuffers();
    void closeLayer();
    // The output's scale, followed by done.
    void setOutputScale(int output, int scale);
    // Closes the layer surfaces on the output, then takes the output away.
    void removeOutput(int output);
    // To the layer surface, in 120ths.
    void sendPreferredScale(int scale120);
    // Pointer events on the layer surface, in surface points; an enter
    // leaves a popup the pointer was on.
    void pointerEnter(double x, double y);
    void pointerMotion(double x, double y);
    void pointerLeave();

    // The popups made so far, in order, destroyed ones too.
    std::vector<Popup> popups() const;
    // Input on a popup and buttons and keys wherever the pointer is; a
    // button's serial.
    void pointerEnterPopup(int popup, double x, double y);
    uint32_t pointerButton(uint32_t button, bool pressed);
    // The xkb keymap a keyboard gets when bound from now on; none by default.
    void setKeymap(const std::string& keymap);
    void modifiers(uint32_t depressed);
    // The keyboard's focus leaves the popup, as when another window takes it.
    void keyboardLeave(int popup);
    void key(uint32_t code, bool pressed);
    void sendPopupDone(int popup);
    // Popups' buffers are given back at once unless held, till releaseBuffers.
    void holdPopupBuffers();
    // Stops reading the client until resume(): its socket fills up.
    void pause();
    void resume();
    // Closes the client's connection, as a compositor that went away.
    void disconnect();

    class Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace pawlane::test
