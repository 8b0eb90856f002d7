#include "x11/pixel_shape.h"

#include <cstring>

namespace pawlane::x11 {
namespace {

// Runs of one row joined to the band above when they are the same runs.
class Bands {
public:
    explicit Bands(std::vector<QRect>& out) : out_(out) {}
    ~Bands() { flush(); }
    void row(int y, const std::vector<QRect>& runs) {
        bool same = !band_.empty() && band_.size() == runs.size() && band_.front().bottom() == y - 1;
        for (std::size_t i = 0; same && i < runs.size(); ++i)
            same = band_[i].left() == runs[i].left() && band_[i].width() == runs[i].width();
        if (same) {
            for (QRect& r : band_) r.setBottom(y);
            return;
        }
        flush();
        band_ = runs;
    }

private:
    void flush() {
        out_.insert(out_.end(), band_.begin(), band_.end());
        band_.clear();
    }
    std::vector<QRect>& out_;
    std::vector<QRect> band_;
};

constexpr int kChunk = 8;

// Whether any of kChunk pixels goes from shown to not shown or back.
bool shownChanges(const QRgb* was, const QRgb* now, int minAlpha) {
    unsigned changed = 0;
    for (int k = 0; k < kChunk; ++k)
        changed |= unsigned(qAlpha(was[k]) >= minAlpha) ^ unsigned(qAlpha(now[k]) >= minAlpha);
    return changed != 0;
}

}  // namespace

void addShapeChange(const QImage& before, QPoint beforeOrigin, const QImage& after, const QRect& area, int minAlpha,
                    ShapeChange& change) {
    const QRect r = area.intersected(after.rect()).intersected(before.rect().translated(beforeOrigin));
    Bands gone(change.gone), added(change.added);
    std::vector<QRect> goneRuns, addedRuns;
    for (int y = r.top(); y <= r.bottom(); ++y) {
        const auto* was = reinterpret_cast<const QRgb*>(before.constScanLine(y - beforeOrigin.y())) - beforeOrigin.x();
        const auto* now = reinterpret_cast<const QRgb*>(after.constScanLine(y));
        goneRuns.clear();
        addedRuns.clear();
        // Most rows of a moving pet differ somewhere, most pixels nowhere.
        const bool rowSame = std::memcmp(was + r.left(), now + r.left(), std::size_t(r.width()) * 4) == 0;
        // Eight at a time without a branch each: colours change all over a
        // moving sprite, whether a pixel is shown only at its edges. Only a
        // chunk where that changes is walked pixel by pixel.
        int walkTo = r.left();
        for (int x = r.left(); !rowSame && x <= r.right();) {
            if (x >= walkTo) {
                if (x + kChunk <= r.right() + 1 && !shownChanges(was + x, now + x, minAlpha)) {
                    x += kChunk;
                    continue;
                }
                walkTo = x + kChunk;
            }
            const bool a = qAlpha(was[x]) >= minAlpha, b = qAlpha(now[x]) >= minAlpha;
            if (a == b) {
                ++x;
                continue;
            }
            const int start = x;
            while (x <= r.right() && (qAlpha(was[x]) >= minAlpha) == a && (qAlpha(now[x]) >= minAlpha) == b) ++x;
            (a ? goneRuns : addedRuns).push_back(QRect(start, y, x - start, 1));
            (a ? change.goneCount : change.addedCount) += x - start;
        }
        gone.row(y, goneRuns);
        added.row(y, addedRuns);
    }
}

QRegion opaquePixels(const QImage& image, const QRect& area, int minAlpha) {
    const QRect device = area.intersected(image.rect());
    // Runs of painted pixels row by row. A row with the same runs as the one
    // above only makes that band taller: sprites are drawn at an integer
    // scale, so this sends the X server a third of the rectangles or fewer.
    std::vector<QRect> rects;
    {
        Bands bands(rects);
        std::vector<QRect> runs;
        for (int y = device.top(); y <= device.bottom(); ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            runs.clear();
            int x = device.left();
            while (x <= device.right()) {
                while (x <= device.right() && qAlpha(line[x]) < minAlpha) ++x;
                if (x > device.right()) break;
                const int start = x;
                while (x <= device.right() && qAlpha(line[x]) >= minAlpha) ++x;
                runs.push_back(QRect(start, y, x - start, 1));
            }
            bands.row(y, runs);
        }
    }
    // Rows top to bottom, runs left to right: already banded as QRegion wants.
    QRegion region;
    region.setRects(rects.data(), int(rects.size()));
    return region;
}

}  // namespace pawlane::x11
