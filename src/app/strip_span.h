#pragma once
// The strip as the world sees it. On one screen it is the host's window and
// the desktop as they are. Across several screens the world walks one long
// strip: its frame is the stretches end to end, and the pointer is given in
// that strip's terms (x along the strip, y above its screen's floor), so the
// world's bounds, hover test, ball and "Follow Cursor" need no change.
#include <functional>
#include <optional>

#include "app/strip_geometry.h"
#include "platform/desktop.h"
#include "platform/strip_host.h"

namespace pawlane {

class StripSpan final : public Desktop, public StripWindow {
public:
    // `spanning`: the layout across the screens now, or nothing for the
    // host's own single strip. Asked again on every refreshFrame().
    StripSpan(Desktop& desktop, StripHost& host, std::function<std::optional<StripLayout>()> spanning);
    ~StripSpan() override;
    StripSpan(const StripSpan&) = delete;
    StripSpan& operator=(const StripSpan&) = delete;

    // Desktop
    RectF screenFrame() const override;
    PointF pointer() const override;

    // StripWindow
    PointF fromScreen(PointF screenPoint) const override;
    void setTakesClicks(bool on) override { host_.setTakesClicks(on); }
    void setHitAreas(const std::vector<RectF>& areas, PointF pointer) override { host_.setHitAreas(areas, pointer); }
    // Lays the host out again, on the stretches when spanning.
    void refreshFrame() override;
    RootLayer& rootLayer() override { return host_.rootLayer(); }
    void commit() override { host_.commit(); }

    bool spanning() const { return layout_.has_value(); }
    const std::optional<StripLayout>& layout() const { return layout_; }

private:
    Desktop& desktop_;
    StripHost& host_;
    std::function<std::optional<StripLayout>()> source_;
    std::optional<StripLayout> layout_;
};

}  // namespace pawlane
