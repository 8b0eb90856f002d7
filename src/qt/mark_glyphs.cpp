#include "qt/mark_glyphs.h"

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

// The marks only: a name that happens to be made of these characters stays in the font.
constexpr std::array<std::string_view, 4> kMarks{"z Z", "!", "\u2665", "\u266A"};

// Splits a mark into glyphs; empty for any other text.
std::vector<const Glyph*> glyphsOf(const std::string& text) {
    std::vector<const Glyph*> out;
    if (std::find(kMarks.begin(), kMarks.end(), text) == kMarks.end()) return out;
    std::string_view rest = text;
    while (!rest.empty()) {
        const auto it = std::find_if(kGlyphs.begin(), kGlyphs.end(),
                                     [&](const Glyph& g) { return rest.starts_with(g.utf8); });
        if (it == kGlyphs.end()) return {};
        out.push_back(&*it);
        rest.remove_prefix(it->utf8.size());
    }
    return out;
}

// Device pixels a glyph pixel: five of them, the cap height, are two thirds of
// the font size, as in a bold face.
int unitOf(int pixelSize, double dpr) { return std::max(1, int(std::lround(pixelSize * dpr / 7.5))); }

struct Extent {
    int width = 0, height = 0;  // in glyph pixels
};

Extent extentOf(const std::vector<const Glyph*>& glyphs) {
    Extent e;
    for (const Glyph* g : glyphs) {
        e.width += g->width + 1;
        e.height = std::max(e.height, height(*g));
    }
    e.width = std::max(0, e.width - 1);
    return e;
}

}  // namespace

std::optional<QSizeF> markGlyphsSize(const std::string& text, int pixelSize, double dpr) {
    const auto glyphs = glyphsOf(text);
    if (glyphs.empty()) return std::nullopt;
    const Extent e = extentOf(glyphs);
    const double unit = unitOf(pixelSize, dpr) / dpr;
    return QSizeF(e.width * unit, e.height * unit);
}

void paintMarkGlyphs(QPainter& p, QPointF origin, const std::string& text, int pixelSize, double dpr,
                     const QColor& color) {
    const auto glyphs = glyphsOf(text);
    const Extent e = extentOf(glyphs);
    const double unit = unitOf(pixelSize, dpr) / dpr;
    double x = origin.x();
    for (const Glyph* g : glyphs) {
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
