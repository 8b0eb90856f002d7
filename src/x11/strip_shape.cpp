#include "x11/strip_shape.h"

#include "x11/pixel_shape.h"

namespace pawlane::x11 {

void StripShape::start(int minAlpha) {
    minAlpha_ = minAlpha;
    draft_ = ShapeDraft::create(minAlpha);
}

void StripShape::forget() {
    mask_ = QRegion();
    stale_ = false;
    set_ = false;
    showsNothing_ = true;
}

bool StripShape::set(const QRegion& mask) {
    if (set_ && !stale_ && mask == mask_) return false;
    mask_ = mask;
    stale_ = false;
    set_ = true;
    showsNothing_ = mask_.isEmpty();
    // In device pixels on the native window: a region in points would be
    // rounded out to device pixels nothing paints, which show black.
    draft_->set(mask_);
    return true;
}

bool StripShape::setShowsNothing(bool nothing) {
    if (nothing == showsNothing_) return false;
    showsNothing_ = nothing;
    return true;
}

const QRegion& StripShape::mask(const QImage& buffer) {
    if (stale_) {
        mask_ = opaquePixels(buffer, buffer.rect(), minAlpha_);
        stale_ = false;
    }
    return mask_;
}

}  // namespace pawlane::x11
