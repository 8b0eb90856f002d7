// The strip window's painter on Qt's offscreen platform: where layers land
// (y up from the floor), nearest-neighbour magnification, mirroring, opacity,
// text, and repainting exactly what the layer tree reports as changed.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPainter>

#include <cmath>
#include <functional>
#include <map>

#include "x11/pixel_shape.h"
#include "x11/strip_window.h"
#include "qt_app.h"

namespace pawlane {
namespace {

using x11::QtStripWindow;

// Two pixels side by side: opaque red, opaque blue.
Image redBlue() { return Image(2, 1, {255, 0, 0, 255, 0, 0, 255, 255}); }

// redBlue() as pixel art 20 x 10 points, standing on the floor at x.
void standRedBlue(ImageLayer& sprite, double x) {
    sprite.setContents(redBlue());
    sprite.setNearestFilter(true);
    sprite.setAnchor({0, 0});
    sprite.setBounds({20, 10});
    sprite.setPosition({x, 0});
}

class StripPainterTest : public ::testing::Test {
protected:
    StripPainterTest() {
        strip.setFrameSource([] { return RectF{0, 0, 200, 60}; });
        strip.refreshFrame();
        strip.rootLayer().addSublayer(sprite);
        sprite.setContents(redBlue());
        sprite.setNearestFilter(true);
        sprite.setAnchor({0, 0});
        sprite.setBounds({20, 10});
        sprite.setPosition({30, 0});
        strip.commit();
    }
    QColor at(int x, int yUp) const { return strip.buffer().pixelColor(x, 59 - yUp); }

    QApplication& application = testApp();  // before any widget
    QtStripWindow strip;
    ImageLayer sprite;
};

TEST_F(StripPainterTest, SpritesLandOnTheFloorMagnifiedWithoutSmoothing) {
    // 20 x 10 from 2 x 1: columns 30..39 red, 40..49 blue, rows 0..9 from the floor.
    EXPECT_EQ(at(30, 0), QColor(Qt::red));
    EXPECT_EQ(at(39, 9), QColor(Qt::red)) << "smoothing would blend the middle columns";
    EXPECT_EQ(at(40, 0), QColor(Qt::blue));
    EXPECT_EQ(at(49, 9), QColor(Qt::blue));
    EXPECT_EQ(at(35, 10).alpha(), 0) << "above the sprite";
    EXPECT_EQ(at(29, 0).alpha(), 0);
    EXPECT_EQ(at(50, 0).alpha(), 0);
}

TEST_F(StripPainterTest, MirroringFlipsTheSpriteInPlace) {
    sprite.setMirrored(true);  // anchored at its left edge: mirrored, it hangs to the left
    strip.commit();
    EXPECT_EQ(at(10, 0), QColor(Qt::blue));
    EXPECT_EQ(at(29, 0), QColor(Qt::red));
    EXPECT_EQ(at(30, 0).alpha(), 0) << "the old place is cleared";
}

TEST_F(StripPainterTest, OpacityAndHidingCarryDownTheTree) {
    Layer group;
    strip.rootLayer().addSublayer(group);
    group.addSublayer(sprite);
    group.setOpacity(0.5);
    strip.commit();
    EXPECT_NEAR(at(30, 0).alpha(), 128, 2);
    group.setHidden(true);
    strip.commit();
    EXPECT_EQ(at(30, 0).alpha(), 0);
}

TEST_F(StripPainterTest, RepaintsWhatTheTreeReportsAndNothingElse) {
    // A second sprite overlapping the first; moving it damages part of the first.
    ImageLayer other;
    other.setContents(redBlue());
    other.setNearestFilter(true);
    other.setAnchor({0, 0});
    other.setBounds({4, 2});
    other.setPosition({44, 4});
    strip.rootLayer().addSublayer(other);
    strip.commit();
    EXPECT_EQ(at(44, 4), QColor(Qt::red));

    other.setPosition({160, 20});
    strip.commit();
    EXPECT_EQ(at(160, 20), QColor(Qt::red));
    EXPECT_EQ(at(44, 4), QColor(Qt::blue)) << "the sprite below is painted again where the other left";

    // A change the tree did not report is not painted: the tick skips
    // everything that did not change.
    other.setPosition({100, 20});
    strip.rootLayer().clearDamage();
    strip.commit();
    EXPECT_EQ(at(160, 20), QColor(Qt::red));
    EXPECT_EQ(at(100, 20).alpha(), 0);
}

TEST_F(StripPainterTest, TextIsDrawnInItsColourWithinItsBounds) {
    TextLayer text;
    text.setString("\u2665");
    text.setFontSize(14);
    text.setColor({1, 0, 0, 1});
    text.setAnchor({0, 0});
    text.setBounds({30, 20});
    text.setPosition({100, 30});
    strip.rootLayer().addSublayer(text);
    strip.commit();
    int red = 0, outside = 0;
    for (int y = 0; y < 60; ++y)
        for (int x = 90; x < 140; ++x) {
            const QColor c = strip.buffer().pixelColor(x, y);
            if (c.alpha() == 0) continue;
            const bool inside = x >= 100 && x < 130 && 59 - y >= 30 && 59 - y < 50;
            if (!inside) ++outside;
            if (c.red() > 200 && c.green() < 60 && c.blue() < 60) ++red;
        }
    EXPECT_GT(red, 10);
    EXPECT_EQ(outside, 0);
}

}  // namespace
}  // namespace pawlane

