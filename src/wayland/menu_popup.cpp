#include "wayland/menu_popup.h"

#include <QGuiApplication>
#include <QKeySequence>
#include <QPainter>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <linux/input-event-codes.h>

#include <xkbcommon/xkbcommon.h>

#include <wayland-client.h>

#include "wayland/connection.h"
#include "wayland/shm_buffer.h"
#include "viewporter-client-protocol.h"
#include "wlr-layer-shell-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

namespace pawlane::wayland {
namespace {

// Buffers a level may hold while the compositor still reads older ones.
constexpr size_t kBuffersPerLevel = 3;

enum class MenuKey { None, Up, Down, Left, Right, Choose, Escape };

MenuKey menuKeyOfCode(uint32_t code) {
    switch (code) {
    case KEY_UP: return MenuKey::Up;
    case KEY_DOWN: return MenuKey::Down;
    case KEY_LEFT: return MenuKey::Left;
    case KEY_RIGHT: return MenuKey::Right;
    case KEY_ENTER:
    case KEY_KPENTER:
    case KEY_SPACE: return MenuKey::Choose;
    case KEY_ESC: return MenuKey::Escape;
    default: return MenuKey::None;
    }
}

MenuKey menuKeyOfSym(xkb_keysym_t sym) {
    switch (sym) {
    case XKB_KEY_Up:
    case XKB_KEY_KP_Up: return MenuKey::Up;
    case XKB_KEY_Down:
    case XKB_KEY_KP_Down: return MenuKey::Down;
    case XKB_KEY_Left:
    case XKB_KEY_KP_Left: return MenuKey::Left;
    case XKB_KEY_Right:
    case XKB_KEY_KP_Right: return MenuKey::Right;
    case XKB_KEY_Return:
    case XKB_KEY_KP_Enter:
    case XKB_KEY_space: return MenuKey::Choose;
    case XKB_KEY_Escape: return MenuKey::Escape;
    default: return MenuKey::None;
    }
}

// The letter or digit an evdev key code stands for on the usual layout.
char keyLetter(uint32_t code) {
    static const struct {
        uint32_t first;
        const char* keys;
    } kRows[] = {{KEY_1, "1234567890"}, {KEY_Q, "qwertyuiop"}, {KEY_A, "asdfghjkl"}, {KEY_Z, "zxcvbnm"}};
    for (const auto& row : kRows) {
        const size_t n = std::char_traits<char>::length(row.keys);
        if (code >= row.first && code < row.first + n) return row.keys[code - row.first];
    }
    return 0;
}

const MenuEntry* findKey(const Menu& menu, char key) {
    for (const MenuEntry& entry : menu) {
        if (entry.separator || !entry.enabled) continue;
        if (entry.action && entry.keyEquivalent &&
            std::tolower(static_cast<unsigned char>(entry.keyEquivalent)) == key)
            return &entry;
        if (const MenuEntry* inner = findKey(entry.submenu, key)) return inner;
    }
    return nullptr;
}

// Where a level goes: the first from the pointer, a submenu beside its row.
xdg_positioner* placeLevel(xdg_wm_base* wmBase, QSize size, QRect anchor, bool submenu) {
    xdg_positioner* positioner = xdg_wm_base_create_positioner(wmBase);
    xdg_positioner_set_size(positioner, size.width(), size.height());
    xdg_positioner_set_anchor_rect(positioner, anchor.x(), anchor.y(), anchor.width(), anchor.height());
    if (!submenu) {
        // From the pointer up and to the right: the strip lies along the bottom.
        xdg_positioner_set_anchor(positioner, XDG_POSITIONER_ANCHOR_TOP_LEFT);
        xdg_positioner_set_gravity(positioner, XDG_POSITIONER_GRAVITY_TOP_RIGHT);
        xdg_positioner_set_constraint_adjustment(
            positioner, XDG_POSITIONER_CONSTRAINT_ADJUSTMENT_SLIDE_X | XDG_POSITIONER_CONSTRAINT_ADJUSTMENT_SLIDE_Y |
                            XDG_POSITIONER_CONSTRAINT_ADJUSTMENT_FLIP_X | XDG_POSITIONER_CONSTRAINT_ADJUSTMENT_FLIP_Y);
    } else {
        // Beside its row, the first row level with it.
        xdg_positioner_set_anchor(positioner, XDG_POSITIONER_ANCHOR_TOP_RIGHT);
        xdg_positioner_set_gravity(positioner, XDG_POSITIONER_GRAVITY_BOTTOM_RIGHT);
        xdg_positioner_set_offset(positioner, 0, -int(kMenuFramePad));
        xdg_positioner_set_constraint_adjustment(
            positioner, XDG_POSITIONER_CONSTRAINT_ADJUSTMENT_FLIP_X | XDG_POSITIONER_CONSTRAINT_ADJUSTMENT_SLIDE_X |
                            XDG_POSITIONER_CONSTRAINT_ADJUSTMENT_SLIDE_Y);
    }
    return positioner;
}

}  // namespace


struct MenuPopup::Level {
    MenuPopup* owner = nullptr;
    const Menu* entries = nullptr;
    MenuLayout layout;
    int highlighted = -1;
    wl_surface* surface = nullptr;
    wp_viewport* viewport = nullptr;
    xdg_surface* xdg = nullptr;
    xdg_popup* popup = nullptr;
    bool configured = false;
    bool stale = false;  // changed while every buffer was the compositor's
    BufferPool buffers;
};

MenuPopup::MenuPopup(Connection& connection, zwlr_layer_surface_v1* parent, qreal dpr)
    : c_(connection), parent_(parent), dpr_(std::max<qreal>(1, dpr)),
      viewports_(c_.viewporter() && dpr_ != std::floor(dpr_)),
      font_(QGuiApplication::font()), palette_(QGuiApplication::palette()) {}

MenuPopup::~MenuPopup() { close(); }

bool MenuPopup::open(Menu menu, QPoint at, uint32_t serial) {
    close();
    if (!c_.wmBase() || !c_.compositor() || !c_.shm() || !parent_ || menu.empty()) return false;
    menu_ = std::move(menu);
    font_ = QGuiApplication::font();
    palette_ = QGuiApplication::palette();
    openingClick_ = true;
    pointerLevel_ = -1;
    // The keys reach the menu where the compositor gives the grabbing popup
    // the keyboard focus. The strip itself never asks for the keyboard: on
    // compositors that keep the focus where it was (sway) the menu is the
    // pointer's alone, and the user's window keeps its keys.
    c_.seat().takeKeys(this);
    c_.seat().grabButtons(this);
    openLevel(menu_, nullptr, QRect(at, QSize(1, 1)), serial);
    c_.flush();
    return true;
}

MenuPopup::Level* MenuPopup::openLevel(const Menu& entries, Level* parent, QRect anchor, uint32_t serial) {
    auto level = std::make_unique<Level>();
    Level& l = *level;
    l.owner = this;
    l.entries = &entries;
    l.buffers.onRelease = [&l] {
        if (l.stale) l.owner->paint(l);
    };
    l.layout = layOutMenu(entries, font_);
    l.surface = wl_compositor_create_surface(c_.compositor());
    c_.seat().route(l.surface, this);
    l.xdg = xdg_wm_base_get_xdg_surface(c_.wmBase(), l.surface);
    if (viewports_) {
        l.viewport = wp_viewporter_get_viewport(c_.viewporter(), l.surface);
        wp_viewport_set_destination(l.viewport, l.layout.size.width(), l.layout.size.height());
    }
    static const xdg_surface_listener surfaceListener = {[](void* data, xdg_surface* xdg, uint32_t serial) {
        auto& l = *static_cast<Level*>(data);
        xdg_surface_ack_configure(xdg, serial);
        l.configured = true;
        l.owner->paint(l);
    }};
    xdg_surface_add_listener(l.xdg, &surfaceListener, &l);

    xdg_positioner* positioner = placeLevel(c_.wmBase(), l.layout.size, anchor, parent != nullptr);
    l.popup = xdg_surface_get_popup(l.xdg, parent ? parent->xdg : nullptr, positioner);
    xdg_positioner_destroy(positioner);
    static const xdg_popup_listener popupListener = {
        .configure =
            [](void* data, xdg_popup*, int32_t x, int32_t y, int32_t w, int32_t h) {
                auto& l = *static_cast<Level*>(data);
                if (!l.owner->onTrace) return;
                // Where its rows start too, so a test can click one.
                std::string rows;
                for (const QRectF& row : l.layout.rows) rows += " " + std::to_string(int(row.top()));
                l.owner->onTrace("menu: popup configured at " + std::to_string(x) + "," + std::to_string(y) + " size " +
                                 std::to_string(w) + "x" + std::to_string(h) + ", rows at" + rows);
            },
        .popup_done =
            [](void* data, xdg_popup*) {
                // Dismissed (a click elsewhere): the whole menu goes.
                MenuPopup& menu = *static_cast<Level*>(data)->owner;
                if (menu.onTrace) menu.onTrace("menu: dismissed");
                menu.close();
            },
        .repositioned = [](void*, xdg_popup*, uint32_t) {},
    };
    xdg_popup_add_listener(l.popup, &popupListener, &l);
    if (!parent) {
        zwlr_layer_surface_v1_get_popup(parent_, l.popup);
        // Only the first level grabs: submenus open on hover, which has no serial.
        if (c_.seat().wlSeat()) xdg_popup_grab(l.popup, c_.seat().wlSeat(), serial);
    }
    wl_surface_commit(l.surface);
    levels_.push_back(std::move(level));
    return &l;
}

void MenuPopup::close() {
    if (levels_.empty()) return;
    if (onTrace) onTrace("menu: closed");
    closeFrom(0);
    pointerLevel_ = -1;
    c_.seat().releaseButtons(this);
    c_.seat().releaseKeys(this);
    c_.flush();
}

void MenuPopup::closeFrom(size_t level) {
    // Topmost first, as xdg-shell demands.
    while (levels_.size() > level) {
        Level& l = *levels_.back();
        xdg_popup_destroy(l.popup);
        xdg_surface_destroy(l.xdg);
        c_.seat().unroute(l.surface);
        if (l.viewport) wp_viewport_destroy(l.viewport);
        wl_surface_destroy(l.surface);
        if (pointerLevel_ == int(levels_.size()) - 1) pointerLevel_ = -1;
        levels_.pop_back();
    }
}

void MenuPopup::paint(Level& l) {
    if (!l.configured) return;
    // Rounded, as the compositor maps the points to pixels: whole device
    // pixels, nothing scaled after us, the text as sharp as the strip's.
    const QSize pixels = viewports_ ? QSize(int(std::lround(l.layout.size.width() * dpr_)),
                                            int(std::lround(l.layout.size.height() * dpr_)))
                                    : l.layout.size * int(dpr_);
    ShmBuffer* buffer = l.buffers.next(c_.shm(), pixels, kBuffersPerLevel);
    if (!buffer) {
        l.stale = true;  // painted when the compositor gives one back
        return;
    }
    l.stale = false;
    QImage& image = buffer->image();
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.scale(dpr_, dpr_);
        paintMenu(p, *l.entries, l.layout, l.highlighted, font_, palette_);
    }
    wl_surface_set_buffer_scale(l.surface, viewports_ ? 1 : int(dpr_));
    wl_surface_attach(l.surface, buffer->buffer(), 0, 0);
    buffer->setBusy();
    wl_surface_damage_buffer(l.surface, 0, 0, pixels.width(), pixels.height());
    wl_surface_commit(l.surface);
}

