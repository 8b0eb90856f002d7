#pragma once
// The strip on X11 across the monitors: one strip window per stretch, each on
// its own monitor with its own shape, click catcher and full-screen check.
// The first window holds the layer tree the world moves; the others show a
// shifted copy of it, brought in line at every commit, and hand their pointer
// events on shifted back into the strip's coordinates. On one stretch this is
// the single strip window and nothing more.
#include <functional>
#include <memory>
#include <vector>

#include "platform/strip_host.h"
#include "x11/strip_window.h"

namespace pawlane::x11 {

class QtStripWindows final : public StripHost {
public:
    QtStripWindows();
    ~QtStripWindows() override;

    // StripWindow
    PointF fromScreen(PointF screenPoint) const override { return main_.fromScreen(screenPoint); }
    void setTakesClicks(bool on) override;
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
    bool popUpMenu(const std::vector<MenuEntry>& menu, PointF at) override { return main_.popUpMenu(menu, at); }

private:
    struct Extra;

    QtStripWindow main_;
    std::vector<std::unique_ptr<Extra>> extras_;
    std::function<RectF()> frameSource_;
    std::function<std::vector<StripStretch>()> stretchSource_;
    StripPointerHandler* handler_ = nullptr;
    bool takesClicks_ = false;
    std::vector<RectF> shifted_;
};

}  // namespace pawlane::x11
