#pragma once
// Where the strip stands: full screen width, directly above a bottom panel,
// tall enough for the tallest pet at the current scale plus headroom. Across
// several screens it is one long strip, each screen showing its stretch.
#include <cstddef>
#include <vector>

#include "platform/layer.h"
#include "platform/screens.h"
#include "platform/strip_host.h"

namespace pawlane {

// (tallest first run frame of the built-in species + 14) x scale.
double stripHeight(double scale);

// Global coordinates (y up). The lower edge is the higher of the screen's and
// the visible area's lower edges, so a panel on a side or at the top leaves
// the strip on the screen's edge.
RectF stripRect(const ScreenGeometry& screen, double scale);

// The strip's stretches, one per screen, left to right (screens at the same x
// lower first), laid end to end: the world walks one strip as long as the
// screens are wide together, from x 0 at its left end (where the first
// stretch's window starts its own x). On the primary screen alone the world's
// x is the global x itself.
class StripLayout {
public:
    // No screen: no strip.
    StripLayout() = default;
    // The one screen: today's strip and frame exactly.
    static StripLayout single(const ScreenGeometry& screen, double petScale);
    static StripLayout across(std::vector<ScreenGeometry> screens, double petScale);

    bool empty() const { return stretches_.empty(); }
    const std::vector<StripStretch>& stretches() const { return stretches_; }
    // The frame the world moves in: 0 to the stretches' total width; the first screen's y and height.
    RectF worldFrame() const { return world_; }

    struct OnScreen {
        std::size_t stretch = 0;
        // Points from that screen's left edge.
        double x = 0;
    };
    // The stretch that shows strip x `worldX`; beyond either end, the end one.
    OnScreen onScreen(double worldX) const;
    // The screen under a global point: the one holding it, else the nearest.
    std::size_t stretchAt(PointF global) const;
    // A global point in the long strip's terms: x its screen's stretch start
    // plus its x on that screen, y its height above that stretch's floor.
    PointF toStrip(PointF global) const;

private:
    std::vector<StripStretch> stretches_;
    std::vector<RectF> frames_;
    RectF world_;
};

}  // namespace pawlane
