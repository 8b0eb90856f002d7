// The popup menu as a user meets it: pack rows with pets carry a check although
// they open submenus, names from data show every "&" with no access key, and
// Ctrl+H / Ctrl+Q reach their commands while the menu is open.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QInputDevice>
#include <QKeyEvent>
#include <QMenu>

#include "tray/tray_status_item.h"
#include "qt_app.h"

namespace pawlane {
namespace {

MenuEntry item(const std::string& title, std::function<void()> action = [] {}) {
    MenuEntry e;
    e.title = title;
    e.action = std::move(action);
    return e;
}

MenuEntry countRow(const std::string& title, bool checked) {
    MenuEntry row;
    row.title = title;
    row.checked = checked;
    for (const char* v : {"None", "1", "2", "3"}) row.submenu.push_back(item(v));
    return row;
}

// The row's leading part, where a check is drawn.
QImage checkColumn(QMenu& menu, QAction* action) {
    const QRect row = menu.actionGeometry(action);
    return menu.grab(QRect(row.x(), row.y(), std::min(row.height(), row.width()), row.height())).toImage();
}

class MenuPopup : public ::testing::Test {
protected:
    MenuPopup() { testApp(); }
    // Key events make Qt create its keyboard device as a child of the test's
    // application object, which is destroyed at exit after Qt's list of devices
    // is gone: the device goes while both still live.
    ~MenuPopup() override {
        for (const QInputDevice* device : QInputDevice::devices())
            if (device->parent() == qApp) delete device;
    }
};

TEST_F(MenuPopup, PackRowsWithPetsShowACheckBesideTheirSubmenu) {
    MenuEntry plainChecked = item("Follow Cursor");
    plainChecked.checked = true;
    const Menu entries{countRow("\U0001F415 Shiba  \u00B7  1", true), countRow("\U0001F431 Cat", false),
                       countRow("\U0001F98A Fox", false), plainChecked};
    QMenu menu;
    fillMenu(menu, entries);
    menu.ensurePolished();
    menu.adjustSize();

    QAction* shiba = menu.actions().at(0);
    QAction* cat = menu.actions().at(1);
    QAction* fox = menu.actions().at(2);
    ASSERT_NE(shiba->menu(), nullptr);
    EXPECT_TRUE(shiba->isCheckable() && shiba->isChecked());
    EXPECT_FALSE(cat->isChecked());

    const QImage checked = checkColumn(menu, shiba);
    const QImage empty = checkColumn(menu, cat);
    EXPECT_EQ(empty, checkColumn(menu, fox)) << "two unchecked rows look alike";
    EXPECT_NE(checked, empty) << "no check drawn on the row with pets";

    // Choosing inside the submenu still works; the title itself toggles nothing.
    shiba->menu()->actions().at(2)->trigger();
    EXPECT_TRUE(shiba->isChecked());
}

TEST_F(MenuPopup, NamesFromDataKeepEveryCharacterAndHaveNoAccessKey) {
    const char* names[] = {"Salt & Pepper", "R&D", "Mr_Whiskers", "&Rex", "Rex&", "A && B"};
    Menu entries;
    for (const char* name : names) {
        entries.push_back(item(name));
        entries.push_back(countRow(std::string("\U0001F43E ") + name, true));
    }
    QMenu menu;
    fillMenu(menu, entries);
    for (std::size_t i = 0; i < std::size(names); ++i) {
        QAction* plain = menu.actions().at(qsizetype(2 * i));
        QAction* row = menu.actions().at(qsizetype(2 * i + 1));
        for (QAction* a : {plain, row}) {
            EXPECT_TRUE(QKeySequence::mnemonic(a->text()).isEmpty()) << names[i];
            // What the menu draws: "&&" as one "&", nothing else taken away.
            EXPECT_EQ(QString(a->text()).replace(QStringLiteral("&&"), QStringLiteral("&")),
                      (a == row ? QStringLiteral("\U0001F43E ") : QString()) + QString::fromUtf8(names[i]));
        }
    }
}

TEST_F(MenuPopup, CtrlKeysTriggerTheirCommandsWhileTheMenuIsOpen) {
    int hides = 0, quits = 0, others = 0;
    MenuEntry hide = item("Hide Pets", [&] { ++hides; });
    hide.keyEquivalent = 'h';
    MenuEntry quit = item("Quit", [&] { ++quits; });
    quit.keyEquivalent = 'q';
    MenuEntry disabled = item("Up to 10 pets total", {});
    disabled.keyEquivalent = 'u';
    const Menu entries{countRow("\U0001F415 Shiba", false), item("Pause", [&] { ++others; }), hide, disabled, quit};

    struct Case {
        const char* what;
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        bool inSubmenu;
        int hides, quits;
        bool closes;
    } cases[] = {
        {"Ctrl+H", Qt::Key_H, Qt::ControlModifier, false, 1, 0, true},
        {"Ctrl+Q from an open submenu", Qt::Key_Q, Qt::ControlModifier, true, 0, 1, true},
        {"H alone", Qt::Key_H, Qt::NoModifier, false, 0, 0, false},
        {"Ctrl+Shift+H", Qt::Key_H, Qt::ControlModifier | Qt::ShiftModifier, false, 0, 0, false},
        {"Ctrl+U on a disabled item", Qt::Key_U, Qt::ControlModifier, false, 0, 0, false},
    };
    for (const Case& c : cases) {
        hides = quits = 0;
        QMenu menu;
        fillMenu(menu, entries);
        menu.popup(QPoint(100, 100));
        QMenu* target = &menu;
        if (c.inSubmenu) {
            target = menu.actions().at(0)->menu();
            target->popup(QPoint(300, 100));
        }
        QKeyEvent press(QEvent::KeyPress, c.key, c.mods);
        QApplication::sendEvent(target, &press);
        QApplication::processEvents();
        EXPECT_EQ(hides, c.hides) << c.what;
        EXPECT_EQ(quits, c.quits) << c.what;
        EXPECT_EQ(!menu.isVisible(), c.closes) << c.what;
        EXPECT_EQ(others, 0) << c.what;
        menu.close();
        if (target != &menu) target->close();
    }
}

}  // namespace
}  // namespace pawlane
