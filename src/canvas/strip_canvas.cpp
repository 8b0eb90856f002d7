#include "canvas/strip_canvas.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace pawlane {
namespace {

// A pet's layers report a handful of overlapping rectangles every tick (old
// and new place of each): fold overlapping ones into their bounding box. A few
// larger rectangles repaint a little more but cost far less to unite. Boxes
// that merely lie near each other stay apart, so a pack spread along the
// strip never turns into one strip-wide repaint.
std::vector<QRect> mergedDamage(std::vector<QRect> rects) {
    // One pass, each box growing as far as it can; overlaps left over are
    // harmless (only repainted twice), so there is no need to go round again.
    for (std::size_t i = 0; i < rects.size(); ++i) {
        for (bool grew = true; grew;) {
            grew = false;
            for (std::size_t j = i + 1; j < rects.size();) {
                if (rects[i].intersects(rects[j])) {
                    rects[i] = rects[i].united(rects[j]);
                    rects[j] = rects.back();
                    rects.pop_back();
                    grew = true;
                } else {
                    ++j;
                }
            }
        }
    }
    return rects;
}

// The band of `area`'s rows where `after` differs from `before` (a copy of
// `area` as it was); empty when nothing changed.
QRect changedRows(const QImage& before, const QImage& after, const QRect& area) {
    const std::size_t bytes = std::size_t(area.width()) * 4;
    int top = -1, bottom = -1;
    for (int y = 0; y < area.height(); ++y) {
        if (std::memcmp(before.constScanLine(y), after.constScanLine(area.top() + y) + area.left() * 4, bytes) == 0)
            continue;
        if (top < 0) top = y;
        bottom = y;
    }
    if (top < 0) return {};
    return {area.left(), area.top() + top, area.width(), bottom - top + 1};
}

}  // namespace

QSize deviceSize(QSize points, qreal dpr) {
    return {int(std::ceil(points.width() * dpr)), int(std::ceil(points.height() * dpr))};
}

bool StripCanvas::layOut(QSize points, qreal dpr, const std::function<QImage(QSize)>& pixelsFor) {
    // Laid out on the strip asked for, whatever size the window has meanwhile:
    // pixels painted on one height and cleared on another would stay behind.
    surface_ = QRect(QPoint(0, 0), points);
    const QSize pixels = deviceSize(points, dpr);
    if (buffer_.size() == pixels && dpr_ == dpr) return false;
    dpr_ = dpr;
    buffer_ = QImage();  // before the host lets go of the memory it lived in
    buffer_ = pixelsFor(pixels);
    buffer_.fill(Qt::transparent);
    behind_ = QRegion();
    return true;
}

void StripCanvas::detachBuffer() {
    if (!buffer_.isNull()) buffer_ = buffer_.copy();
}

void StripCanvas::lookAgain() {
    root_.clearDamage();
    collectLooks(root_, surface_.height(), dpr_, opacitySteps_, caches_, looks_);
}

std::vector<QRect> StripCanvas::takeChanges() {
    if (!root_.hasDamage()) return {};
    root_.clearDamage();
    // The tree reports every move and fade, however small: only layers whose
    // pixels would change are repainted, where they were and where they are.
    collectLooks(root_, surface_.height(), dpr_, opacitySteps_, caches_, nextLooks_);
    std::vector<QRect> rects;
    for (std::size_t i = 0; i < std::max(looks_.size(), nextLooks_.size()); ++i) {
        const LayerLook* was = i < looks_.size() ? &looks_[i] : nullptr;
        const LayerLook* now = i < nextLooks_.size() ? &nextLooks_[i] : nullptr;
        if (was && now && *was == *now) continue;
        if (was) rects.push_back(was->touched);
        if (now) rects.push_back(now->touched);
    }
    looks_.swap(nextLooks_);
    return mergedDamage(std::move(rects));
}

std::vector<RepaintedArea> StripCanvas::inDevicePixels(const std::vector<QRect>& areas) const {
    // Kept apart, area by area (a pet's old and new place): united into one
    // region, the rows of pets far apart would cut each other into bands of
    // many small rectangles, in the shapes sent to the server too.
    std::vector<RepaintedArea> out;
    for (const QRect& area : areas) {
        const QRect inStrip = area.intersected(surface_);
        const QRect device = devicePixels(QRectF(inStrip), dpr_).intersected(buffer_.rect());
        if (device.isEmpty()) continue;
        out.push_back({.device = device, .points = inStrip, .changedRows = {}, .oldUnknown = false, .before = {}});
    }
    return out;
}

