#include "wayland/layer_strips.h"

#include <algorithm>
#include <cmath>

#include "canvas/layer_mirror.h"
#include "platform/shifted_pointer.h"

namespace pawlane::wayland {

struct LayerStrips::Extra {
    explicit Extra(Connection& c) : strip(c, "", QPoint(), false) { strip.setReadsAtTick(false); }
    LayerStrip strip;
    // Declared after the strip: its copies leave the strip's tree first.
    LayerMirror mirror{strip.rootLayer()};
    ShiftedPointer pointer;
    StripStretch stretch;
    bool onOutput = false;
};

LayerStrips::LayerStrips(Connection& connection, std::string screenName, QPoint screenAt)
    : c_(connection), screenName_(std::move(screenName)), screenAt_(screenAt), main_(c_, screenName_, screenAt_, false) {
    main_.onTrace = [this](const std::string& line) {
        if (onTrace) onTrace(line);
    };
    c_.onOutputsChanged = [this] {
        main_.outputsChanged();
        for (auto& extra : extras_) extra->strip.outputsChanged();
        // A stretch may have lost its output or found one.
        if (auto stretches = currentStretches(); stretches.size() > 1) layOut(stretches);
    };
}

LayerStrips::~LayerStrips() {
    c_.onOutputsChanged = nullptr;
    for (auto& extra : extras_) extra->strip.setPointerHandler(nullptr);
}

const Output* LayerStrips::outputFor(const StripStretch& stretch, const std::vector<const Output*>& taken) const {
    // Stretches stand in the program's coordinates, whose x starts at the main
    // screen's left edge; outputs in the compositor's layout. They differ
    // wherever the main screen is not the leftmost.
    const Output* mainOutput = c_.outputFor(screenName_, screenAt_.x(), screenAt_.y());
    const long origin = mainOutput && mainOutput->width > 0 ? mainOutput->x : screenAt_.x();
    const long left = std::lround(stretch.rect.x) + origin;
    const Output* holding = nullptr;
    for (const auto& out : c_.outputs()) {
        if (std::find(taken.begin(), taken.end(), out.get()) != taken.end() || out->width <= 0) continue;
        if (out->x == left) return out.get();
        if (!holding && out->x < left && left < out->x + out->width) holding = out.get();
    }
    if (holding) return holding;
    // Without xdg-output no place is known: the outputs in the order they came.
    for (const auto& out : c_.outputs())
        if (out->width > 0) return nullptr;
    for (const auto& out : c_.outputs())
        if (std::find(taken.begin(), taken.end(), out.get()) == taken.end()) return out.get();
    return nullptr;
}

void LayerStrips::refreshFrame() { layOut(currentStretches()); }

std::vector<StripStretch> LayerStrips::currentStretches() const {
    return stretchSource_ ? stretchSource_() : std::vector<StripStretch>{};
}

LayerStrip& LayerStrips::strip(std::size_t i) { return i == 0 ? main_ : extras_.at(i - 1)->strip; }

void LayerStrips::dropExtra(std::size_t i) {
    movesBefore_ += extras_[i]->strip.pointerSeen().moves;
    extras_.erase(extras_.begin() + std::ptrdiff_t(i));
}

void LayerStrips::layOut(const std::vector<StripStretch>& stretches) {
    if (stretches.size() < 2) {
        while (!extras_.empty()) dropExtra(extras_.size() - 1);
        main_.place(screenName_, screenAt_);
        main_.setFrameSource(frameSource_);
        main_.refreshFrame();
        return;
    }
    std::vector<const Output*> taken;
    if (const Output* out = outputFor(stretches[0], taken)) {
        taken.push_back(out);
        main_.pin(out);
    }
    const RectF first = stretches[0].rect;
    main_.setFrameSource([first] { return first; });
    main_.refreshFrame();
    while (extras_.size() > stretches.size() - 1) dropExtra(extras_.size() - 1);
    for (std::size_t i = 1; i < stretches.size(); ++i) {
        if (extras_.size() < i) {
            auto extra = std::make_unique<Extra>(c_);
            extra->strip.onTrace = main_.onTrace;
            extra->strip.setOwnMenus(ownMenus_);
            extras_.push_back(std::move(extra));
        }
        Extra& extra = *extras_[i - 1];
        extra.stretch = stretches[i];
        extra.pointer.to = handler_;
        extra.pointer.dx = stretches[i].start;
        const Output* out = outputFor(stretches[i], taken);
        if (out) taken.push_back(out);
        if (!out && extra.onOutput && onTrace)
            onTrace("strip: no output for the stretch at x " + std::to_string(std::lround(stretches[i].rect.x)));
        const RectF rect = stretches[i].rect;
        extra.strip.setFrameSource([rect] { return rect; });
        extra.strip.setPointerHandler(&extra.pointer);
        extra.mirror.sync(main_.rootLayer(), -extra.stretch.start, rect.w);
        extra.strip.refreshFrame();
        // A stretch whose output is not (or no longer) there shows nowhere.
        extra.onOutput = out != nullptr;
        extra.strip.pin(out);
        extra.strip.setShown(out && main_.isShown());
    }
    setHitAreas(hitAreas_, hitPointer_);
}

void LayerStrips::commit() {
    for (auto& extra : extras_) {
        extra->mirror.sync(main_.rootLayer(), -extra->stretch.start, extra->stretch.rect.w);
        extra->strip.commit();
    }
    // Last: it reads the connection, which may change the outputs.
    main_.commit();
}

void LayerStrips::setHitAreas(const std::vector<RectF>& areas, PointF pointer) {
    if (&areas != &hitAreas_) {
        hitAreas_ = areas;
        hitPointer_ = pointer;
    }
    main_.setHitAreas(areas, pointer);
    for (auto& extra : extras_) {
        const double dx = extra->stretch.start;
        shiftAreas(areas, dx, shifted_);
        extra->strip.setHitAreas(shifted_, {pointer.x - dx, pointer.y});
    }
}

void LayerStrips::setShown(bool shown) {
    main_.setShown(shown);
    for (auto& extra : extras_) extra->strip.setShown(shown && extra->onOutput);
}

void LayerStrips::setPointerHandler(StripPointerHandler* handler) {
    handler_ = handler;
    main_.setPointerHandler(handler);
    for (auto& extra : extras_) extra->pointer.to = handler;
}

void LayerStrips::setOwnMenus(bool own) {
    ownMenus_ = own;
    main_.setOwnMenus(own);
    for (auto& extra : extras_) extra->strip.setOwnMenus(own);
}

bool LayerStrips::popUpMenu(const Menu& menu, PointF at) {
    for (auto& extra : extras_)
        if (extra->strip.pointerSeen().inside) return extra->strip.popUpMenu(menu, at);
    return main_.popUpMenu(menu, at);
}

StripPointerSeen LayerStrips::pointerSeen() const {
    StripPointerSeen seen = main_.pointerSeen();
    uint64_t moves = movesBefore_ + seen.moves;
    for (const auto& extra : extras_) {
        const StripPointerSeen s = extra->strip.pointerSeen();
        moves += s.moves;
        if (s.inside && !seen.inside) seen = s;
    }
    seen.moves = moves;
    return seen;
}

}  // namespace pawlane::wayland
