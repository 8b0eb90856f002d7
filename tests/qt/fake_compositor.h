#pragma once
// A stand-in Wayland compositor on its own thread, for one client over a
// socket pair: a compositor, shared memory, outputs and the layer shell, and
// on request a seat with a pointer, the viewporter and fractional scale;
// recording what the layer surface commits. It answers a layer surface's
// first commit with a configure of `width` x the asked height; frame
// callbacks, buffer releases, output changes and pointer events wait until
// the test sends them.
#include <QImage>
#include <QRect>
#include <QRegion>

#include <memory>
#include <optional>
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
    };
    struct Options {
        int width = 640;
        int outputs = 1;
        bool seat = false;
        bool fractionalScale = false;  // with the viewporter
    };

    explicit FakeCompositor(int width = 640);
    explicit FakeCompositor(const Options& options);
    ~FakeCompositor();
    // The client's end of the socket, once.
    int takeClientFd();

    // The layer surface's commits so far.
    std::vector<Commit> commits() const;
    int buffersCreated() const;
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
    // Pointer events on the layer surface, in surface points.
    void pointerEnter(double x, double y);
    void pointerMotion(double x, double y);
    void pointerLeave();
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
