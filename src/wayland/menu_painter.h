#pragma once
// The status menu's levels laid out and painted in points with Qt, apart from
// the popups that show them and the keys that move through them.
#include <QFont>
#include <QPalette>
#include <QRectF>
#include <QSize>
#include <QString>

#include <string>
#include <vector>

#include "menu/menu_tree.h"

class QPainter;

namespace pawlane::wayland {

// Above the first row and below the last, in points.
constexpr double kMenuFramePad = 4;

// Where each entry of one level goes, in points from the popup's top left.
struct MenuLayout {
    QSize size;
    std::vector<QRectF> rows;  // one for every entry, separators included
    double textX = 0;          // where titles start
    double titleWidth = 0;     // the widest title, as far as it is shown
    double shortcutRight = 0;  // where key equivalents end
    double arrowX = 0;         // where submenu arrows start
};

// The text a row shows: the title as written ("&" stays "&"), tabs and line
// breaks as spaces.
QString menuRowText(const std::string& title);
// "Ctrl+H" for 'h'.
QString menuShortcutText(char key);
// Whether choosing the entry does something: a separator, a greyed entry or
// a bare text does not.
bool menuEntryUsable(const MenuEntry& entry);

MenuLayout layOutMenu(const Menu& menu, const QFont& font);
// Paints one level in points; `highlighted` is an entry's index or -1.
void paintMenu(QPainter& p, const Menu& menu, const MenuLayout& layout, int highlighted, const QFont& font,
               const QPalette& palette);

}  // namespace pawlane::wayland
