#pragma once
// Screens and pointer from QGuiApplication, in the program's global
// coordinates (y up from the primary screen's bottom edge); and the
// conversions between those and Qt's (y down from the top).
#include <QElapsedTimer>
#include <QObject>
#include <QPoint>
#include <QRect>

#include "platform/desktop.h"
#include "platform/screens.h"
#include "x11/pointer_poller.h"

class QScreen;

namespace pawlane::x11 {

RectF globalFromQt(const QRect& r);
QRect qtFromGlobal(const RectF& r);
PointF globalFromQt(const QPointF& p);
QPoint qtFromGlobal(const PointF& p);

// Qt's cursor position: the last guess where no other source answers.
PointF cursorPosition();

class QtScreens final : public QObject, public Screens {
public:
    QtScreens();

    std::optional<ScreenGeometry> primary() const override;
    // The X server's monitors where it tells of them, else Qt's screens.
    std::vector<ScreenGeometry> all() const override;
    void observe(std::function<void()> fn) override;

    // The primary screen's frame.
    RectF screenFrame() const;
    // The X pointer as the poller last heard it; nothing when X cannot tell.
    std::optional<PointF> xPointer() const;
    // A point in the X server's pixels (a shell helper's), in global coordinates.
    PointF fromNative(QPoint native) const;

private:
    void watch(QScreen* screen);
    void changed();
    // Panels that come and go, or a work area that changes, without the
    // screen's geometry changing: only a different answer is news.
    void panelsMayHaveMoved();

    std::vector<std::function<void()>> observers_;
    bool pending_ = false;
    std::optional<ScreenGeometry> lastPrimary_;
    std::vector<ScreenGeometry> lastAll_;
    mutable x11::PointerPoller pointerPoller_;
};

}  // namespace pawlane::x11
