#pragma once
// The shape of a strip window without a compositing manager: drafted on the
// server before the window takes it, and the device pixels it shows, worked
// out again only when asked for after changes made piece by piece.
#include <QImage>
#include <QRegion>

#include <memory>

#include "x11/shapes.h"

namespace pawlane::x11 {

class StripShape {
public:
    // Drafted on the server from here on (nothing off X11). The shape holds
    // the pixels at least `minAlpha` opaque.
    void start(int minAlpha);
    ShapeDraft& draft() { return *draft_; }
    // Whether a whole shape was set since the last forget().
    bool isSet() const { return set_; }
    // Whether it shows nothing: the window is then kept unmapped.
    bool showsNothing() const { return showsNothing_; }
    // A new buffer, or the compositor came or went: no shape stands.
    void forget();
    // The draft becomes `mask` (device pixels); false when it already was that.
    bool set(const QRegion& mask);
    // The draft was changed piece by piece.
    void changed() { stale_ = true; }
    // False when it already was so.
    bool setShowsNothing(bool nothing);
    // What the shape shows, worked out again from `buffer` (up to date) if it went stale.
    const QRegion& mask(const QImage& buffer);

private:
    std::unique_ptr<ShapeDraft> draft_;
    int minAlpha_ = 1;
    QRegion mask_;
    bool stale_ = false;
    bool set_ = false;
    bool showsNothing_ = true;
};

}  // namespace pawlane::x11
