#include "app/strip_geometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "sprites/catalogue.h"

namespace pawlane {
namespace {

// How far a point lies outside a rectangle (0 inside), per axis summed.
double distance(const RectF& r, PointF p) {
    const double dx = std::max({r.x - p.x, 0.0, p.x - (r.x + r.w)});
    const double dy = std::max({r.y - p.y, 0.0, p.y - (r.y + r.h)});
    return std::hypot(dx, dy);
}

}  // namespace

double stripHeight(double scale) { return (tallestRunFrameRows() + 14) * scale; }

RectF stripRect(const ScreenGeometry& screen, double scale) {
    return {screen.frame.x, std::max(screen.frame.y, screen.visibleFrame.y), screen.frame.w, stripHeight(scale)};
}

StripLayout StripLayout::single(const ScreenGeometry& screen, double petScale) {
    StripLayout layout;
    layout.stretches_.push_back({stripRect(screen, petScale), screen.frame.x, screen.scale});
    layout.frames_.push_back(screen.frame);
    layout.world_ = screen.frame;
    return layout;
}

StripLayout StripLayout::across(std::vector<ScreenGeometry> screens, double petScale) {
    std::erase_if(screens, [](const ScreenGeometry& s) { return !(s.frame.w > 0) || !(s.frame.h > 0); });
    if (screens.empty()) return {};
    std::stable_sort(screens.begin(), screens.end(), [](const ScreenGeometry& a, const ScreenGeometry& b) {
        return a.frame.x != b.frame.x ? a.frame.x < b.frame.x : a.frame.y < b.frame.y;
    });
    StripLayout layout;
    // The first stretch starts at 0, where the first window's own x starts.
    double start = 0;
    for (const ScreenGeometry& screen : screens) {
        layout.stretches_.push_back({stripRect(screen, petScale), start, screen.scale});
        layout.frames_.push_back(screen.frame);
        start += screen.frame.w;
    }
    const RectF& first = screens.front().frame;
    layout.world_ = {0, first.y, start, first.h};
    return layout;
}

StripLayout::OnScreen StripLayout::onScreen(double worldX) const {
    if (stretches_.empty()) return {};
    std::size_t i = 0;
    while (i + 1 < stretches_.size() && worldX >= stretches_[i + 1].start) ++i;
    return {i, worldX - stretches_[i].start};
}

std::size_t StripLayout::stretchAt(PointF global) const {
    std::size_t best = 0;
    double bestDistance = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < frames_.size(); ++i) {
        const double d = distance(frames_[i], global);
        if (d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    return best;
}

PointF StripLayout::toStrip(PointF global) const {
    if (stretches_.empty()) return global;
    const std::size_t i = stretchAt(global);
    const StripStretch& s = stretches_[i];
    // Off every screen: its nearest screen's nearest edge.
    const double x = std::clamp(global.x - frames_[i].x, 0.0, frames_[i].w);
    return {s.start + x, global.y - s.rect.y};
}

}  // namespace pawlane
