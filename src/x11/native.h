#pragma once
// The few X11 window-manager conversations Qt has no API for, spoken over Qt's
// own xcb connection. Every call does nothing (or answers "no") when the
// application does not run on X11. Painting is in x11/window_painter.h, what
// we do to our own top-level window in x11/window.h.
#include <QColor>
#include <QWindow>

#include <xcb/xcb.h>

#include <optional>

namespace pawlane::x11 {

bool available();
// An X Expose event for `window`: its area in device pixels, and whether more follow.
bool isExposeOf(const void* xcbEvent, QWindow* window, QRect* area, bool* more);
// Whether the server tells `window` of its exposures and visibility changes.
// Off, reshaping the window wakes nobody; the owner repaints on its own when
// something over it may have gone.
void selectExposures(QWindow* window, bool on);
// The foreground colour a freedesktop tray advertises for its icons.
std::optional<QColor> trayForeground();

}  // namespace pawlane::x11
