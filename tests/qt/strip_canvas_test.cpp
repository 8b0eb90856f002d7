// The strip's pixels apart from any window: the buffer's size at a scale,
// what a change of the tree repaints and reports, and pixels a host showed
// from elsewhere.
#include <gtest/gtest.h>

#include "canvas/strip_canvas.h"
#include "qt_app.h"

namespace pawlane {
namespace {

TEST(DeviceSizeTest, EveryDevicePixelTheStripTouches) {
    struct Case {
        QSize points;
        qreal dpr;
        QSize pixels;
    };
    for (const Case& c : {Case{{101, 50}, 1.3, {132, 65}}, Case{{200, 60}, 1.5, {300, 90}},
                          Case{{101, 61}, 1.25, {127, 77}}, Case{{200, 60}, 1, {200, 60}},
                          Case{{333, 45}, 2, {666, 90}}})
        EXPECT_EQ(deviceSize(c.points, c.dpr), c.pixels) << c.points.width() << " at " << c.dpr;
}

// 20 x 10 points of opaque red standing on the floor at x.
void standRed(ImageLayer& sprite, double x) {
    sprite.setContents(Image(1, 1, {255, 0, 0, 255}));
    sprite.setNearestFilter(true);
    sprite.setAnchor({0, 0});
    sprite.setBounds({20, 10});
    sprite.setPosition({x, 0});
}

class StripCanvasTest : public ::testing::Test {
protected:
    StripCanvasTest() {
        EXPECT_TRUE(canvas.layOut({200, 60}, 1, heap));
        canvas.root().addSublayer(sprite);
        standRed(sprite, 30);
        canvas.lookAgain();
        repaint({canvas.surface()});
    }
    std::vector<RepaintedArea> repaint(const std::vector<QRect>& points) {
        std::vector<RepaintedArea> areas = canvas.inDevicePixels(points);
        canvas.repaint(areas);
        return areas;
    }
    static QImage heap(QSize pixels) { return QImage(pixels, QImage::Format_ARGB32_Premultiplied); }

    QApplication& application = testApp();
    StripCanvas canvas;
    ImageLayer sprite;
};

TEST_F(StripCanvasTest, ALaidOutStripKeepsItsPixelsUntilItsSizeOrScaleChanges) {
    int asked = 0;
    auto counted = [&asked](QSize pixels) {
        ++asked;
        return heap(pixels);
    };
    EXPECT_FALSE(canvas.layOut({200, 60}, 1, counted));
    EXPECT_EQ(canvas.buffer().pixelColor(30, 59), QColor(Qt::red)) << "kept";
    EXPECT_TRUE(canvas.layOut({101, 50}, 1.3, counted));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(canvas.buffer().size(), QSize(132, 65));
    EXPECT_EQ(canvas.buffer().pixelColor(0, 0).alpha(), 0) << "cleared";
}

TEST_F(StripCanvasTest, AMoveRepaintsBothPlacesAndReportsOnlyTheRowsThatChanged) {
    EXPECT_TRUE(canvas.takeChanges().empty()) << "nothing reported";
    sprite.setPosition({30.3, 0});
    EXPECT_TRUE(canvas.takeChanges().empty()) << "the same pixels";

    sprite.setPosition({100, 0});
    const std::vector<QRect> changes = canvas.takeChanges();
    ASSERT_EQ(changes.size(), 2u) << "the old and new place, apart";
    std::vector<RepaintedArea> areas = repaint(changes);
    ASSERT_EQ(areas.size(), 2u);
    for (const RepaintedArea& area : areas) {
        EXPECT_FALSE(area.oldUnknown);
        EXPECT_EQ(area.before.size(), area.device.size());
        // A point of margin around the sprite is repainted, its rows alone changed.
        EXPECT_TRUE(area.device.contains(area.changedRows));
        EXPECT_EQ(area.changedRows.top(), 50);
        EXPECT_EQ(area.changedRows.bottom(), 59);
        EXPECT_EQ(area.changedRows.width(), area.device.width());
    }
    ASSERT_EQ(areas[0].device.topLeft(), QPoint(29, 49));
    EXPECT_EQ(areas[0].before.pixelColor(1, 1), QColor(Qt::red)) << "the old place as it was";
    EXPECT_EQ(areas[0].before.pixelColor(0, 0).alpha(), 0);
    EXPECT_EQ(canvas.buffer().pixelColor(30, 59).alpha(), 0);
    EXPECT_EQ(canvas.buffer().pixelColor(100, 59), QColor(Qt::red));

    // Repainted without a change: nothing to show.
    for (const RepaintedArea& area : repaint(changes)) EXPECT_TRUE(area.changedRows.isEmpty());
}

TEST_F(StripCanvasTest, PixelsShownFromElsewhereAreSentWholeAndCaughtUpWhenRead) {
    std::vector<PlacedImage> images;
    ASSERT_TRUE(canvas.imagesIn(QRect(20, 40, 40, 20), images));
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0].at, QPoint(30, 50));

    // The host showed the sprite's new place from its own copy.
    sprite.setPosition({100, 0});
    std::vector<QRect> changes = canvas.takeChanges();
    for (const QRect& r : changes) canvas.leaveBehind(r);
    EXPECT_EQ(canvas.buffer().pixelColor(100, 59).alpha(), 0) << "left behind";
    canvas.catchUp();
    EXPECT_EQ(canvas.buffer().pixelColor(100, 59), QColor(Qt::red));

    sprite.setPosition({140, 0});
    changes = canvas.takeChanges();
    for (const QRect& r : changes) canvas.leaveBehind(r);
    for (const RepaintedArea& area : repaint(changes)) {
        EXPECT_TRUE(area.oldUnknown);
        EXPECT_EQ(area.changedRows, area.device) << "sent whole";
    }
}

}  // namespace
}  // namespace pawlane