int MenuPopup::rowAt(const Level& l, double x, double y) const {
    for (size_t i = 0; i < l.layout.rows.size(); ++i)
        if (l.layout.rows[i].contains(x, y)) return menuEntryUsable((*l.entries)[i]) ? int(i) : -1;
    return -1;
}

void MenuPopup::highlight(size_t level, int row) {
    Level& l = *levels_[level];
    if (l.highlighted == row) return;
    l.highlighted = row;
    paint(l);
}

void MenuPopup::hover(size_t level, double x, double y) {
    const int row = rowAt(*levels_[level], x, y);
    if (row == levels_[level]->highlighted) return;
    // Moving off a submenu's row onto nothing keeps it open, as the way to it.
    if (row < 0 && levels_.size() > level + 1) return;
    closeFrom(level + 1);
    highlight(level, row);
    if (row >= 0 && !(*levels_[level]->entries)[size_t(row)].submenu.empty()) openSubmenu(level, row);
    c_.flush();
}

void MenuPopup::openSubmenu(size_t level, int row) {
    if (levels_.size() > level + 1) return;  // open already
    Level& l = *levels_[level];
    const MenuEntry& entry = (*l.entries)[size_t(row)];
    if (!menuEntryUsable(entry) || entry.submenu.empty()) return;
    openLevel(entry.submenu, &l, l.layout.rows[size_t(row)].toAlignedRect(), 0);
}

