#include "wayland/menu_painter.h"

#include <QFontMetricsF>
#include <QKeySequence>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace pawlane::wayland {
namespace {

constexpr double kSeparatorHigh = 9;
constexpr double kShortcutGap = 32;  // between the widest title and the key equivalents
constexpr double kRightPad = 8;
constexpr double kMaxTitleWidth = 420;  // longer titles are elided

double rowHigh(const QFontMetricsF& fm) { return std::ceil(fm.height()) + 8; }

}  // namespace

QString menuRowText(const std::string& title) {
    // A tab would look like the start of the key column; a row is one line.
    QString text = QString::fromStdString(title);
    for (const QChar c : {QLatin1Char('\t'), QLatin1Char('\n'), QLatin1Char('\r')}) text.replace(c, QLatin1Char(' '));
    return text;
}

QString menuShortcutText(char key) {
    return QKeySequence(Qt::CTRL | Qt::Key(QChar(key).toUpper().unicode())).toString(QKeySequence::NativeText);
}

bool menuEntryUsable(const MenuEntry& entry) {
    return !entry.separator && entry.enabled && (entry.action || !entry.submenu.empty());
}

MenuLayout layOutMenu(const Menu& menu, const QFont& font) {
    const QFontMetricsF fm(font);
    const double high = rowHigh(fm);
    MenuLayout layout;
    double titles = 0, shortcuts = 0;
    bool arrows = false;
    for (const MenuEntry& entry : menu) {
        if (entry.separator) continue;
        titles = std::max(titles, fm.horizontalAdvance(menuRowText(entry.title)));
        if (entry.keyEquivalent) shortcuts = std::max(shortcuts, fm.horizontalAdvance(menuShortcutText(entry.keyEquivalent)));
        arrows = arrows || !entry.submenu.empty();
    }
    layout.textX = 1 + high;  // the check column is a square
    layout.titleWidth = std::ceil(std::min(titles, kMaxTitleWidth));
    layout.shortcutRight = layout.textX + layout.titleWidth + (shortcuts > 0 ? kShortcutGap + std::ceil(shortcuts) : 0);
    layout.arrowX = layout.shortcutRight + (arrows ? 4 : 0);
    const double width = layout.arrowX + (arrows ? high * 0.6 : 0) + kRightPad;
    double y = kMenuFramePad;
    for (const MenuEntry& entry : menu) {
        const double h = entry.separator ? kSeparatorHigh : high;
        layout.rows.emplace_back(1, y, width - 2, h);
        y += h;
    }
    layout.size = QSize(int(std::ceil(std::max(width, 3 * high))), int(std::ceil(std::max(y + kMenuFramePad, high))));
    return layout;
}

void paintMenu(QPainter& p, const Menu& menu, const MenuLayout& layout, int highlighted, const QFont& font,
               const QPalette& palette) {
    const QRectF all(QPointF(), QSizeF(layout.size));
    p.fillRect(all, palette.color(QPalette::Window));
    p.setPen(QPen(palette.color(QPalette::Mid), 1));
    p.drawRect(all.adjusted(0.5, 0.5, -0.5, -0.5));
    p.setFont(font);
    const QFontMetricsF fm(font);
    for (size_t i = 0; i < menu.size() && i < layout.rows.size(); ++i) {
        const MenuEntry& entry = menu[i];
        const QRectF row = layout.rows[i];
        if (entry.separator) {
            p.setPen(QPen(palette.color(QPalette::Mid), 1));
            const double y = std::floor(row.center().y()) + 0.5;
            p.drawLine(QPointF(row.left() + 4, y), QPointF(row.right() - 4, y));
            continue;
        }
        const bool usable = menuEntryUsable(entry);
        const bool lit = usable && int(i) == highlighted;
        if (lit) p.fillRect(row, palette.color(QPalette::Highlight));
        const QColor ink = !usable ? palette.color(QPalette::Disabled, QPalette::WindowText)
                           : lit   ? palette.color(QPalette::HighlightedText)
                                   : palette.color(QPalette::WindowText);
        p.setPen(ink);
        // Plain text: no mnemonic flag, so "&" is drawn as it is.
        const QRectF text(layout.textX, row.top(), layout.titleWidth, row.height());
        p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   fm.elidedText(menuRowText(entry.title), Qt::ElideRight, layout.titleWidth));
        if (entry.keyEquivalent)
            p.drawText(QRectF(layout.textX, row.top(), layout.shortcutRight - layout.textX, row.height()),
                       Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, menuShortcutText(entry.keyEquivalent));
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        const double side = row.height();
        if (entry.checked) {
            // Drawn, not a glyph: any font will do.
            QPainterPath tick;
            tick.moveTo(row.left() + side * 0.28, row.top() + side * 0.52);
            tick.lineTo(row.left() + side * 0.43, row.top() + side * 0.67);
            tick.lineTo(row.left() + side * 0.72, row.top() + side * 0.33);
            p.setPen(QPen(ink, std::max(1.5, side / 12), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p.drawPath(tick);
        }
        if (!entry.submenu.empty()) {
            const double w = side * 0.22, x = layout.arrowX + side * 0.15, mid = row.center().y();
            QPainterPath arrow;
            arrow.moveTo(x, mid - w);
            arrow.lineTo(x + w, mid);
            arrow.lineTo(x, mid + w);
            arrow.closeSubpath();
            p.fillPath(arrow, ink);
        }
        p.restore();
    }
}

}  // namespace pawlane::wayland
