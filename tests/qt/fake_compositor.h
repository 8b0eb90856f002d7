#pragma once
// A stand-in Wayland compositor on its own thread, for one client over a
// socket pair: a compositor, shared memory, one output and the layer shell,
// recording what the layer surface commits. It answers a layer surface's
// first commit with a configure of `width` x the asked height; frame
// callbacks and buffer releases wait until the test sends them.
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
    };

    explicit FakeCompositor(int width = 640);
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

    class Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace pawlane::test
