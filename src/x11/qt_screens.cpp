#include "x11/qt_screens.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

#include <cmath>

#include "x11/desktop_watch.h"
#include "x11/native.h"

namespace pawlane::x11 {
namespace {

// The primary screen in Qt's coordinates. On X11 the server's word counts:
// Qt 6.4 keeps a monitor's old rectangle when only the rectangle changes.
QRect primaryRect() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return {};
    const QRect g = screen->geometry();
    if (!x11::available()) return g;
    const auto native = x11::DesktopWatch::shared().primaryMonitor();
    if (!native || native->isEmpty()) return g;
    // Qt keeps each screen's top-left corner where it is in device pixels.
    const qreal dpr = screen->devicePixelRatio();
    return {native->topLeft(), QSize(int(std::lround(native->width() / dpr)), int(std::lround(native->height() / dpr)))};
}

// The program's coordinates start at the primary screen's bottom-left corner
// wherever that lies among the monitors (a primary right of a laptop's screen
// starts at Qt x 1440): pets, pointer and strip then agree without offsets.
QPointF primaryBottomLeft() {
    const QRect g = primaryRect();
    return QPointF(g.x(), g.y() + g.height());
}
double primaryBottom() { return primaryBottomLeft().y(); }
double primaryLeft() { return primaryBottomLeft().x(); }

bool same(const RectF& a, const RectF& b) { return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h; }
bool same(const std::optional<ScreenGeometry>& a, const std::optional<ScreenGeometry>& b) {
    if (!a || !b) return !a && !b;
    return same(a->frame, b->frame) && same(a->visibleFrame, b->visibleFrame);
}

bool sameAll(const std::vector<ScreenGeometry>& a, const std::vector<ScreenGeometry>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!same(a[i], b[i])) return false;
    return true;
}

}  // namespace

RectF globalFromQt(const QRect& r) {
    return {r.x() - primaryLeft(), primaryBottom() - (r.y() + r.height()), double(r.width()), double(r.height())};
}

QRect qtFromGlobal(const RectF& r) {
    const int x = int(std::lround(r.x + primaryLeft())), w = int(std::lround(r.w)), h = int(std::lround(r.h));
    const int y = int(std::lround(primaryBottom() - (r.y + r.h)));
    return {x, y, w, h};
}

PointF globalFromQt(const QPointF& p) { return {p.x() - primaryLeft(), primaryBottom() - p.y()}; }

QPoint qtFromGlobal(const PointF& p) {
    return {int(std::lround(p.x + primaryLeft())), int(std::lround(primaryBottom() - p.y))};
}

QtScreens::QtScreens() {
    auto* app = qGuiApp;
    if (!app) return;
    for (QScreen* screen : QGuiApplication::screens()) watch(screen);
    connect(app, &QGuiApplication::screenAdded, this, [this](QScreen* screen) {
        watch(screen);
        changed();
    });
    connect(app, &QGuiApplication::screenRemoved, this, [this] { changed(); });
    connect(app, &QGuiApplication::primaryScreenChanged, this, [this] { changed(); });
    connect(&x11::DesktopWatch::shared(), &x11::DesktopWatch::panelsChanged, this, &QtScreens::panelsMayHaveMoved);
}

void QtScreens::panelsMayHaveMoved() {
    // A monitor added beside the others may reach Qt late or not at all.
    if (!same(primary(), lastPrimary_) || !sameAll(all(), lastAll_)) changed();
}

void QtScreens::watch(QScreen* screen) {
    connect(screen, &QScreen::geometryChanged, this, [this] { changed(); });
    connect(screen, &QScreen::availableGeometryChanged, this, [this] { changed(); });
}

void QtScreens::changed() {
    // One change often arrives as several signals; answer them once.
    if (x11::available()) x11::DesktopWatch::shared().forgetMonitors();
    if (pending_) return;
    pending_ = true;
    QTimer::singleShot(0, this, [this] {
        pending_ = false;
        lastPrimary_ = primary();
        lastAll_ = all();
        for (const auto& fn : observers_) fn();
    });
}

namespace {

// A monitor at `g` (Qt's coordinates) whose device pixels are `dpr` a point.
ScreenGeometry x11Screen(const QRect& g, qreal dpr) {
    // Qt's available geometry is unreliable here: it ignores struts where the
    // manager publishes no work area (i3), and on several monitors it may
    // keep the whole screen. Only the bottom edge matters to the strip.
    const QRect native(g.x(), g.y(), int(std::lround(g.width() * dpr)), int(std::lround(g.height() * dpr)));
    QRect visible = g;
    if (const auto top = x11::DesktopWatch::shared().bottomPanelTop(native))
        visible.setBottom(int(std::floor(g.y() + (*top - g.y()) / dpr)) - 1);
    return ScreenGeometry{globalFromQt(g), globalFromQt(visible), dpr};
}

}  // namespace

std::optional<ScreenGeometry> QtScreens::primary() const {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return std::nullopt;
    const QRect g = primaryRect();
    const qreal dpr = screen->devicePixelRatio();
    if (!x11::available()) return ScreenGeometry{globalFromQt(g), globalFromQt(screen->availableGeometry()), dpr};
    return x11Screen(g, dpr);
}

std::vector<ScreenGeometry> QtScreens::all() const {
    std::vector<ScreenGeometry> out;
    const QScreen* primaryScreen = QGuiApplication::primaryScreen();
    if (!primaryScreen) return out;
    if (x11::available()) {
        // Qt keeps each screen's top-left corner where it is in device pixels.
        const qreal dpr = primaryScreen->devicePixelRatio();
        for (const QRect& native : x11::DesktopWatch::shared().monitors()) {
            const QSize size(int(std::lround(native.width() / dpr)), int(std::lround(native.height() / dpr)));
            out.push_back(x11Screen(QRect(native.topLeft(), size), dpr));
        }
        if (!out.empty()) return out;
    }
    for (const QScreen* screen : QGuiApplication::screens())
        out.push_back({globalFromQt(screen->geometry()), globalFromQt(screen->availableGeometry()),
                       screen->devicePixelRatio()});
    return out;
}

void QtScreens::observe(std::function<void()> fn) { observers_.push_back(std::move(fn)); }

RectF QtScreens::screenFrame() const {
    return QGuiApplication::primaryScreen() ? globalFromQt(primaryRect()) : RectF{};
}

PointF cursorPosition() { return globalFromQt(QPointF(QCursor::pos())); }

std::optional<PointF> QtScreens::xPointer() const {
    if (auto native = pointerPoller_.latest()) return fromNative(*native);
    return std::nullopt;
}

PointF QtScreens::fromNative(QPoint native) const {
    const QScreen* screen = QGuiApplication::primaryScreen();
    const qreal dpr = screen ? screen->devicePixelRatio() : 1.0;
    // Qt keeps each screen's top-left corner where it is in device pixels.
    const QPointF origin = screen ? QPointF(primaryRect().topLeft()) : QPointF();
    return globalFromQt(origin + (QPointF(native) - origin) / dpr);
}

}  // namespace pawlane::x11
