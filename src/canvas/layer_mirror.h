#pragma once
// A copy of a layer tree for a window that shows one stretch of a longer
// strip: every layer shifted along x, and hidden while it lies wholly off the
// stretch, so a stretch nobody walks on records no change at all. Only what
// changed since the last sync is set on the copy, so its root's damage is
// what the window has to repaint.
#include <memory>
#include <vector>

#include "platform/layer.h"

namespace pawlane {

class LayerMirror {
public:
    explicit LayerMirror(RootLayer& into) : root_(into) {}
    ~LayerMirror();
    LayerMirror(const LayerMirror&) = delete;
    LayerMirror& operator=(const LayerMirror&) = delete;

    // The copy follows `from`'s sublayers, each moved `dx` points along x;
    // those wholly outside 0...`width` after the move are hidden.
    void sync(const Layer& from, double dx, double width);
    // Takes every copied layer off the window.
    void clear();

private:
    struct Node {
        const Layer* source = nullptr;
        std::unique_ptr<Layer> copy;
        std::vector<Node> children;
    };
    static void syncChildren(std::vector<Node>& nodes, Layer& parent, const Layer& from, double dx, double width,
                             bool top);

    RootLayer& root_;
    std::vector<Node> nodes_;
};

}  // namespace pawlane