namespace pawlane {
namespace {

using x11::QtStripWindow;

// A sprite with holes, drawn at `scale`: pixels of a 6 x 4 pattern.
QImage patternAt(int scale) {
    static const char* rows[] = {"#..##.", "##..##", "......", ".####."};
    QImage image(40, 20, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            if (rows[y][x] == '#')
                for (int dy = 0; dy < scale; ++dy)
                    for (int dx = 0; dx < scale; ++dx) image.setPixel(2 + x * scale + dx, 1 + y * scale + dy, 0xff336699);
    return image;
}

TEST(OpaquePixelsTest, CoversExactlyThePaintedPixelsInFewRectangles) {
    for (int scale : {1, 3}) {
        const QImage image = patternAt(scale);
        const QRegion region = x11::opaquePixels(image, QRect(0, 0, 40, 20));
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                ASSERT_EQ(region.contains(QPoint(x, y)), qAlpha(image.pixel(x, y)) != 0)
                    << "scale " << scale << " at " << x << "," << y;
        // Repeated rows make taller bands, not more rectangles.
        EXPECT_EQ(region.rectCount(), 5) << "scale " << scale;
    }
    // Only the asked area counts.
    EXPECT_EQ(x11::opaquePixels(patternAt(3), QRect(0, 0, 40, 4)).boundingRect(), QRect(2, 1, 15, 3));
}

TEST(OpaquePixelsTest, FaintPixelsAreLeftOutWhenAskedFor) {
    QImage image(4, 1, QImage::Format_ARGB32_Premultiplied);
    const QRgb alphas[] = {qRgba(0, 0, 0, 0), qRgba(1, 0, 0, 1), qRgba(60, 0, 0, 127), qRgba(128, 0, 0, 128)};
    for (int x = 0; x < 4; ++x) image.setPixel(x, 0, alphas[x]);
    EXPECT_EQ(x11::opaquePixels(image, image.rect()), QRegion(1, 0, 3, 1));
    EXPECT_EQ(x11::opaquePixels(image, image.rect(), 128), QRegion(3, 0, 1, 1));
}

// A change of shape is what the shown pixels became, taken from what they
// were: every pixel that stopped or started being shown, and nothing else,
// in widths that do and do not fill whole chunks of a row.
TEST(ShapeChangeTest, TakesAwayAndAddsExactlyThePixelsThatTurnedShownOrHidden) {
    struct Case {
        int width;
        QPoint shift;  // where the pattern moved between before and after
    };
    for (const Case& c : {Case{8, {1, 0}}, Case{37, {1, 0}}, Case{37, {-3, 1}}, Case{70, {0, 0}}, Case{70, {9, -2}}}) {
        // Noise in colour everywhere (so rows differ), shown or not in blobs.
        auto pattern = [&](QPoint shift, unsigned seed) {
            QImage image(c.width, 12, QImage::Format_ARGB32_Premultiplied);
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x) {
                    const int px = x - shift.x(), py = y - shift.y();
                    const bool shown = ((px / 3 + py / 2) % 4 == 0) || (px > 20 && px < 29 && py > 3);
                    const unsigned noise = (unsigned(x) * 73u + unsigned(y) * 151u + seed) % 120u;
                    image.setPixel(x, y, shown ? qRgba(int(noise), 40, 90, 255) : qRgba(int(noise) / 2, 0, 0, 120));
                }
            return image;
        };
        const QImage before = pattern({0, 0}, 1), after = pattern(c.shift, 7);
        // The before pixels as the strip keeps them: a copy of the area alone.
        const QRect area(0, 1, c.width, 10);
        const QImage copied = before.copy(area);
        x11::ShapeChange change;
        x11::addShapeChange(copied, area.topLeft(), after, area, 128, change);
        QRegion gone, added;
        for (const QRect& r : change.gone) gone += r;
        for (const QRect& r : change.added) added += r;
        const QRegion was = x11::opaquePixels(before, area, 128), now = x11::opaquePixels(after, area, 128);
        EXPECT_EQ(gone, was - now) << "width " << c.width;
        EXPECT_EQ(added, now - was) << "width " << c.width;
        qint64 goneCount = 0, addedCount = 0;
        for (const QRect& r : gone) goneCount += qint64(r.width()) * r.height();
        for (const QRect& r : added) addedCount += qint64(r.width()) * r.height();
        EXPECT_EQ(change.goneCount, goneCount) << "width " << c.width;
        EXPECT_EQ(change.addedCount, addedCount) << "width " << c.width;
    }
}

// The painter on a surface of device pixels at fractional and double scales:
// sprites on whole device pixels, all of one width wherever they stand, in
// their own colours only, resting on the floor; nothing painted outside.
TEST(DevicePixelsTest, SpritesLandOnWholeDevicePixelsAtEveryScale) {
    struct Case {
        double dpr, x;
    };
    for (const Case c : {Case{1.5, 30}, Case{1.5, 30.4}, Case{1.5, 30.9}, Case{2, 30.3}, Case{1.25, 31.7}}) {
        SCOPED_TRACE(testing::Message() << "dpr " << c.dpr << " x " << c.x);
        RootLayer root;
        ImageLayer sprite;
        standRedBlue(sprite, c.x);
        root.addSublayer(sprite);
        const int height = 60;
        QImage surface(int(std::ceil(200 * c.dpr)), int(std::ceil(height * c.dpr)), QImage::Format_ARGB32_Premultiplied);
        surface.fill(Qt::transparent);
        PaintCaches caches;
        {
            QPainter p(&surface);
            paintLayers(p, root, QRect(0, 0, 200, height), height, c.dpr, caches);
        }
        const QRect expected = spriteDevicePixels(QRectF(c.x, height - 10, 20, 10), c.dpr);
        EXPECT_EQ(expected.width(), std::lround(20 * c.dpr));
        EXPECT_EQ(expected.bottom(), surface.height() - 1) << "on the floor";
        int red = 0, blue = 0;
        for (int y = 0; y < surface.height(); ++y)
            for (int x = 0; x < surface.width(); ++x) {
                const QRgb px = surface.pixel(x, y);
                if (!expected.contains(x, y)) {
                    ASSERT_EQ(qAlpha(px), 0) << "painted outside at " << x << "," << y;
                    continue;
                }
                ASSERT_TRUE(px == qRgb(255, 0, 0) || px == qRgb(0, 0, 255)) << "blended at " << x << "," << y;
                (px == qRgb(255, 0, 0) ? red : blue) += 1;
            }
        // Nearest-neighbour halves: equal, or one column apart on an odd width.
        EXPECT_LE(std::abs(red - blue), expected.height());
        // The shape a shaped window gets is exactly these pixels.
        EXPECT_EQ(x11::opaquePixels(surface, surface.rect()), QRegion(expected));
    }
}

TEST(DevicePixelsTest, DamageInPointsCoversEveryDevicePixelItTouches) {
    EXPECT_EQ(devicePixels(QRectF(1, 1, 3, 2), 1.5), QRect(1, 1, 5, 4));  // 1.5 .. 6, 1.5 .. 4.5
    EXPECT_EQ(devicePixels(QRegion(2, 2, 2, 2), 2), QRegion(4, 4, 4, 4));
    EXPECT_EQ(devicePixels(QRegion(2, 2, 2, 2), 1), QRegion(2, 2, 2, 2));
}

}  // namespace
}  // namespace pawlane