void MenuPopup::activate(size_t level, int row) {
    if (level >= levels_.size() || row < 0) return;
    const MenuEntry& entry = (*levels_[level]->entries)[size_t(row)];
    if (!menuEntryUsable(entry)) return;
    if (!entry.submenu.empty()) {
        closeFrom(level + 1);
        highlight(level, row);
        openSubmenu(level, row);
        c_.flush();
        return;
    }
    runAndClose(entry);
}

void MenuPopup::runAndClose(const MenuEntry& entry) {
    if (!entry.action) return;
    if (onTrace) onTrace("menu: chosen");
    // The action may rebuild the menu or take the strip away: it runs last.
    const std::function<void()> action = entry.action;
    close();
    action();
}

void MenuPopup::pointerEnter(wl_surface* surface, double x, double y) {
    pointerLevel_ = -1;
    for (size_t i = 0; i < levels_.size(); ++i)
        if (levels_[i]->surface == surface) pointerLevel_ = int(i);
    pointerX_ = x;
    pointerY_ = y;
    if (pointerLevel_ >= 0) hover(size_t(pointerLevel_), x, y);
}

void MenuPopup::pointerLeave(wl_surface* surface) {
    for (size_t i = 0; i < levels_.size(); ++i) {
        if (levels_[i]->surface != surface) continue;
        if (pointerLevel_ == int(i)) pointerLevel_ = -1;
        // The row of an open submenu stays lit: the pointer went there.
        if (levels_.size() == i + 1) highlight(i, -1);
        c_.flush();
    }
}

