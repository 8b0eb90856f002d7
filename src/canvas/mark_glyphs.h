#pragma once

#include <QSizeF>

#include <optional>
#include <string>

class QColor;
class QPainter;
class QPointF;

namespace pawlane {

// The pets' marks ("z Z", "!", the heart and the note) drawn as pixel art
// of their own rather than in a font: they match the sprites, and a pack
// that only naps and greets never loads a font, which is most of what text
// costs in memory. Other text (names) goes through the font as before.

// The mark's size in points when `text` is one of the marks, at `pixelSize`
// as a font size would be, on `dpr` device pixels a point.
std::optional<QSizeF> markGlyphsSize(const std::string& text, int pixelSize, double dpr);

// Draws `text` (which markGlyphsSize accepted) with its top left at `origin`,
// in points, on whole device pixels if `origin` is.
void paintMarkGlyphs(QPainter& p, QPointF origin, const std::string& text, int pixelSize, double dpr,
                     const QColor& color);

}  // namespace pawlane