namespace pawlane {
namespace {

using x11::QtStripWindow;

// What tells a tick whether a layer needs repainting: its look changes when
// and only when its pixels would, and a sprite shown whole and crisp may come
// from the server's copy.
TEST(LayerLookTest, ChangesWhenThePixelsWouldAndOnlyThen) {
    struct Case {
        const char* what;
        std::function<void(ImageLayer&)> change;
        int steps;
        bool changes;
    };
    const Case cases[] = {
        {"a third of a point", [](ImageLayer& l) { l.setPosition({30.3, 0}); }, kFadeSteps, false},
        {"a whole point", [](ImageLayer& l) { l.setPosition({31, 0}); }, kFadeSteps, true},
        {"a fade within one step", [](ImageLayer& l) { l.setOpacity(0.98); }, kFadeSteps, false},
        {"a fade of a step", [](ImageLayer& l) { l.setOpacity(0.9); }, kFadeSteps, true},
        {"another frame", [](ImageLayer& l) { l.setContents(Image(2, 1, {0, 255, 0, 255, 0, 0, 255, 255})); },
         kFadeSteps, true},
        {"mirrored", [](ImageLayer& l) { l.setMirrored(true); }, kFadeSteps, true},
        {"faded but above half, shown whole", [](ImageLayer& l) { l.setOpacity(0.6); }, 1, false},
        {"faded below half, gone", [](ImageLayer& l) { l.setOpacity(0.4); }, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RootLayer root;
        ImageLayer sprite;
        standRedBlue(sprite, 30);
        root.addSublayer(sprite);
        PaintCaches caches;
        std::vector<LayerLook> before, after;
        collectLooks(root, 60, 1, c.steps, caches, before);
        c.change(sprite);
        collectLooks(root, 60, 1, c.steps, caches, after);
        EXPECT_EQ(before != after, c.changes);
    }
}

TEST(LayerLookTest, WhatTheServerCanKeepACopyOf) {
    struct Case {
        const char* what;
        Image contents;
        double opacity;
        bool copied, crisp;
    };
    const Case cases[] = {
        {"opaque pixels", redBlue(), 1, true, true},
        {"faded", redBlue(), 0.5, false, false},
        {"a half-clear pixel: alone only", Image(2, 1, {255, 0, 0, 255, 0, 0, 128, 128}), 1, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RootLayer root;
        ImageLayer sprite;
        sprite.setContents(c.contents);
        sprite.setNearestFilter(true);
        sprite.setBounds({20, 10});
        sprite.setOpacity(c.opacity);
        root.addSublayer(sprite);
        PaintCaches caches;
        std::vector<LayerLook> looks;
        collectLooks(root, 60, 1, kFadeSteps, caches, looks);
        ASSERT_EQ(looks.size(), 1u);
        EXPECT_EQ(!looks[0].image.isNull(), c.copied);
        EXPECT_EQ(looks[0].crisp, c.crisp);
        if (c.copied) {
            EXPECT_EQ(QRect(looks[0].imageAt, looks[0].image.size()), looks[0].device);
        }
    }
}

// The pets' marks are pixel art: at every scale of the screen each mark's
// pixels are its colour or clear, nothing blended at the edges, and it sits
// centred in its bounds.
TEST(LayerLookTest, MarksAreWholePixelsCentredInTheirBounds) {
    (void)testApp();  // text other than the marks needs the application's fonts
    for (const char* mark : {"z Z", "!", "\u2665", "\u266A"})
        for (const double dpr : {1.0, 1.25, 1.5, 2.0}) {
            SCOPED_TRACE(std::string(mark) + " at x" + std::to_string(dpr));
            RootLayer root;
            TextLayer text;
            text.setString(mark);
            text.setFontSize(15);
            text.setColor({0.95, 0.6, 0.2, 1});
            text.setAnchor({0, 0});
            text.setBounds({90, 24});
            text.setPosition({40.3, 30.6});
            root.addSublayer(text);
            PaintCaches caches;
            std::vector<LayerLook> looks;
            collectLooks(root, 60, dpr, kFadeSteps, caches, looks);
            ASSERT_EQ(looks.size(), 1u);
            const QImage& alone = looks[0].image;
            ASSERT_FALSE(alone.isNull());
            const QRgb ink = QColor::fromRgbF(0.95f, 0.6f, 0.2f).rgba();
            QRect inked;
            for (int y = 0; y < alone.height(); ++y)
                for (int x = 0; x < alone.width(); ++x) {
                    const QRgb px = alone.pixel(x, y);
                    if (qAlpha(px) == 0) continue;
                    ASSERT_EQ(px, ink) << "blended at " << x << "," << y;
                    inked |= QRect(x, y, 1, 1);
                }
            ASSERT_FALSE(inked.isEmpty());
            inked.translate(looks[0].imageAt);
            const QRect bounds = looks[0].device;
            EXPECT_TRUE(bounds.contains(inked));
            EXPECT_LE(std::abs((inked.left() - bounds.left()) - (bounds.right() - inked.right())), 2);
            EXPECT_LE(std::abs((inked.top() - bounds.top()) - (bounds.bottom() - inked.bottom())), 2);
            EXPECT_GE(inked.height(), int(10 * dpr)) << "about a bold face's height at this size";
        }
    // A name made of the same letters is a name: it keeps the font's smooth edges.
    RootLayer root;
    TextLayer name;
    name.setString("Zz");
    name.setFontSize(15);
    name.setColor({1, 1, 1, 1});
    name.setBounds({90, 24});
    root.addSublayer(name);
    PaintCaches caches;
    std::vector<LayerLook> looks;
    collectLooks(root, 60, 1, kFadeSteps, caches, looks);
    ASSERT_EQ(looks.size(), 1u);
    int blended = 0;
    for (int y = 0; y < looks[0].image.height(); ++y)
        for (int x = 0; x < looks[0].image.width(); ++x) {
            const int a = qAlpha(looks[0].image.pixel(x, y));
            blended += a > 0 && a < 255;
        }
    EXPECT_GT(blended, 0);
}

// Text, faded or not, is drawn on nothing exactly as it lands on the strip.
TEST(LayerLookTest, TextAloneIsThePixelsTheStripShows) {
    for (const double opacity : {1.0, 0.55}) {
        SCOPED_TRACE(opacity);
        RootLayer root;
        TextLayer text;
        text.setString("z Z");
        text.setFontSize(12);
        text.setBounds({30, 16});
        text.setPosition({40.3, 30.6});
        text.setOpacity(opacity);
        root.addSublayer(text);
        PaintCaches caches;
        std::vector<LayerLook> looks;
        collectLooks(root, 60, 1.5, kFadeSteps, caches, looks);
        ASSERT_EQ(looks.size(), 1u);
        ASSERT_FALSE(looks[0].image.isNull());
        EXPECT_FALSE(looks[0].crisp);
        QImage surface(300, 90, QImage::Format_ARGB32_Premultiplied);
        surface.fill(Qt::transparent);
        {
            QPainter p(&surface);
            paintLayers(p, root, QRect(0, 0, 200, 60), 60, 1.5, caches);
        }
        const QImage& alone = looks[0].image;
        int painted = 0;
        for (int y = 0; y < surface.height(); ++y)
            for (int x = 0; x < surface.width(); ++x) {
                const QPoint inAlone = QPoint(x, y) - looks[0].imageAt;
                const QRgb expected = alone.rect().contains(inAlone) ? alone.pixel(inAlone) : 0;
                ASSERT_EQ(surface.pixel(x, y), expected) << "at " << x << "," << y;
                painted += qAlpha(expected) > 0;
            }
        EXPECT_GT(painted, 20);
    }
}

// A napping pet's "z Z" bobs between pixels and pulses: each fade step is
// one image wherever the bounds fall, so the server is sent each once, and
// each lands where painting puts the mark.
TEST(LayerLookTest, ABobbingMarkIsOneImageAFadeStep) {
    for (const double dpr : {1.0, 1.5}) {
        SCOPED_TRACE(dpr);
        RootLayer root;
        TextLayer text;
        text.setString("z Z");
        text.setFontSize(12);
        text.setBounds({30, 16});
        root.addSublayer(text);
        PaintCaches caches;
        std::map<int, qint64> imageOfStep;
        for (int k = 0; k < 40; ++k) {
            text.setPosition({40 + 0.13 * k, 30 + 2 * std::sin(0.7 * k)});
            text.setOpacity(0.55 + 0.4 * std::sin(0.9 * k));
            std::vector<LayerLook> looks;
            collectLooks(root, 60, dpr, kFadeSteps, caches, looks);
            ASSERT_EQ(looks.size(), 1u);
            const LayerLook& look = looks[0];
            ASSERT_FALSE(look.image.isNull());
            const auto [known, added] = imageOfStep.emplace(look.opacityStep, look.image.cacheKey());
            EXPECT_EQ(known->second, look.image.cacheKey()) << "step " << look.opacityStep << " drawn anew";
            QImage surface(int(120 * dpr), int(60 * dpr), QImage::Format_ARGB32_Premultiplied);
            surface.fill(Qt::transparent);
            {
                QPainter p(&surface);
                paintLayers(p, root, QRect(0, 0, 120, 60), 60, dpr, caches);
            }
            for (int y = 0; y < surface.height(); ++y)
                for (int x = 0; x < surface.width(); ++x) {
                    const QPoint inAlone = QPoint(x, y) - look.imageAt;
                    const QRgb expected = look.image.rect().contains(inAlone) ? look.image.pixel(inAlone) : 0;
                    ASSERT_EQ(surface.pixel(x, y), expected) << "tick " << k << " at " << x << "," << y;
                }
        }
        EXPECT_GE(imageOfStep.size(), 8u) << "the pulse went through its steps";
    }
}

// A sprite whose left half is red and right half clear, with a "z Z" moved
// beside it or onto it: the strip's pixels are what painting the whole tree
// gives, whether the two are laid together from their own images or not.
TEST(LayerLookTest, TextBesideOrOnASpriteLandsAsPainted) {
    struct Case {
        const char* what;
        double textX;
        bool layable;
    };
    const Case cases[] = {
        {"over the sprite's clear half", 68, true},
        {"over its red half", 28, false},
    };
    QApplication& application = testApp();
    (void)application;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QtStripWindow strip;
        strip.setFrameSource([] { return RectF{0, 0, 200, 60}; });
        strip.refreshFrame();
        ImageLayer sprite;
        sprite.setContents(Image(2, 1, {255, 0, 0, 255, 0, 0, 0, 0}));
        sprite.setNearestFilter(true);
        sprite.setAnchor({0, 0});
        sprite.setBounds({80, 24});
        sprite.setPosition({10, 0});
        TextLayer text;
        text.setString("z Z");
        text.setFontSize(10);
        text.setBounds({24, 14});
        text.setPosition({c.textX, 10});
        strip.rootLayer().addSublayer(sprite);
        strip.rootLayer().addSublayer(text);
        strip.commit();
        // Moved by a pixel: only the area of the two is repainted.
        text.setPosition({c.textX + 1, 11});
        strip.commit();

        PaintCaches caches;
        std::vector<LayerLook> looks;
        collectLooks(strip.rootLayer(), 60, 1, kFadeSteps, caches, looks);
        ASSERT_EQ(looks.size(), 2u);
        ASSERT_FALSE(looks[1].image.isNull());
        EXPECT_EQ(layableTogether({&looks[0], &looks[1]}, looks[1].device.adjusted(-1, -1, 1, 1)), c.layable);

        QImage painted(strip.buffer().size(), QImage::Format_ARGB32_Premultiplied);
        painted.fill(Qt::transparent);
        {
            QPainter p(&painted);
            paintLayers(p, strip.rootLayer(), QRect(0, 0, 200, 60), 60, 1, caches);
        }
        for (int y = 0; y < painted.height(); ++y)
            for (int x = 0; x < painted.width(); ++x)
                ASSERT_EQ(strip.buffer().pixel(x, y), painted.pixel(x, y)) << "at " << x << "," << y;
    }
}

}  // namespace
}  // namespace pawlane

namespace pawlane {
namespace {

using x11::QtStripWindow;

// When the strip's window is mapped: only when wanted and not under a full
// screen window, and, shaped, only with something painted.
TEST(StripShowingTest, MappedOrNot) {
    using x11::Showing;
    struct Case {
        Showing showing;
        bool wanted, underFullScreen, showsNothing, mapped;
    };
    const Case cases[] = {
        {Showing::QtOnly, true, false, false, true},
        {Showing::QtOnly, true, false, true, true},
        {Showing::QtOnly, false, false, false, false},
        {Showing::QtOnly, true, true, false, false},
        {Showing::Translucent, true, false, false, true},
        {Showing::Translucent, true, false, true, true},
        {Showing::Translucent, false, false, false, false},
        {Showing::Translucent, true, true, false, false},
        {Showing::Shaped, true, false, false, true},
        {Showing::Shaped, true, false, true, false},
        {Showing::Shaped, false, false, false, false},
        {Showing::Shaped, true, true, false, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(x11::mappedWhen(c.showing, c.wanted, c.underFullScreen, c.showsNothing), c.mapped)
            << "showing " << int(c.showing) << " wanted " << c.wanted << " under full screen "
            << c.underFullScreen << " shows nothing " << c.showsNothing;
}

}  // namespace
}  // namespace pawlane
