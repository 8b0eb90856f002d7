#pragma once
// The status menu as popups of the layer strip: Qt cannot parent its own
// menus to a surface it did not make, so without an X display the menu is
// drawn here, an xdg_popup per open level, the first attached to the strip's
// layer surface and grabbing the pointer so a click elsewhere dismisses it.
// The levels are drawn at the strip's scale: a fractional one in whole
// device pixels through a viewport, as the strip itself is.
#include <QFont>
#include <QPalette>
#include <QPoint>
#include <QRectF>
#include <QSize>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "menu/menu_tree.h"
#include "wayland/menu_painter.h"
#include "wayland/seat.h"

struct wl_surface;
struct zwlr_layer_surface_v1;

namespace pawlane::wayland {

class Connection;

class MenuPopup final : private SurfaceInput, private KeyInput {
public:
    // On the layer surface `parent`, `dpr` device pixels a point.
    MenuPopup(Connection& connection, zwlr_layer_surface_v1* parent, qreal dpr);
    ~MenuPopup();
    MenuPopup(const MenuPopup&) = delete;
    MenuPopup& operator=(const MenuPopup&) = delete;

    // Opens `menu` with its corner at `at` (points on the parent surface),
    // grabbing with the serial of the press that asked; false without xdg-shell.
    bool open(Menu menu, QPoint at, uint32_t serial);
    // Closes every level.
    void close();
    bool isOpen() const { return !levels_.empty(); }

    std::function<void(const std::string&)> onTrace;

    // For tests: the open levels, where their rows are and which is lit.
    int levels() const { return int(levels_.size()); }
    const MenuLayout& layout(int level) const;
    int highlighted(int level) const;

    struct Level;

private:
    // The seat's events on the levels' surfaces, in their points; every
    // button while the menu grabs. A press elsewhere on our surfaces (the
    // strip) closes the menu. A release may run an entry's action, after
    // everything is closed: nothing may touch this object after that call,
    // for the action may have destroyed it.
    void pointerEnter(wl_surface* surface, double x, double y) override;
    void pointerLeave(wl_surface* surface) override;
    void pointerMotion(double x, double y) override;
    void pointerButton(uint32_t serial, uint32_t time, uint32_t button, bool pressed) override;
    // Read through the keyboard's keymap when it sent one, else as on a US
    // layout; the same warning as for pointerButton.
    void key(const KeyPress& key) override;
    // Compositors differ here: the trace says which way this one went.
    void keyboardEntered() override {
        if (onTrace) onTrace("menu: has the keyboard");
    }

    Level* openLevel(const Menu& entries, Level* parent, QRect anchor, uint32_t serial);
    void closeFrom(size_t level);
    void paint(Level& level);
    void hover(size_t level, double x, double y);
    void highlight(size_t level, int row);
    void openSubmenu(size_t level, int row);
    void activate(size_t level, int row);
    void runAndClose(const MenuEntry& entry);
    void moveHighlight(int step);
    int rowAt(const Level& level, double x, double y) const;

    Connection& c_;
    zwlr_layer_surface_v1* parent_;
    qreal dpr_;
    bool viewports_;  // a fractional scale: buffers in device pixels, sized in points by a viewport
    Menu menu_;
    QFont font_;
    QPalette palette_;
    std::vector<std::unique_ptr<Level>> levels_;
    int pointerLevel_ = -1;
    double pointerX_ = 0, pointerY_ = 0;
    // The release of the press that opened the menu, before the pointer
    // moved, ends that click: it chooses nothing where the menu came up.
    bool openingClick_ = false;
};

}  // namespace pawlane::wayland
