#include "app/strip_span.h"

namespace pawlane {

StripSpan::StripSpan(Desktop& desktop, StripHost& host, std::function<std::optional<StripLayout>()> spanning)
    : desktop_(desktop), host_(host), source_(std::move(spanning)) {
    host_.setStretchSource([this] { return layout_ ? layout_->stretches() : std::vector<StripStretch>{}; });
}

// The host outlives us: it must not ask for stretches afterwards.
StripSpan::~StripSpan() { host_.setStretchSource({}); }

RectF StripSpan::screenFrame() const { return layout_ ? layout_->worldFrame() : desktop_.screenFrame(); }

PointF StripSpan::pointer() const {
    const PointF at = desktop_.pointer();
    return layout_ ? layout_->toStrip(at) : at;
}

// The pointer is already in the long strip's terms.
PointF StripSpan::fromScreen(PointF p) const { return layout_ ? p : host_.fromScreen(p); }

void StripSpan::refreshFrame() {
    layout_ = source_ ? source_() : std::nullopt;
    host_.refreshFrame();
}

}  // namespace pawlane
