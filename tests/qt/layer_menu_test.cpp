// The status menu as popups of the layer strip, against the stand-in
// compositor: made on the strip's layer surface at the pointer with the
// press's grab, choosing runs an action once and closes every level, greyed
// rows do nothing, submenus open as child popups, a dismissal closes all, the
// keys work, and titles are drawn as written.
#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPalette>

#include <linux/input-event-codes.h>

#include <cmath>
#include <memory>

#include "fake_compositor.h"
#include "qt_app.h"
#include "wayland/connection.h"
#include "wayland/layer_strip.h"
#include "wayland/menu_popup.h"
#include "xdg-shell-client-protocol.h"

namespace pawlane::wayland {
namespace {

MenuEntry item(const std::string& title, std::function<void()> action, char key = 0) {
    MenuEntry e;
    e.title = title;
    e.action = std::move(action);
    e.keyEquivalent = key;
    return e;
}

// Opens the menu on a right press, as the app does.
class MenuOpener final : public StripPointerHandler {
public:
    void mouseDown(PointF, int) override {}
    void mouseDragged(PointF) override {}
    void mouseUp(PointF, int) override {}
    void contextMenu(PointF p) override { opened = strip->popUpMenu(menu, p); }
    LayerStrip* strip = nullptr;
    Menu menu;
    bool opened = false;
};

class LayerMenuTest : public ::testing::Test {
protected:
    explicit LayerMenuTest(int scale = 1, bool fractional = false, bool keyboard = true)
        : compositor(test::FakeCompositor::Options{.seat = true, .keyboard = keyboard, .fractionalScale = fractional}) {
        testApp();
        compositor.setOutputScale(0, scale);
        connection = Connection::open(compositor.takeClientFd());
        EXPECT_TRUE(connection && connection->wmBase());
        strip = std::make_unique<LayerStrip>(*connection, "", QPoint());
        strip->setFrameSource([] { return RectF{0, 0, 640, 40}; });
        strip->refreshFrame();
        strip->setHitAreas({{0, 0, 640, 40}}, {0, 0});
        opener.strip = strip.get();
        opener.menu = {item("Cats & Dogs", [this] { ++runs["cats"]; }), MenuEntry::makeSeparator(),
                       item("Greyed", [this] { ++runs["greyed"]; }), item("Pack", nullptr),
                       item("Hide Pets", [this] { ++runs["hide"]; }, 'h'), item("Quit", [this] { ++runs["quit"]; }, 'q')};
        opener.menu[2].enabled = false;
        opener.menu[3].checked = true;
        opener.menu[3].submenu = {item("One", [this] { ++runs["one"]; }), item("Two", [this] { ++runs["two"]; })};
        strip->setPointerHandler(&opener);
        strip->setShown(true);
        settle();
    }
    // A popup takes three legs: made, configured, drawn.
    void settle() {
        for (int i = 0; i < 3; ++i) connection->roundtrip();
    }
    // A right press on the strip at (x, y), y down; its serial.
    uint32_t rightClick(double x, double y) {
        compositor.pointerEnter(x, y);
        const uint32_t serial = compositor.pointerButton(BTN_RIGHT, true);
        settle();
        compositor.pointerButton(BTN_RIGHT, false);
        settle();
        return serial;
    }
    // The pointer onto a row of an open level, moved there.
    void pointAt(int popup, int level, int row) {
        const QPointF at = strip->menuPopup()->layout(level).rows[size_t(row)].center();
        compositor.pointerEnterPopup(popup, at.x(), at.y());
        compositor.pointerMotion(at.x(), at.y());
        settle();
    }
    void click() {
        compositor.pointerButton(BTN_LEFT, true);
        compositor.pointerButton(BTN_LEFT, false);
        settle();
    }
    bool allDestroyed() const {
        for (const auto& popup : compositor.popups())
            if (!popup.destroyed) return false;
        return true;
    }

