#pragma once
// Paints a layer tree with QPainter: sprites without smoothing where asked,
// mirrored, text in bold, opacity carried down the tree.
#include <QImage>
#include <QStaticText>
#include <QRect>
#include <QRegion>

#include <vector>

#include "platform/layer.h"

class QPainter;

namespace pawlane {

// Pixel-art frames already magnified and mirrored for the surface, so a
// repaint is a plain copy. An entry keeps its source image alive, so its
// pixels' address cannot be taken by another image while it is cached.
class SpriteCache {
public:
    static constexpr std::size_t kMaxEntries = 256;
    struct Sprite {
        QImage image;
        // Every pixel wholly opaque or wholly clear: a copy shows it exactly.
        bool opaqueOrClear = false;
    };
    const Sprite& get(const Image& source, QSize size, bool mirrored);

private:
    struct Entry {
        Image source;
        QSize size;
        bool mirrored;
        Sprite ready;
    };
    std::vector<Entry> entries_;
};

// Laid-out text, so a repaint of an unchanged string does not lay it out again.
class TextCache {
public:
    static constexpr std::size_t kMaxEntries = 128;
    const QStaticText& get(const std::string& text, int pixelSize);

private:
    struct Entry {
        std::string text;
        int pixelSize;
        QStaticText laidOut;
    };
    std::vector<Entry> entries_;
};

// Text drawn alone on nothing, one image per look (string, colour, fade
// step, place within whole pixels), for the server to keep like a sprite.
class AloneTextCache {
public:
    static constexpr std::size_t kMaxEntries = 128;
    struct Key {
        std::string text;
        int pixelSize = 0;
        double r = 0, g = 0, b = 0, a = 0;
        int step = 0, steps = 0;
        QSize size;
        QPoint origin;
        // Not clipped by the bounds, which lie wholly around it.
        bool glyphsOnly = false;
        friend bool operator==(const Key&, const Key&) = default;
    };
    const QImage* find(const Key& key) const;
    const QImage& add(Key key, QImage image);

private:
    std::vector<std::pair<Key, QImage>> entries_;
};

struct PaintCaches {
    SpriteCache sprites;
    TextCache texts;
    AloneTextCache aloneTexts;
};

// Layer coordinates have y upward from the bottom of a surface `height` tall.
QRectF toSurface(const RectF& r, double height);
// The whole pixels a layer rectangle touches, with a pixel of margin for text edges.
QRect touchedPixels(const RectF& r, double height);
// Every device pixel that a rectangle of points touches, `dpr` device pixels a point.
QRect devicePixels(const QRectF& points, qreal dpr);
QRegion devicePixels(const QRegion& points, qreal dpr);
// Where a pixel-art sprite lands on the device: whole pixels, its size the
// same wherever it stands, its bottom edge where the layer's is.
QRect spriteDevicePixels(const QRectF& points, qreal dpr);

// Opacity is painted in this many steps: fine enough not to show the step.
// A surface whose pixels are shown or not (a shaped window without a
// compositor) takes 1: a layer then shows whole from half opaque on, or not
// at all, instead of in darkened colours that flicker in and out of the shape.
constexpr int kFadeSteps = 16;

// Paints every visible layer under root that meets `area` (surface
// coordinates, in points) onto a surface of device pixels, `dpr` a point.
void paintLayers(QPainter& painter, const Layer& root, const QRect& area, double height, qreal dpr,
                 PaintCaches& caches, int opacitySteps = kFadeSteps);
// What one visible layer paints, as far as telling whether a repaint would
// change any pixel: where (whole device pixels), how opaque (in the painter's
// steps) and what. A layer whose look is the same as last tick's needs no
// repaint, however many sub-pixel moves its properties made.
struct LayerLook {
    const Layer* layer = nullptr;
    // Surface pixels in points, with the margin a repaint covers.
    QRect touched;
    QRect device;
    int opacityStep = 0;
    std::size_t what = 0;
    // The layer's pixels over nothing, at `imageAt` (device pixels): what the
    // server can keep a copy of and show where nothing else reaches. Null
    // where there is none (a faded sprite, a smoothed image).
    QImage image;
    QPoint imageAt;
    // Every pixel of `image` wholly opaque or clear (a pixel-art sprite shown
    // whole): it can be laid over another through its opaque pixels.
    bool crisp = false;
    friend bool operator==(const LayerLook& a, const LayerLook& b) {
        // Not `touched`: it moves with every fraction of a point, the pixels do not.
        return a.layer == b.layer && a.device == b.device && a.opacityStep == b.opacityStep && a.what == b.what;
    }
};
// Whether the looks' images (in painting order, each with an image), laid
// one over another within `area` through their pixels that are not clear,
// give what painting them does: every one that is not crisp lands only where
// those under it are clear.
bool layableTogether(const std::vector<const LayerLook*>& looks, const QRect& area);
// Every visible layer under root, in painting order.
void collectLooks(const Layer& root, double height, qreal dpr, int opacitySteps, PaintCaches& caches,
                  std::vector<LayerLook>& out);

}  // namespace pawlane
