#pragma once
// The layer-shell strip across the outputs: one layer surface per stretch,
// each on its own output at that output's scale, with its own input region.
// The first strip holds the layer tree the world moves; the others show a
// shifted copy of it, brought in line at every commit, and hand their pointer
// events on shifted back into the strip's coordinates. On one stretch this is
// the single strip on the main screen's output and nothing more.
#include <QPoint>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/strip_host.h"
#include "wayland/layer_strip.h"

namespace pawlane::wayland {

class LayerStrips final : public StripHost {
public:
    // The single strip goes on the output for the main screen (see LayerStrip).
    LayerStrips(Connection& connection, std::string screenName, QPoint screenAt);
    ~LayerStrips() override;

    // StripWindow
    PointF fromScreen(PointF screenPoint) const override { return main_.fromScreen(screenPoint); }
    void setTakesClicks(bool) override {}  // each input region follows the hit areas alone
    void setHitAreas(const std::vector<RectF>& areas, PointF pointer) override;
    void refreshFrame() override;
    RootLayer& rootLayer() override { return main_.rootLayer(); }
    void commit() override;

    // StripHost
    void setFrameSource(std::function<RectF()> source) override { frameSource_ = std::move(source); }
    bool spansScreens() const override { return true; }
    void setStretchSource(std::function<std::vector<StripStretch>()> source) override {
        stretchSource_ = std::move(source);
    }
    void setShown(bool shown) override;
    bool isShown() const override { return main_.isShown(); }
    void setPointerHandler(StripPointerHandler* handler) override;
    // On the surface the right press was on.
    bool popUpMenu(const Menu& menu, PointF at) override;

    // See LayerStrip.
    void setOwnMenus(bool own);
    std::function<void(const std::string& why)> onTrace;
    // The pointer as the surfaces' own events told it: the one it is on, in global points.
    StripPointerSeen pointerSeen() const;

    // The stretches' strips, the first one's first (tests).
    std::size_t stripCount() const { return 1 + extras_.size(); }
    LayerStrip& strip(std::size_t i);

private:
    struct Extra;
    // The output showing a stretch: the one whose left edge is the stretch's,
    // else the one holding that edge; nullptr when none (not told yet, or gone).
    const Output* outputFor(const StripStretch& stretch, const std::vector<const Output*>& taken) const;
    std::vector<StripStretch> currentStretches() const;
    void layOut(const std::vector<StripStretch>& stretches);
    void dropExtra(std::size_t i);

    Connection& c_;
    std::string screenName_;
    QPoint screenAt_;
    LayerStrip main_;
    std::vector<std::unique_ptr<Extra>> extras_;
    std::function<RectF()> frameSource_;
    std::function<std::vector<StripStretch>()> stretchSource_;
    StripPointerHandler* handler_ = nullptr;
    std::vector<RectF> hitAreas_;
    PointF hitPointer_;
    // Reused every tick: the tick allocates nothing.
    std::vector<RectF> shifted_;
    bool ownMenus_ = true;
    // Pointer moves seen by strips since taken down, so the count only grows.
    uint64_t movesBefore_ = 0;
};

}  // namespace pawlane::wayland
