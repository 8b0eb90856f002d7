#include "canvas/layer_painter.h"

#include "canvas/mark_glyphs.h"

#include <QFont>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <cstring>
#include <functional>

namespace pawlane {
namespace {


QImage borrow(const Image& image) {
    return QImage(image.data(), image.width(), image.height(), image.width() * 4,
                  QImage::Format_RGBA8888_Premultiplied);
}

// In steps: a mark that pulses on and off changes its pixels a few times a
// second, not on every tick, and a step of 1/16 does not show. With a single
// step a layer is shown whole or not at all (from half opaque on). 0: not shown.
int opacityStep(double opacity, int steps) {
    if (steps <= 1) return opacity >= 0.5 ? 1 : 0;
    return int(std::max(1.0, std::round(opacity * steps)));
}
// The painter's opacity for that step.
double fadeOf(int step, int steps) { return double(step) / std::max(steps, 1); }

// Centred in the bounds, on whole device pixels so glyphs stay crisp.
QPointF textOrigin(const QRectF& rect, QSizeF size, qreal dpr) {
    auto snapped = [dpr](double v) { return std::round(v * dpr) / dpr; };
    return {snapped(rect.center().x() - size.width() / 2), snapped(rect.center().y() - size.height() / 2)};
}

// Text is bold, at whole pixel sizes.
QFont textFont(int pixelSize) {
    QFont font;
    font.setBold(true);
    font.setPixelSize(pixelSize);
    return font;
}

// Where a text layer's glyphs land within its bounds `rect` (points): worked
// out here for both the look of a layer and its painting, so they agree.
struct TextPlacement {
    int pixelSize = 1;
    // Drawn as marks (mark_glyphs.h), else as laid-out text (when there is any).
    bool marks = false;
    const QStaticText* laidOut = nullptr;
    // The glyphs' box in points, its top-left on a whole device pixel.
    QSizeF size;
    QPointF origin;
};

TextPlacement placeText(const TextLayer& text, const QRectF& rect, qreal dpr, TextCache& texts) {
    TextPlacement placed;
    placed.pixelSize = std::max(1, int(std::lround(text.fontSize())));
    if (const auto marks = markGlyphsSize(text.string(), placed.pixelSize, dpr)) {
        placed.marks = true;
        placed.size = *marks;
    } else if (!text.string().empty()) {
        placed.laidOut = &texts.get(text.string(), placed.pixelSize);
        placed.size = placed.laidOut->size();
    }
    placed.origin = textOrigin(rect, placed.size, dpr);
    return placed;
}

// The painter works in points, scaled to the device; `dpr` device pixels a point.
void paintOne(QPainter& p, const Layer& layer, const QRectF& rect, qreal dpr, PaintCaches& caches) {
    switch (layer.kind()) {
    case Layer::Kind::Plain:
        return;
    case Layer::Kind::Image: {
        const auto& image = static_cast<const ImageLayer&>(layer);
        const Image& contents = image.contents();
        if (contents.isNull()) return;
        if (image.nearestFilter()) {
            // Magnified once per size, then copied to whole device pixels:
            // pixel art stays crisp at any scale.
            const QRect device = spriteDevicePixels(rect, dpr);
            if (device.isEmpty()) return;
            p.save();
            p.resetTransform();
            p.drawImage(device.topLeft(), caches.sprites.get(contents, device.size(), layer.mirrored()).image);
            p.restore();
            return;
        }
        // Borrows the pixels; the layer keeps them alive while we paint.
        const QImage source = borrow(contents);
        p.setRenderHint(QPainter::SmoothPixmapTransform, !image.nearestFilter());
        if (layer.mirrored()) {
            p.save();
            p.translate(rect.x() + rect.width(), rect.y());
            p.scale(-1, 1);
            p.drawImage(QRectF(0, 0, rect.width(), rect.height()), source);
            p.restore();
        } else {
            p.drawImage(rect, source);
        }
        return;
    }
    case Layer::Kind::Text: {
        const auto& text = static_cast<const TextLayer&>(layer);
        if (text.string().empty()) return;
        const TextPlacement placed = placeText(text, rect, dpr, caches.texts);
        const ColorF c = text.color();
        const QColor color = QColor::fromRgbF(float(c.r), float(c.g), float(c.b), float(c.a));
        p.save();
        p.setClipRect(rect, Qt::IntersectClip);
        if (placed.marks) {
            paintMarkGlyphs(p, placed.origin, text.string(), placed.pixelSize, dpr, color);
        } else {
            p.setFont(textFont(placed.pixelSize));
            p.setPen(color);
            p.drawStaticText(placed.origin, *placed.laidOut);
        }
        p.restore();
        return;
    }
    }
}

template <class T>
void mix(std::size_t& seed, const T& value) {
    seed ^= std::hash<T>{}(value) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

void collectTree(const Layer& layer, double height, qreal dpr, int steps, double opacity, PaintCaches& caches,
                 std::vector<LayerLook>& out) {
    if (layer.hidden()) return;
    opacity *= layer.opacity();
    if (opacity <= 0) return;
    const RectF frame = layer.frameInRoot();
    const int step = opacityStep(opacity, steps);
    if (frame.w > 0 && frame.h > 0 && layer.kind() != Layer::Kind::Plain && step > 0) {
        LayerLook look{.layer = &layer,
                       .touched = touchedPixels(frame, height),
                       .device = {},
                       .opacityStep = step,
                       .what = 0,
                       .image = {},
                       .imageAt = {},
                       .crisp = false};
        const QRectF rect = toSurface(frame, height);
        std::size_t what = std::size_t(layer.kind());
        if (layer.kind() == Layer::Kind::Image) {
            const auto& image = static_cast<const ImageLayer&>(layer);
            look.device = image.nearestFilter() ? spriteDevicePixels(rect, dpr) : devicePixels(rect, dpr);
            if (image.nearestFilter() && step == std::max(steps, 1) && !image.contents().isNull() &&
                !look.device.isEmpty()) {
                const SpriteCache::Sprite& sprite = caches.sprites.get(image.contents(), look.device.size(), layer.mirrored());
                look.image = sprite.image;
                look.imageAt = look.device.topLeft();
                look.crisp = sprite.opaqueOrClear;
            }
            mix(what, static_cast<const void*>(image.contents().data()));
            mix(what, image.contents().width());
            mix(what, image.nearestFilter());
            // Smoothed images change with every fraction of a pixel they move.
            if (!image.nearestFilter()) mix(what, rect.x()), mix(what, rect.y());
        } else {
            const auto& text = static_cast<const TextLayer&>(layer);
            // Text keeps its glyphs on whole pixels within its bounds.
            look.device = devicePixels(rect, dpr);
            const TextPlacement placed = placeText(text, rect, dpr, caches.texts);
            const int pixelSize = placed.pixelSize;
            const QPoint at(int(std::lround(placed.origin.x() * dpr)), int(std::lround(placed.origin.y() * dpr)));
            mix(what, at.x());
            mix(what, at.y());
            mix(what, text.string());
            mix(what, text.fontSize());
            const ColorF c = text.color();
            mix(what, c.r), mix(what, c.g), mix(what, c.b), mix(what, c.a);
            if (!text.string().empty()) {
                // A pixel of margin: glyph edges may reach past the bounds.
                QRect area = look.device.adjusted(-1, -1, 1, 1);
                // A mark within its bounds is its glyphs' box alone, wherever
                // the bounds fall between pixels: a bobbing, fading "z Z" then
                // needs one image a fade step, not one for every sub-pixel place.
                const bool glyphsOnly = placed.marks && rect.contains(QRectF(placed.origin, placed.size));
                if (glyphsOnly)
                    area = QRect(at, QSize(int(std::lround(placed.size.width() * dpr)),
                                           int(std::lround(placed.size.height() * dpr))));
                AloneTextCache::Key key{text.string(), pixelSize, c.r, c.g, c.b, c.a, step, steps, area.size(),
                                        at - area.topLeft(), glyphsOnly};
                const QImage* alone = caches.aloneTexts.find(key);
                if (!alone) {
                    QImage drawn(area.size(), QImage::Format_ARGB32_Premultiplied);
                    drawn.fill(Qt::transparent);
                    QPainter p(&drawn);
                    p.translate(-area.topLeft());
                    p.scale(dpr, dpr);
                    p.setOpacity(fadeOf(step, steps));
                    paintOne(p, layer, rect, dpr, caches);
                    p.end();
                    alone = &caches.aloneTexts.add(std::move(key), std::move(drawn));
                }
                look.image = *alone;
                look.imageAt = area.topLeft();
            }
        }
        mix(what, layer.mirrored());
        look.what = what;
        out.push_back(look);
    }
    for (const Layer* child : layer.sublayers()) collectTree(*child, height, dpr, steps, opacity, caches, out);
}

void paintTree(QPainter& p, const Layer& layer, const QRect& area, double height, qreal dpr, int steps,
               double opacity, PaintCaches& caches) {
    if (layer.hidden()) return;
    opacity *= layer.opacity();
    if (opacity <= 0) return;
    const RectF frame = layer.frameInRoot();
    const int step = opacityStep(opacity, steps);
    if (frame.w > 0 && frame.h > 0 && step > 0 && touchedPixels(frame, height).intersects(area)) {
        p.setOpacity(fadeOf(step, steps));
        paintOne(p, layer, toSurface(frame, height), dpr, caches);
    }
    for (const Layer* child : layer.sublayers()) paintTree(p, *child, area, height, dpr, steps, opacity, caches);
}

}  // namespace

bool layableTogether(const std::vector<const LayerLook*>& looks, const QRect& area) {
    for (std::size_t i = 1; i < looks.size(); ++i) {
        const LayerLook& upper = *looks[i];
        // A crisp image's opaque pixels simply replace what is under them.
        if (upper.crisp) continue;
        const QRect upperRect = QRect(upper.imageAt, upper.image.size()).intersected(area);
        for (std::size_t j = 0; j < i; ++j) {
            const LayerLook& lower = *looks[j];
            const QRect both = upperRect.intersected(QRect(lower.imageAt, lower.image.size()));
            for (int y = both.top(); y <= both.bottom(); ++y) {
                const auto* u = reinterpret_cast<const QRgb*>(upper.image.constScanLine(y - upper.imageAt.y())) +
                                (both.left() - upper.imageAt.x());
                const auto* l = reinterpret_cast<const QRgb*>(lower.image.constScanLine(y - lower.imageAt.y())) +
                                (both.left() - lower.imageAt.x());
                for (int x = 0; x < both.width(); ++x)
                    if (qAlpha(u[x]) != 0 && qAlpha(l[x]) != 0) return false;
            }
        }
    }
    return true;
}

const SpriteCache::Sprite& SpriteCache::get(const Image& source, QSize size, bool mirrored) {
    for (const Entry& e : entries_)
        if (e.source.sharesPixelsWith(source) && e.size == size && e.mirrored == mirrored) return e.ready;
    // Frames come and go with the pack; past the bound, start afresh.
    if (entries_.size() >= kMaxEntries) entries_.clear();
    // Copied once more: the scaling paints, and an image keeps the painter's
    // engine (a few kilobytes) for as long as it lives.
    const QImage scaled = borrow(source).scaled(size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
#if QT_VERSION >= QT_VERSION_CHECK(6, 9, 0)
    const QImage facing = scaled.flipped(mirrored ? Qt::Horizontal : Qt::Orientations{});
#else
    const QImage facing = scaled.mirrored(mirrored, false);
#endif
    QImage ready = facing.convertToFormat(QImage::Format_ARGB32_Premultiplied).copy();
    bool opaqueOrClear = true;
    for (int y = 0; y < ready.height() && opaqueOrClear; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(ready.constScanLine(y));
        for (int x = 0; x < ready.width(); ++x) {
            const int a = qAlpha(line[x]);
            if (a != 0 && a != 255) {
                opaqueOrClear = false;
                break;
            }
        }
    }
    entries_.push_back({source, size, mirrored, {std::move(ready), opaqueOrClear}});
    return entries_.back().ready;
}

const QImage* AloneTextCache::find(const Key& key) const {
    for (const auto& [k, image] : entries_)
        if (k == key) return &image;
    return nullptr;
}

const QImage& AloneTextCache::add(Key key, QImage image) {
    if (entries_.size() >= kMaxEntries) entries_.clear();
    entries_.emplace_back(std::move(key), std::move(image));
    return entries_.back().second;
}

const QStaticText& TextCache::get(const std::string& text, int pixelSize) {
    for (const Entry& e : entries_)
        if (e.pixelSize == pixelSize && e.text == text) return e.laidOut;
    if (entries_.size() >= kMaxEntries) entries_.clear();
    QStaticText laidOut(QString::fromStdString(text));
    laidOut.setTextFormat(Qt::PlainText);
    laidOut.prepare(QTransform(), textFont(pixelSize));
    entries_.push_back({text, pixelSize, std::move(laidOut)});
    return entries_.back().laidOut;
}

QRectF toSurface(const RectF& r, double height) { return {r.x, height - (r.y + r.h), r.w, r.h}; }

QRect touchedPixels(const RectF& r, double height) {
    const QRectF s = toSurface(r, height);
    const int x0 = int(std::floor(s.left())) - 1, y0 = int(std::floor(s.top())) - 1;
    const int x1 = int(std::ceil(s.right())) + 1, y1 = int(std::ceil(s.bottom())) + 1;
    return {x0, y0, x1 - x0, y1 - y0};
}

QRect devicePixels(const QRectF& points, qreal dpr) {
    const int x0 = int(std::floor(points.left() * dpr)), y0 = int(std::floor(points.top() * dpr));
    const int x1 = int(std::ceil(points.right() * dpr)), y1 = int(std::ceil(points.bottom() * dpr));
    return {x0, y0, x1 - x0, y1 - y0};
}

QRegion devicePixels(const QRegion& points, qreal dpr) {
    if (dpr == 1) return points;
    QRegion device;
    for (const QRect& r : points) device += devicePixels(QRectF(r), dpr);
    return device;
}

QRect spriteDevicePixels(const QRectF& points, qreal dpr) {
    const int w = int(std::lround(points.width() * dpr)), h = int(std::lround(points.height() * dpr));
    const int x = int(std::lround(points.left() * dpr)), bottom = int(std::lround(points.bottom() * dpr));
    return {x, bottom - h, w, h};
}

void collectLooks(const Layer& root, double height, qreal dpr, int opacitySteps, PaintCaches& caches,
                  std::vector<LayerLook>& out) {
    out.clear();
    for (const Layer* child : root.sublayers()) collectTree(*child, height, dpr, opacitySteps, 1.0, caches, out);
}

void paintLayers(QPainter& painter, const Layer& root, const QRect& area, double height, qreal dpr,
                 PaintCaches& caches, int opacitySteps) {
    painter.save();
    painter.scale(dpr, dpr);
    for (const Layer* child : root.sublayers())
        paintTree(painter, *child, area, height, dpr, opacitySteps, 1.0, caches);
    painter.restore();
}

}  // namespace pawlane
