#include "canvas/mark_glyphs.h"

#include <QColor>
#include <QPainter>
#include <QPointF>

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>
#include <vector>

namespace pawlane {
namespace {

struct Glyph {
    std::string_view utf8;
    int width;
    std::array<std::string_view, 6> rows;  // top to bottom, standing on the baseline; '#' is ink
};

// Cap height 5, like a bold face's at this size; the heart and the note one higher.
constexpr std::array kGlyphs{
    Glyph{"z", 4, {"####", "..##", ".##.", "####"}},
    Glyph{"Z", 5, {"#####", "...##", "..##.", ".##..", "#####"}},
    Glyph{" ", 2, {}},
    Glyph{"!", 2, {"##", "##", "##", "..", "##"}},
    Glyph{"\u2665", 7, {".##.##.", "#######", "#######", ".#####.", "..###..", "...#..."}},
    Glyph{"\u266A", 5, {"..#..", "..##.", "..#.#", "..#..", "###..", "###.."}},
};

int height(const Glyph& g) {
    return int(std::count_if(g.rows.begin(), g.rows.end(), [](std::string_view r) { return !r.empty(); }));
}

struct Extent {
    int width = 0, height = 0;  // in glyph pixels
};

struct Mark {
    std::string_view text;
    std::vector<const Glyph*> glyphs;
    Extent extent;
};

// The marks only: a name that happens to be made of these characters stays in
// the font. Laid out once; the painter asks on every tick.
const std::vector<Mark>& marks() {
    static const std::vector<Mark> all = [] {
        std::vector<Mark> out;
        for (std::string_view text : {"z Z", "!", "\u2665", "\u266A"}) {
            Mark mark{text, {}, {}};
            for (std::string_view rest = text; !rest.empty();) {
                const auto& g = *std::find_if(kGlyphs.begin(), kGlyphs.end(),
                                              [&](const Glyph& glyph) { return rest.starts_with(glyph.utf8); });
                mark.glyphs.push_back(&g);
                mark.extent.width += g.width + 1;
                mark.extent.height = std::max(mark.extent.height, height(g));
                rest.remove_prefix(g.utf8.size());
            }
            mark.extent.width -= 1;
            out.push_back(std::move(mark));
        }
        return out;
    }();
    return all;
}

const Mark* markOf(const std::string& text) {
    for (const Mark& mark : marks())
        if (mark.text == text) return &mark;
    return nullptr;
}

// Device pixels a glyph pixel: five of them, the cap height, are two thirds of
// the font size, as in a bold face.
int unitOf(int pixelSize, double dpr) { return std::max(1, int(std::lround(pixelSize * dpr / 7.5))); }

}  // namespace

std::optional<QSizeF> markGlyphsSize(const std::string& text, int pixelSize, double dpr) {
    const Mark* mark = markOf(text);
    if (!mark) return std::nullopt;
    const Extent& e = mark->extent;
    const double unit = unitOf(pixelSize, dpr) / dpr;
    return QSizeF(e.width * unit, e.height * unit);
}

void paintMarkGlyphs(QPainter& p, QPointF origin, const std::string& text, int pixelSize, double dpr,
                     const QColor& color) {
    const Mark* mark = markOf(text);
    if (!mark) return;
    const Extent& e = mark->extent;
    const double unit = unitOf(pixelSize, dpr) / dpr;
    double x = origin.x();
    for (const Glyph* g : mark->glyphs) {
        const int h = height(*g);
        for (int row = 0; row < h; ++row) {
            const std::string_view line = g->rows[std::size_t(row)];
            const double y = origin.y() + (e.height - h + row) * unit;
            // Runs of ink, one rectangle each.
            for (std::size_t c = 0; c < line.size();) {
                if (line[c] != '#') { ++c; continue; }
                std::size_t end = c;
                while (end < line.size() && line[end] == '#') ++end;
                p.fillRect(QRectF(x + double(c) * unit, y, double(end - c) * unit, unit), color);
                c = end;
            }
        }
        x += (g->width + 1) * unit;
    }
}

}  // namespace pawlane
