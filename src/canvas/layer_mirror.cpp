#include "canvas/layer_mirror.h"

namespace pawlane {
namespace {

std::unique_ptr<Layer> blankLike(const Layer& layer) {
    switch (layer.kind()) {
    case Layer::Kind::Image:
        return std::make_unique<ImageLayer>();
    case Layer::Kind::Text:
        return std::make_unique<TextLayer>();
    case Layer::Kind::Plain:
        break;
    }
    return std::make_unique<Layer>();
}

void copyLook(const Layer& from, Layer& to) {
    to.setBounds(from.bounds());
    to.setAnchor(from.anchor());
    to.setMirrored(from.mirrored());
    to.setOpacity(from.opacity());
    if (from.kind() == Layer::Kind::Image) {
        const auto& a = static_cast<const ImageLayer&>(from);
        auto& b = static_cast<ImageLayer&>(to);
        b.setContents(a.contents());
        b.setNearestFilter(a.nearestFilter());
    } else if (from.kind() == Layer::Kind::Text) {
        const auto& a = static_cast<const TextLayer&>(from);
        auto& b = static_cast<TextLayer&>(to);
        b.setString(a.string());
        b.setFontSize(a.fontSize());
        b.setColor(a.color());
    }
}

}  // namespace

LayerMirror::~LayerMirror() { clear(); }

void LayerMirror::clear() { nodes_.clear(); }

void LayerMirror::sync(const Layer& from, double dx, double width) {
    syncChildren(nodes_, root_, from, dx, width, true);
}

void LayerMirror::syncChildren(std::vector<Node>& nodes, Layer& parent, const Layer& from, double dx, double width,
                               bool top) {
    const auto& subs = from.sublayers();
    bool same = nodes.size() == subs.size();
    for (std::size_t i = 0; same && i < subs.size(); ++i) same = nodes[i].source == subs[i];
    if (!same) {
        // The tree changed (a rebuild, a ball thrown or gone): copied afresh,
        // in the same order. Destroying a copy takes it off the window.
        nodes.clear();
        nodes.reserve(subs.size());
        for (const Layer* sub : subs) {
            Node node{sub, blankLike(*sub), {}};
            node.copy->setHidden(true);
            parent.addSublayer(*node.copy);
            nodes.push_back(std::move(node));
        }
    }
    for (Node& node : nodes) {
        const Layer& source = *node.source;
        Layer& copy = *node.copy;
        // Only the top level moves: sublayers sit in their parent's coordinates.
        const PointF at = top ? PointF{source.position().x + dx, source.position().y} : source.position();
        bool off = source.hidden();
        if (top && !off) {
            const RectF f = source.frameInRoot();
            off = f.x + dx + f.w <= 0 || f.x + dx >= width;
        }
        if (off) {
            // Left as it was: a hidden layer's other changes would damage nothing anyway.
            copy.setHidden(true);
            continue;
        }
        copyLook(source, copy);
        copy.setPosition(at);
        copy.setHidden(false);
        syncChildren(node.children, copy, source, dx, width, false);
    }
}

}  // namespace pawlane