    test::FakeCompositor compositor;
    std::unique_ptr<Connection> connection;
    std::unique_ptr<LayerStrip> strip;
    MenuOpener opener;
    std::map<std::string, int> runs;
};

TEST_F(LayerMenuTest, OpensOnTheLayerSurfaceAtThePointerWithThePressGrab) {
    EXPECT_FALSE(strip->popUpMenu(opener.menu, {10, 10})) << "no press to grab with: left to the caller";

    const uint32_t press = rightClick(115, 30);
    ASSERT_TRUE(opener.opened);
    auto popups = compositor.popups();
    ASSERT_EQ(popups.size(), 1u);
    EXPECT_TRUE(popups[0].onLayer);
    EXPECT_EQ(popups[0].parent, -1);
    ASSERT_TRUE(popups[0].grabSerial.has_value());
    EXPECT_EQ(*popups[0].grabSerial, press);
    EXPECT_EQ(popups[0].anchorRect, QRect(115, 30, 1, 1));
    // Upward from the bottom strip, kept on the output.
    EXPECT_EQ(popups[0].gravity, uint32_t(XDG_POSITIONER_GRAVITY_TOP_RIGHT));
    for (uint32_t kept : {XDG_POSITIONER_CONSTRAINT_ADJUSTMENT_SLIDE_X, XDG_POSITIONER_CONSTRAINT_ADJUSTMENT_SLIDE_Y,
                          XDG_POSITIONER_CONSTRAINT_ADJUSTMENT_FLIP_Y})
        EXPECT_TRUE(popups[0].constraints & kept) << kept;
    const QSize size = strip->menuPopup()->layout(0).size;
    EXPECT_EQ(popups[0].size, size);
    EXPECT_EQ(popups[0].pixels.size(), size) << "drawn once configured";
    EXPECT_FALSE(connection->broken());
}

TEST_F(LayerMenuTest, ReleasingOnAnItemRunsItOnceAndClosesEveryLevel) {
    rightClick(115, 30);
    pointAt(0, 0, 3);  // the submenu opens too
    ASSERT_EQ(compositor.popups().size(), 2u);
    pointAt(0, 0, 0);
    click();
    EXPECT_EQ(runs["cats"], 1);
    EXPECT_TRUE(allDestroyed());
    EXPECT_EQ(strip->menuPopup(), nullptr);
    click();
    EXPECT_EQ(runs["cats"], 1) << "nothing more once closed";
    EXPECT_FALSE(connection->broken());
}

TEST_F(LayerMenuTest, SeparatorsAndGreyedItemsDoNothing) {
    rightClick(115, 30);
    for (int row : {1, 2}) {
        pointAt(0, 0, row);
        click();
        EXPECT_NE(strip->menuPopup(), nullptr) << "row " << row;
        EXPECT_EQ(strip->menuPopup()->highlighted(0), -1) << "row " << row;
    }
    EXPECT_EQ(runs["greyed"], 0);
    EXPECT_FALSE(compositor.popups()[0].destroyed);
}

TEST_F(LayerMenuTest, OnlyTheOpeningClicksReleaseChoosesNothing) {
    // Slid under the pointer by the compositor, the menu gets the release.
    compositor.pointerEnter(115, 30);
    compositor.pointerButton(BTN_RIGHT, true);
    settle();
    const QPointF row = strip->menuPopup()->layout(0).rows[0].center();
    compositor.pointerEnterPopup(0, row.x(), row.y());
    compositor.pointerButton(BTN_RIGHT, false);
    settle();
    EXPECT_EQ(runs["cats"], 0);
    ASSERT_NE(strip->menuPopup(), nullptr);
    click();  // a click of its own, where the pointer stands
    EXPECT_EQ(runs["cats"], 1);

    // Released on the strip, then a jump onto the row (a tablet, a
    // pointer warped): the enter alone, no motion.
    rightClick(115, 30);
    compositor.pointerEnterPopup(1, row.x(), row.y());
    click();
    EXPECT_EQ(runs["cats"], 2);
}

TEST_F(LayerMenuTest, ASubmenuIsAChildPopupBesideItsRow) {
    rightClick(115, 30);
    pointAt(0, 0, 3);
    auto popups = compositor.popups();
    ASSERT_EQ(popups.size(), 2u);
    EXPECT_EQ(popups[1].parent, 0);
    EXPECT_FALSE(popups[1].onLayer);
    EXPECT_FALSE(popups[1].grabSerial.has_value());
    EXPECT_EQ(popups[1].anchorRect, strip->menuPopup()->layout(0).rows[3].toAlignedRect());
    EXPECT_EQ(popups[1].anchor, uint32_t(XDG_POSITIONER_ANCHOR_TOP_RIGHT));
    EXPECT_EQ(popups[1].pixels.size(), strip->menuPopup()->layout(1).size) << "drawn once configured";

    // On to another row of the first level: the submenu goes.
    pointAt(0, 0, 0);
    EXPECT_TRUE(compositor.popups()[1].destroyed);
    EXPECT_FALSE(compositor.popups()[0].destroyed);
    // Back, and into it.
    pointAt(0, 0, 3);
    ASSERT_EQ(compositor.popups().size(), 3u);
    pointAt(2, 1, 1);
    click();
    EXPECT_EQ(runs["two"], 1);
    EXPECT_TRUE(allDestroyed());
}

TEST_F(LayerMenuTest, ADismissalClosesAllAndTheNextRightClickOpensAgain) {
    rightClick(115, 30);
    pointAt(0, 0, 3);
    compositor.sendPopupDone(0);
    settle();
    EXPECT_TRUE(allDestroyed());
    EXPECT_EQ(strip->menuPopup(), nullptr);

    const uint32_t press = rightClick(300, 20);
    const auto popups = compositor.popups();
    ASSERT_EQ(popups.size(), 3u);
    EXPECT_EQ(popups[2].grabSerial, press);
    EXPECT_EQ(popups[2].anchorRect, QRect(300, 20, 1, 1));
    EXPECT_FALSE(connection->broken());
}

TEST_F(LayerMenuTest, APressOnTheStripClosesTheMenuAndAnActionMayHideTheStrip) {
    rightClick(115, 30);
    compositor.pointerEnter(400, 30);
    click();
    EXPECT_TRUE(allDestroyed());

    opener.menu[0].action = [this] { strip->setShown(false); };
    rightClick(115, 30);
    pointAt(1, 0, 0);
    click();
    EXPECT_FALSE(strip->isShown());
    EXPECT_TRUE(allDestroyed());
    EXPECT_FALSE(connection->broken());
}

TEST_F(LayerMenuTest, Keys) {
    rightClick(115, 30);
    MenuPopup& menu = *strip->menuPopup();
    auto press = [this](uint32_t code) {
        compositor.key(code, true);
        compositor.key(code, false);
        settle();
    };
    press(KEY_DOWN);
    EXPECT_EQ(menu.highlighted(0), 0);
    press(KEY_DOWN);
    EXPECT_EQ(menu.highlighted(0), 3) << "past the separator and the greyed row";
    press(KEY_RIGHT);
    ASSERT_EQ(menu.levels(), 2);
    EXPECT_EQ(menu.highlighted(1), 0);
    press(KEY_LEFT);
    EXPECT_EQ(menu.levels(), 1);
    press(KEY_UP);
    EXPECT_EQ(menu.highlighted(0), 0);
    // Ctrl+H anywhere in the tree.
    compositor.modifiers(1u << 2);
    press(KEY_H);
    EXPECT_EQ(runs["hide"], 1);
    EXPECT_TRUE(allDestroyed());

    compositor.modifiers(0);
    rightClick(115, 30);
    press(KEY_ESC);
    EXPECT_TRUE(allDestroyed());
    EXPECT_EQ(runs["cats"], 0);
    rightClick(115, 30);
    press(KEY_DOWN);
    press(KEY_ENTER);
    EXPECT_EQ(runs["cats"], 1);
    // Up with no row lit lights the last; a key acts as it goes down, once.
    rightClick(115, 30);
    compositor.key(KEY_UP, true);
    settle();
    EXPECT_EQ(strip->menuPopup()->highlighted(0), 5);
    compositor.key(KEY_UP, false);
    settle();
    EXPECT_EQ(strip->menuPopup()->highlighted(0), 5);
    press(KEY_ESC);
    EXPECT_TRUE(allDestroyed());
}

TEST_F(LayerMenuTest, CtrlHeldWhenTheKeyboardLeftIsNotHeldAfter) {
    // Without a keymap Ctrl comes from the modifiers event; with one, from the keymap's state.
    for (bool keymap : {false, true}) {
        SCOPED_TRACE(keymap ? "keymap" : "no keymap");
        runs.clear();
        if (keymap)
            compositor.setKeymap("xkb_keymap { xkb_keycodes { include \"evdev+aliases(qwerty)\" }; "
                                 "xkb_types { include \"complete\" }; xkb_compat { include \"complete\" }; "
                                 "xkb_symbols { include \"pc+us\" }; };");
        rightClick(115, 30);
        compositor.modifiers(1u << 2);
        compositor.keyboardLeave(int(compositor.popups().size()) - 1);
        compositor.key(KEY_H, true);
        compositor.key(KEY_H, false);
        settle();
        EXPECT_EQ(runs["hide"], 0) << "a plain H, not Ctrl+H";
        compositor.key(KEY_ESC, true);
        compositor.key(KEY_ESC, false);
        settle();
        ASSERT_TRUE(allDestroyed());
    }
}

TEST_F(LayerMenuTest, AHighlightWhileTheCompositorHoldsEveryBufferIsShownWhenOneComesBack) {
    compositor.holdPopupBuffers();
    rightClick(115, 30);
    const MenuLayout& layout = strip->menuPopup()->layout(0);
    pointAt(0, 0, 0);
    for (int row : {4, 5}) {
        const QPointF at = layout.rows[size_t(row)].center();
        compositor.pointerMotion(at.x(), at.y());
    }
    settle();
    const auto litAt = [&](int row) {
        const QImage& shown = compositor.popups()[0].pixels;
        const QPoint inside = layout.rows[size_t(row)].topLeft().toPoint() + QPoint(2, 1);
        return shown.pixelColor(inside) == QGuiApplication::palette().color(QPalette::Highlight);
    };
    EXPECT_TRUE(litAt(4)) << "the last frame a buffer was free for";
    compositor.releaseBuffers();
    settle();
    EXPECT_TRUE(litAt(5));
    EXPECT_FALSE(litAt(4));
}

TEST_F(LayerMenuTest, KeyEquivalentsFollowTheKeyboardsLayout) {
    // French: the key where a US keyboard has A types Q. Of two layouts the
    // first is in use. Each menu binds the keyboard anew, with the keymap of
    // the moment: the second one must not go on with the French.
    struct Case {
        const char* keycodes;
        const char* symbols;
        uint32_t other, quit;
    };
    for (const Case& c : {Case{"azerty", "pc+fr", KEY_Q, KEY_A}, Case{"qwerty", "pc+us+fr:2", KEY_A, KEY_Q}}) {
        SCOPED_TRACE(c.symbols);
        runs.clear();
        compositor.setKeymap(std::string("xkb_keymap { xkb_keycodes { include \"evdev+aliases(") + c.keycodes +
                             ")\" }; xkb_types { include \"complete\" }; xkb_compat { include \"complete\" }; "
                             "xkb_symbols { include \"" + c.symbols + "\" }; };");
        rightClick(115, 30);
        compositor.modifiers(1u << 2);
        for (auto [code, quits] : {std::pair{c.other, 0}, std::pair{c.quit, 1}}) {
            compositor.key(code, true);
            compositor.key(code, false);
            settle();
            EXPECT_EQ(runs["quit"], quits) << "after the key " << code;
        }
        EXPECT_TRUE(allDestroyed());
    }
}

class LayerMenuScaleTest : public LayerMenuTest {
protected:
    LayerMenuScaleTest() : LayerMenuTest(2) {}
};

TEST_F(LayerMenuScaleTest, CrispAtTheOutputScaleAndTitlesDrawnAsWritten) {
    opener.menu[0].title = "&Hide";
    rightClick(115, 30);
    const auto popups = compositor.popups();
    ASSERT_EQ(popups.size(), 1u);
    const MenuLayout& layout = strip->menuPopup()->layout(0);
    EXPECT_EQ(popups[0].scale, 2);
    ASSERT_EQ(popups[0].pixels.size(), layout.size * 2);

    // The ink of the first title reaches as far as "&Hide" does, past where
    // "Hide" alone would end: the "&" is drawn, not taken for an access key.
    const QFontMetricsF fm(QGuiApplication::font());
    const QImage& shown = popups[0].pixels;
    const QRect row = QRectF(layout.rows[0].topLeft() * 2, layout.rows[0].size() * 2).toAlignedRect();
    const QRgb background = shown.pixel(row.left() + 2, row.top() + 1);
    int inkRight = -1;
    for (int y = row.top(); y <= row.bottom(); ++y)
        for (int x = row.left(); x <= row.right(); ++x)
            if (shown.pixel(x, y) != background) inkRight = std::max(inkRight, x);
    EXPECT_GT(inkRight, 2 * (layout.textX + fm.horizontalAdvance("Hide")) + 2);
    EXPECT_LE(inkRight, 2 * (layout.textX + fm.horizontalAdvance("&Hide")) + 2);
    EXPECT_EQ(menuRowText("a\tb & c\nd"), "a b & c d");
}

class LayerMenuFractionalTest : public LayerMenuTest {
protected:
    LayerMenuFractionalTest() : LayerMenuTest(1, true) {
        compositor.sendPreferredScale(180);
        settle();
    }
};

TEST_F(LayerMenuFractionalTest, LevelsInWholeDevicePixelsAtTheStripsScale) {
    rightClick(115, 30);
    pointAt(0, 0, 3);  // lights the row and opens its submenu
    const auto popups = compositor.popups();
    ASSERT_EQ(popups.size(), 2u);
    for (int level : {0, 1}) {
        const QSize size = strip->menuPopup()->layout(level).size;
        EXPECT_EQ(popups[level].scale, 1) << level;
        EXPECT_EQ(popups[level].destination, size) << level;
        EXPECT_EQ(popups[level].pixels.size(), QSize(std::lround(size.width() * 1.5), std::lround(size.height() * 1.5)))
            << level;
    }
    // Painted at that scale: the lit row is where the pointer is, in pixels.
    const MenuLayout& layout = strip->menuPopup()->layout(0);
    const QImage& shown = popups[0].pixels;
    // Right of the titles, shortcuts and arrows: the row's own colour.
    const auto at = [&](int row) {
        const QRectF r = layout.rows[size_t(row)];
        return shown.pixel((QPointF(r.right() - 3, r.center().y()) * 1.5).toPoint());
    };
    EXPECT_NE(at(3), at(0));
    EXPECT_EQ(at(3), QGuiApplication::palette().color(QPalette::Highlight).rgba());
}

// A seat with no keyboard: asking it for one is a protocol error that ends
// the connection, so the menu goes by the pointer alone.
class LayerMenuWithoutKeyboardTest : public LayerMenuTest {
protected:
    LayerMenuWithoutKeyboardTest() : LayerMenuTest(1, false, false) {}
};

TEST_F(LayerMenuWithoutKeyboardTest, ChosenByThePointerAndTheConnectionStands) {
    rightClick(115, 30);
    ASSERT_EQ(compositor.popups().size(), 1u);
    pointAt(0, 0, 0);
    click();
    EXPECT_EQ(runs["cats"], 1);
    EXPECT_TRUE(allDestroyed());
    EXPECT_FALSE(connection->broken());
}

}  // namespace
}  // namespace pawlane::wayland