void StripCanvas::repaint(std::vector<RepaintedArea>& areas) {
    // An area whose old pixels the buffer does not hold is sent whole.
    for (RepaintedArea& area : areas) area.oldUnknown = !behind_.isEmpty() && behind_.intersects(area.device);
    // What was there: a layer repainted in the same pixels needs no put and no shape.
    // Copied into one block kept from tick to tick rather than an image each:
    // this runs every tick for every moving pet. A whole-strip repaint's worth
    // is not kept: those areas own their copies.
    std::size_t bytes = 0;
    for (const RepaintedArea& area : areas) bytes += std::size_t(area.device.width()) * std::size_t(area.device.height()) * 4;
    const bool kept = bytes <= kKeptBeforeBytes;
    if (kept && beforePixels_.size() < bytes) beforePixels_.resize(bytes);
    uchar* into = beforePixels_.data();
    for (RepaintedArea& area : areas) {
        const QRect& r = area.device;
        const std::size_t rowBytes = std::size_t(r.width()) * 4;
        auto copyRows = [&](uchar* to, std::size_t stride) {
            for (int y = 0; y < r.height(); ++y)
                std::memcpy(to + stride * std::size_t(y), buffer_.constScanLine(r.top() + y) + r.left() * 4, rowBytes);
        };
        if (kept) {
            copyRows(into, rowBytes);
            area.before = QImage(static_cast<const uchar*>(into), r.width(), r.height(), qsizetype(rowBytes), buffer_.format());
            into += rowBytes * std::size_t(r.height());
        } else {
            area.before = QImage(r.size(), buffer_.format());
            copyRows(area.before.bits(), std::size_t(area.before.bytesPerLine()));
        }
    }
    QRect bounds;
    std::vector<QRect> device;
    for (const RepaintedArea& area : areas) {
        bounds |= area.points;
        device.push_back(area.device);
    }
    paintIn(device, bounds);
    for (const RepaintedArea& area : areas) behind_ -= area.device;
    for (RepaintedArea& area : areas)
        area.changedRows = area.oldUnknown ? area.device : changedRows(area.before, buffer_, area.device);
}

bool StripCanvas::imagesIn(const QRect& device, std::vector<PlacedImage>& images) const {
    images.clear();
    std::vector<const LayerLook*> in;
    for (const LayerLook& look : looks_) {
        // Text may reach a pixel past its bounds.
        const QRect reach = look.crisp ? look.device : look.device.adjusted(-1, -1, 1, 1);
        if (!reach.intersects(device)) continue;
        if (look.image.isNull()) return false;
        in.push_back(&look);
        images.push_back({look.image, look.imageAt});
    }
    // Alone, anything drawn on nothing will do; together, none may need
    // blending with what is under it (a "z Z" beside its pet's head will not).
    return in.size() <= 1 || layableTogether(in, device);
}

void StripCanvas::layTogether(const QRect& area, const std::vector<PlacedImage>& images) {
    const std::size_t rowBytes = std::size_t(area.width()) * 4;
    for (int y = area.top(); y <= area.bottom(); ++y) std::memset(buffer_.scanLine(y) + area.left() * 4, 0, rowBytes);
    bool first = true;
    for (const auto& sprite : images) {
        const QRect r = area.intersected(QRect(sprite.at, sprite.image.size()));
        for (int y = r.top(); y <= r.bottom(); ++y) {
            const auto* from = reinterpret_cast<const QRgb*>(sprite.image.constScanLine(y - sprite.at.y())) +
                               (r.left() - sprite.at.x());
            auto* to = reinterpret_cast<QRgb*>(buffer_.scanLine(y)) + r.left();
            // The first lies on nothing; the others land through their pixels that are not clear.
            if (first) {
                std::memcpy(to, from, std::size_t(r.width()) * 4);
            } else {
                for (int x = 0; x < r.width(); ++x)
                    if (qAlpha(from[x]) != 0) to[x] = from[x];
            }
        }
        first = false;
    }
}

void StripCanvas::paintIn(const std::vector<QRect>& device, const QRect& points) {
    // Areas of images a host keeps are laid together by plain copies; the
    // rest (text over a pet, a fading sprite) by the painter.
    std::vector<PlacedImage> images;
    QRegion clip;
    for (const QRect& r : device) {
        if (imagesIn(r, images)) {
            layTogether(r, images);
        } else {
            clip += r;
        }
    }
    if (clip.isEmpty()) return;
    QPainter p(&buffer_);
    p.setClipRegion(clip);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    for (const QRect& r : clip) p.fillRect(r, Qt::transparent);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    paintLayers(p, root_, points, surface_.height(), dpr_, caches_, opacitySteps_);
}

void StripCanvas::catchUp() {
    if (behind_.isEmpty()) return;
    const QRegion behind = std::exchange(behind_, QRegion());
    paintIn({behind.begin(), behind.end()}, surface_);
}

}  // namespace pawlane