void MenuPopup::pointerMotion(double x, double y) {
    openingClick_ = false;
    pointerX_ = x;
    pointerY_ = y;
    if (pointerLevel_ >= 0) hover(size_t(pointerLevel_), x, y);
}

void MenuPopup::pointerButton(uint32_t, uint32_t, uint32_t button, bool pressed) {
    if (levels_.empty()) return;
    const bool opening = std::exchange(openingClick_, false) && !pressed;
    if (pointerLevel_ < 0) {
        // A press on another of our surfaces (the grab hands those to us) closes the menu.
        if (pressed) close();
        return;
    }
    if (pressed || opening) return;
    if (button != BTN_LEFT && button != BTN_RIGHT) return;
    const size_t level = size_t(pointerLevel_);
    activate(level, rowAt(*levels_[level], pointerX_, pointerY_));
}

void MenuPopup::moveHighlight(int step) {
    const size_t level = levels_.size() - 1;
    Level& l = *levels_[level];
    const int n = int(l.entries->size());
    int row = l.highlighted;
    for (int tries = 0; tries < n; ++tries) {
        row = row < 0 ? (step > 0 ? 0 : n - 1) : (row + step + n) % n;
        if (menuEntryUsable((*l.entries)[size_t(row)])) {
            highlight(level, row);
            return;
        }
    }
}

void MenuPopup::key(const KeyPress& k) {
    if (levels_.empty()) return;
    const MenuKey what = k.keymap ? menuKeyOfSym(k.sym) : menuKeyOfCode(k.code);
    char letter = keyLetter(k.code);
    // A letter of the layout; one outside ASCII (Cyrillic, Greek) keeps
    // the US one of that key, as shortcuts go on such layouts.
    if (k.text > 0 && k.text < 0x80 && std::isalnum(int(k.text))) letter = char(std::tolower(int(k.text)));
    const bool ctrl = k.ctrl;
    const size_t deepest = levels_.size() - 1;
    Level& l = *levels_[deepest];
    if (ctrl) {
        if (letter)
            if (const MenuEntry* entry = findKey(menu_, letter)) runAndClose(*entry);
        return;
    }
    const bool intoSubmenu = l.highlighted >= 0 && !(*l.entries)[size_t(l.highlighted)].submenu.empty();
    // Into the lit row's submenu, on its first row.
    const auto enterSubmenu = [&] {
        openSubmenu(deepest, l.highlighted);
        if (levels_.size() > deepest + 1) moveHighlight(1);
    };
    switch (what) {
    case MenuKey::Up:
        moveHighlight(-1);
        break;
    case MenuKey::Down:
        moveHighlight(1);
        break;
    case MenuKey::Right:
        if (intoSubmenu) enterSubmenu();
        break;
    case MenuKey::Left:
        if (deepest > 0) closeFrom(deepest);
        break;
    case MenuKey::Escape:
        if (deepest == 0) {
            close();
            return;
        }
        closeFrom(deepest);
        break;
    case MenuKey::Choose:
        if (intoSubmenu) {
            enterSubmenu();
            break;
        }
        if (l.highlighted >= 0) {
            activate(deepest, l.highlighted);
            return;
        }
        break;
    case MenuKey::None:
        break;
    }
    c_.flush();
}

const MenuLayout& MenuPopup::layout(int level) const { return levels_.at(size_t(level))->layout; }

int MenuPopup::highlighted(int level) const { return levels_.at(size_t(level))->highlighted; }

}  // namespace pawlane::wayland
