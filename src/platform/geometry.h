#pragma once
// Plain geometry and colour values shared by layers, screens and drawing.

namespace pawlane {

struct RectF {
    double x = 0, y = 0, w = 0, h = 0;
    friend bool operator==(const RectF&, const RectF&) = default;
};

// Straight (not premultiplied) colour, components 0...1.
struct ColorF {
    double r = 0, g = 0, b = 0, a = 1;
};

}  // namespace pawlane
