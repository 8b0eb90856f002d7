#include "qt/layer_painter.h"

#include <QFont>
#include <QImage>
#include <QPainter>

#include <cmath>

namespace pawlane {
namespace {

constexpr double kOpacitySteps = 16;

QImage borrow(const Image& image) {
    return QImage(image.data(), image.width(), image.height(), image.width() * 4,
                  QImage::Format_RGBA8888_Premultiplied);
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
            p.drawImage(device.topLeft(), caches.sprites.get(contents, device.size(), layer.mirrored()));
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
        const int pixelSize = std::max(1, int(std::lround(text.fontSize())));
        QFont font;
        font.setBold(true);
        font.setPixelSize(pixelSize);
        const QStaticText& laidOut = caches.texts.get(text.string(), pixelSize);
        const QSizeF size = laidOut.size();
        const ColorF c = text.color();
        p.save();
        p.setClipRect(rect, Qt::IntersectClip);
        p.setFont(font);
        p.setPen(QColor::fromRgbF(float(c.r), float(c.g), float(c.b), float(c.a)));
        // Centred in the bounds, on whole device pixels so glyphs stay crisp.
        auto snapped = [dpr](double v) { return std::round(v * dpr) / dpr; };
        p.drawStaticText(QPointF(snapped(rect.center().x() - size.width() / 2),
                                 snapped(rect.center().y() - size.height() / 2)),
                         laidOut);
        p.restore();
        return;
    }
    }
}

void paintTree(QPainter& p, const Layer& layer, const QRect& area, double height, qreal dpr, double opacity,
               PaintCaches& caches) {
    if (layer.hidden()) return;
    opacity *= layer.opacity();
    if (opacity <= 0) return;
    const RectF frame = layer.frameInRoot();
    if (frame.w > 0 && frame.h > 0 && touchedPixels(frame, height).intersects(area)) {
        // In steps of 1/16: a mark that pulses on and off changes its pixels
        // a few times a second, not on every tick, and the step does not show.
        p.setOpacity(std::max(1.0, std::round(opacity * kOpacitySteps)) / kOpacitySteps);
        paintOne(p, layer, toSurface(frame, height), dpr, caches);
    }
    for (const Layer* child : layer.sublayers()) paintTree(p, *child, area, height, dpr, opacity, caches);
}

}  // namespace

const QImage& SpriteCache::get(const Image& source, QSize size, bool mirrored) {
    for (const Entry& e : entries_)
        if (e.source.sharesPixelsWith(source) && e.size == size && e.mirrored == mirrored) return e.ready;
    // Frames come and go with the pack; past the bound, start afresh.
    if (entries_.size() >= kMaxEntries) entries_.clear();
    QImage ready = borrow(source)
                       .scaled(size, Qt::IgnoreAspectRatio, Qt::FastTransformation)
                       .mirrored(mirrored, false)
                       .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    entries_.push_back({source, size, mirrored, std::move(ready)});
    return entries_.back().ready;
}

const QStaticText& TextCache::get(const std::string& text, int pixelSize) {
    for (const Entry& e : entries_)
        if (e.pixelSize == pixelSize && e.text == text) return e.laidOut;
    if (entries_.size() >= kMaxEntries) entries_.clear();
    QFont font;
    font.setBold(true);
    font.setPixelSize(pixelSize);
    QStaticText laidOut(QString::fromStdString(text));
    laidOut.setTextFormat(Qt::PlainText);
    laidOut.prepare(QTransform(), font);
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

void paintLayers(QPainter& painter, const Layer& root, const QRect& area, double height, qreal dpr,
                 PaintCaches& caches) {
    painter.save();
    painter.scale(dpr, dpr);
    for (const Layer* child : root.sublayers()) paintTree(painter, *child, area, height, dpr, 1.0, caches);
    painter.restore();
}

QRegion opaquePixels(const QImage& image, const QRect& area, int minAlpha) {
    const QRect device = area.intersected(image.rect());
    // Runs of painted pixels row by row. A row with the same runs as the one
    // above only makes that band taller: sprites are drawn at an integer
    // scale, so this sends the X server a third of the rectangles or fewer.
    QList<QRect> rows;
    qsizetype bandStart = 0;
    for (int y = device.top(); y <= device.bottom(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        const qsizetype rowStart = rows.size();
        int x = device.left();
        while (x <= device.right()) {
            while (x <= device.right() && qAlpha(line[x]) < minAlpha) ++x;
            if (x > device.right()) break;
            const int start = x;
            while (x <= device.right() && qAlpha(line[x]) >= minAlpha) ++x;
            rows.append(QRect(start, y, x - start, 1));
        }
        const qsizetype count = rows.size() - rowStart;
        bool same = rowStart > bandStart && count == rowStart - bandStart;
        for (qsizetype i = 0; same && i < count; ++i)
            same = rows[bandStart + i].left() == rows[rowStart + i].left() &&
                   rows[bandStart + i].width() == rows[rowStart + i].width();
        if (same) {
            for (qsizetype i = bandStart; i < rowStart; ++i) rows[i].setBottom(y);
            rows.resize(rowStart);
        } else {
            bandStart = rowStart;
        }
    }
    // Rows top to bottom, runs left to right: already banded as QRegion wants.
    QRegion region;
    region.setRects(rows.constData(), int(rows.size()));
    return region;
}

}  // namespace pawlane
