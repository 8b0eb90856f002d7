#include "x11/strip_window.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <algorithm>

#include "canvas/layer_painter.h"
#include "services/gnome_shell_helper.h"
#include "services/pointer_hints.h"
#include "x11/qt_screens.h"
#include "x11/desktop_watch.h"
#include "x11/native.h"
#include "x11/pixel_shape.h"

namespace pawlane::x11 {
namespace {

// How often to look again where the window manager keeps the strip, and to
// give its frame our input shape again in case it reset it.
constexpr int kPlacementCheckMs = 3000;
// Without a compositor a pixel is shown or not: fainter ones (the edges of
// text, a fading emote) would show darkened towards black, so they are left out.
constexpr int kShownAlpha = 128;
// Window managers map and reparent asynchronously: how long after a show or a
// resize the frame is looked at.
constexpr int kFrameSettleMs = 300;
// How often the strip asks again for its place after something moved it.
constexpr int kPlaceRequests = 3;
constexpr int kStackSettleMs = 400;
// Under a full-screen window, how often to look whether it still is one: a
// manager may leave full screen by changing only the window's state, which
// the root never hears of.
constexpr int kCoveredLookMs = 1000;
// Clicks come only where the pointer is: this far from the strip (in points),
// none of it needs to take input, and the input shape can wait. A pointer
// crosses it in a few ticks, and a click comes later still.
constexpr double kNearPoints = 100;

}  // namespace

bool mappedWhen(Showing showing, bool wanted, bool underFullScreen, bool showsNothing) {
    if (!wanted || underFullScreen) return false;
    switch (showing) {
    case Showing::QtOnly:
    case Showing::Translucent:
        return true;
    case Showing::Shaped:
        return !showsNothing;
    }
    return false;
}

// The strip's X events that Qt has no word for: exposures answered from the
// buffer, drawn straight to the window (Qt's backing store is not kept up to
// date and must not flush); the compositor coming and going; the catcher's clicks.
class QtStripWindow::NativeFilter final : public QAbstractNativeEventFilter {
public:
    explicit NativeFilter(QtStripWindow& strip) : strip_(strip) {}
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t") return false;
        if (const auto running = strip_.compositorWatch_.changeIn(message)) {
            strip_.compositorChanged(*running);
            return false;  // Qt follows the compositor too
        }
        if (strip_.catcher_) {
            if (const auto event = strip_.catcher_->eventIn(message)) {
                strip_.catcherEvent(*event);
                return true;
            }
        }
        if (!strip_.directPainter()) return false;
        QRect area;
        bool more = false;
        if (!x11::isExposeOf(message, strip_.windowHandle(), &area, &more)) return false;
        // Until Qt has seen the window exposed, it paints it itself (from the buffer).
        if (!strip_.windowHandle()->isExposed()) return false;
        exposed_ += area;
        if (!more) {
            strip_.putFromBuffer(*strip_.painter_, exposed_);
            exposed_ = QRegion();
            // Without a compositor every grown shape exposes the window again,
            // answered with pixels it already has: one more wake-up a frame.
            // Nothing else covers the strip but what the stacking watch sees.
            if (strip_.showing_ == Showing::Shaped) strip_.setExposuresSelected(false);
        }
        return true;
    }

private:
    QtStripWindow& strip_;
    QRegion exposed_;
};

QtStripWindow::~QtStripWindow() {
    if (nativeFilter_) QCoreApplication::instance()->removeNativeEventFilter(nativeFilter_.get());
}

x11::WindowPainter* QtStripWindow::directPainter() {
    const WId id = winId();
    if (id != painterWindow_) {
        painterWindow_ = id;
        // The buffer may live in the old painter's memory.
        canvas_.detachBuffer();
        painter_ = x11::WindowPainter::create(windowHandle());
        // Qt paints through its own backing store only when this cannot.
        setAttribute(Qt::WA_PaintOnScreen, painter_ != nullptr);
    }
    return painter_.get();
}

QtStripWindow::QtStripWindow()
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::BypassWindowManagerHint | Qt::WindowDoesNotAcceptFocus |
                           Qt::NoDropShadowWindowHint | Qt::WindowTransparentForInput),
      stripPointer_(systemStripPointer()) {
    pointerClock_.start();
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    setWindowTitle(QStringLiteral("Pawlane"));
    winId();  // the native window exists from here on, unmapped
    if (x11::available())
        showing_ = compositorWatch_.running() ? Showing::Translucent : Showing::Shaped;
    canvas_.setOpacitySteps(opacitySteps());
    lastPlacementCheck_.start();
    directPainter();
    if (onX11()) {
        // Where the shape grows the server would fill the window with its
        // background first, to be painted over at once by the pets' pixels.
        x11::keepScreenBehind(static_cast<xcb_window_t>(winId()));
        catcher_ = x11::ClickCatcher::create();
        shape_.start(kShownAlpha);
        applyInputRegion(true);
        nativeFilter_ = std::make_unique<NativeFilter>(*this);
        QCoreApplication::instance()->installNativeEventFilter(nativeFilter_.get());
    }
    // Unmanaged, the strip keeps its own place in the stack, and its place on
    // the screen where something moved it anyway. Managers set a window's
    // states (full-screen) after moving it, and the root hears nothing of
    // that: look once more when the burst has settled.
    stackSettled_ = new QTimer(this);
    stackSettled_->setSingleShot(true);
    stackSettled_->setInterval(kStackSettleMs);
    connect(stackSettled_, &QTimer::timeout, this, &QtStripWindow::keepPlace);
    coveredLook_ = new QTimer(this);
    coveredLook_->setInterval(kCoveredLookMs);
    connect(coveredLook_, &QTimer::timeout, this, &QtStripWindow::keepPlace);
    connect(&x11::DesktopWatch::shared(), &x11::DesktopWatch::stackingChanged, this,
            &QtStripWindow::onStackingChanged);
    // Native Wayland windows in full screen, which X never sees.
    connect(&GnomeShellHelper::shared(), &GnomeShellHelper::fullScreenChanged, this, [this] { applyVisibility(); });
}

void QtStripWindow::onStackingChanged() {
    keepPlace();
    stackSettled_->start();
    // A window over the strip may have gone, and no exposure says where.
    if (!exposuresSelected_) putAll();
}

void QtStripWindow::keepPlace() {
    if (!windowHandle() || target_.isEmpty()) return;
    // The strip's area in device pixels: screens keep their top-left corner.
    const QRect area = deviceArea();
    // The catcher takes the pets' clicks only where it stands right over the
    // strip; unmapped (a compositor runs) it stands nowhere, and stays put.
    const xcb_window_t catcher = catcher_ && catcher_->shown() ? catcher_->window() : XCB_NONE;
    const bool covered = x11::DesktopWatch::shared().keepAbove(windowHandle(), area, catcher) ==
                         x11::DesktopWatch::Stacking::UnderFullScreen;
    if (covered != underFullScreen_) {
        underFullScreen_ = covered;
        if (covered)
            coveredLook_->start();
        else
            coveredLook_->stop();
        applyVisibility();
    }
    if (isVisible() && geometry() != target_ && placeRequests_ < kPlaceRequests) {
        ++placeRequests_;
        setGeometry(target_);
    }
}

QRect QtStripWindow::deviceArea() const {
    // Screens keep their top-left corner in device pixels.
    const QScreen* screen = windowHandle() ? windowHandle()->screen() : nullptr;
    const QPoint origin = screen ? screen->geometry().topLeft() : QPoint();
    const qreal dpr = devicePixelRatioF();
    return {origin + (target_.topLeft() - origin) * dpr, deviceSize(target_.size(), dpr)};
}

bool QtStripWindow::helperSaysFullScreen() const {
    const GnomeShellHelper& helper = GnomeShellHelper::shared();
    if (target_.isEmpty()) return helper.fullScreen();
    // The helper answers per monitor, or (an older one) for the primary only.
    const QPoint middle = deviceArea().center();
    const std::optional<QRect> primary = onX11() ? x11::DesktopWatch::shared().primaryMonitor() : std::nullopt;
    const bool onPrimary = !primary || primary->isEmpty() || primary->contains(middle);
    return helper.fullScreenAt(middle, onPrimary);
}

PointF QtStripWindow::fromScreen(PointF p) const {
    // Against where the window really is, which is not always where it was asked to be.
    const QPoint q = qtFromGlobal(PointF{0, 0});
    const QRect g = geometry();
    return {p.x - (g.x() - q.x()), p.y - (q.y() - (g.y() + g.height()))};
}

PointF QtStripWindow::toStrip(const QPointF& p) const { return {p.x(), canvas_.surface().height() - p.y()}; }

void QtStripWindow::setTakesClicks(bool on) {
    if (takesClicks_ == on) return;
    takesClicks_ = on;
    // On X11 the input shape follows the hit areas themselves, and a gesture
    // keeps the pointer by the press's own grab: nothing to switch.
    if (!onX11()) applyInputFlag();
}

void QtStripWindow::applyInputFlag() {
    // On the live native window: Qt updates its input shape without recreating it.
    QWindow* w = windowHandle();
    if (!w) return;
    w->setFlag(Qt::WindowTransparentForInput, !takesClicks_);
}

void QtStripWindow::setHitAreas(const std::vector<RectF>& areas, PointF pointer) {
    if (onX11() && areas == hitAreas_ && pointer.x == pointer_.x && pointer.y == pointer_.y) return;
    hitAreas_ = areas;
    pointer_ = pointer;
    if (!onX11()) return;
    // Far from the pointer, pets moving along take no input shape with them:
    // the X server would re-cut the window's input on every tick for nothing.
    const double w = canvas_.surface().width(), h = canvas_.surface().height();
    const bool near = pointer.x >= -kNearPoints && pointer.x <= w + kNearPoints && pointer.y >= -kNearPoints &&
                      pointer.y <= h + kNearPoints;
    QRegion region;
    if (near)
        for (const RectF& area : hitAreas_) region += devicePixels(toSurface(area, h), canvas_.dpr());
    region &= canvas_.buffer().rect();
    if (region == hitRegion_) return;
    hitRegion_ = region;
    applyInputRegion();
}

void QtStripWindow::applyInputRegion(bool force) {
    if (!onX11()) return;
    const auto id = static_cast<xcb_window_t>(winId());
    // Without a compositor the bounding shape (the painted pixels) would clip
    // the window's input: the catcher over it takes the clicks instead.
    const bool translucent = showing_ == Showing::Translucent;
    const QRegion strip = translucent ? hitRegion_ : QRegion();
    if (force || stripInputSent_ != strip) {
        stripInputSent_ = strip;
        // Some window managers (openbox) keep their frame taking every click
        // however the client shapes its input.
        for (const auto& [window, offset] : placement_.value_or(x11::Placement{}).targets(id))
            x11::setInputShape(window, strip, offset);
    }
    if (catcher_) {
        catcher_->setRegion(translucent ? QRegion() : hitRegion_);
        catcher_->setShown(!translucent && isVisible() && placement_.has_value());
    }
}

void QtStripWindow::resyncPlacement() {
    lastPlacementCheck_.restart();
    if (!onX11() || !isVisible()) return;
    const auto id = static_cast<xcb_window_t>(winId());
    x11::keepExactSize(id, canvas_.buffer().size());
    placement_ = x11::placementOf(id);
    if (placement_ && placement_->topLevel != id) {
        // A frame around a translucent window is black underneath (openbox):
        // where the shape grows, that black showed until our pixels got there.
        x11::keepScreenBehind(placement_->topLevel);
        // The shape stands in the draft; until the first is set, the next repaint gives it.
        if (showing_ == Showing::Shaped && shape_.isSet()) shape_.draft().giveTo(placement_->topLevel, placement_->offsetInTopLevel);
    }
    if (placement_ && catcher_) catcher_->place(QRect(placement_->onRoot, canvas_.buffer().size()), placement_->topLevel);
    applyInputRegion(true);
}

void QtStripWindow::syncFrameInputSoon() {
    if (frameSyncPending_) return;
    frameSyncPending_ = true;
    QTimer::singleShot(kFrameSettleMs, this, [this] {
        frameSyncPending_ = false;
        resyncPlacement();
    });
}

void QtStripWindow::setExposuresSelected(bool on) {
    if (on == exposuresSelected_) return;
    exposuresSelected_ = on;
    x11::selectExposures(windowHandle(), on);
}

void QtStripWindow::putAll() {
    if (!isVisible() || canvas_.buffer().isNull() || !windowHandle()->isExposed()) return;
    x11::WindowPainter* direct = directPainter();
    if (!direct) return;
    putFromBuffer(*direct, showing_ == Showing::Shaped ? mask().boundingRect() : canvas_.buffer().rect());
}

void QtStripWindow::compositorChanged(bool running) {
    if (running == (showing_ == Showing::Translucent)) return;
    // Without a compositor the shape is read from the buffer.
    canvas_.catchUp();
    showing_ = running ? Showing::Translucent : Showing::Shaped;
    canvas_.setOpacitySteps(opacitySteps());
    // The compositor redirects the window, or gives it back, and the server
    // says so by exposures.
    setExposuresSelected(true);
    putAll();
    shape_.forget();
    const auto id = static_cast<xcb_window_t>(winId());
    if (running) {
        x11::clearBoundingShape(id);
        if (placement_ && placement_->topLevel != id) x11::clearBoundingShape(placement_->topLevel);
    } else {
        showOnly(x11::opaquePixels(canvas_.buffer(), canvas_.buffer().rect(), kShownAlpha));
    }
    applyInputRegion();
    applyVisibility();
    // Fading layers are painted in other steps with a compositor than without.
    canvas_.lookAgain();
    repaintRegion(QRegion(canvas_.surface()));
}

void QtStripWindow::refreshFrame() {
    if (!frameSource_) return;
    const RectF r = frameSource_();
    if (r.w <= 0 || r.h <= 0) return;  // no screen: keep what we have
    frame_ = r;
    const QRect target = qtFromGlobal(r);
    target_ = target;
    placeRequests_ = 0;
    if (geometry() != target) {
        setGeometry(target);
        syncFrameInputSoon();
    }
    // In memory the server shares where it can be.
    const bool renewed = canvas_.layOut(target.size(), devicePixelRatioF(), [this](QSize pixels) {
        x11::WindowPainter* direct = directPainter();
        return direct ? direct->surface(pixels) : QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    });
    if (renewed) {
        shape_.forget();
        hitRegion_ = QRegion();
    }
    canvas_.lookAgain();
    repaintRegion(QRegion(canvas_.surface()));
    hitRegion_ = QRegion();
    const std::vector<RectF> areas = std::move(hitAreas_);
    hitAreas_.clear();
    setHitAreas(areas, pointer_);
}

void QtStripWindow::commit() {
    // Only a manager's frame may reset what we set on it; an unmanaged strip
    // hears of every move through the stacking watch and its own move events.
    const bool framed = !placement_ || placement_->topLevel != static_cast<xcb_window_t>(winId());
    if (onX11() && framed && lastPlacementCheck_.elapsed() > kPlacementCheckMs) resyncPlacement();
    const std::vector<QRect> changed = canvas_.takeChanges();
    if (!changed.empty()) repaintAreas(changed);
}

void QtStripWindow::repaintRegion(const QRegion& region) { repaintAreas({region.begin(), region.end()}); }

void QtStripWindow::repaintAreas(const std::vector<QRect>& areas) {
    if (canvas_.buffer().isNull()) return;
    std::vector<RepaintedArea> repainted = canvas_.inDevicePixels(areas);
    if (repainted.empty()) return;
    if (painter_) painter_->waitUntilRead();
    x11::WindowPainter* direct = isVisible() ? directPainter() : nullptr;
    if (direct && !windowHandle()->isExposed()) direct = nullptr;
    std::vector<DraftedArea> drafted;
    if (!takeOutServerCopies(direct, repainted, drafted)) return;
    canvas_.repaint(repainted);
    std::erase_if(repainted, [](const RepaintedArea& area) { return area.changedRows.isEmpty(); });
    if (repainted.empty() && drafted.empty()) return;
    followShape(repainted, !drafted.empty());
    putOnWindow(direct, repainted, drafted, areas);
}

bool QtStripWindow::takeOutServerCopies(x11::WindowPainter* direct, std::vector<RepaintedArea>& areas,
                                        std::vector<DraftedArea>& drafted) {
    std::vector<PlacedImage> images;
    // With a compositor there is no shape to work out: what the server can
    // show from its own copies goes straight to the window, and the buffer
    // catches up only when someone reads it.
    if (showing_ == Showing::Translucent && direct) {
        std::erase_if(areas, [&](const RepaintedArea& area) {
            if (!canvas_.imagesIn(area.device, images) || !direct->showSprites(area.device, images)) return false;
            canvas_.leaveBehind(area.device);
            return true;
        });
        if (areas.empty()) {
            direct->endFrame();
            return false;
        }
    }
    // Without one, an area the server can show from its own copies takes
    // its shape from theirs too: the buffer is left to catch up, and no
    // pixel of it is read or compared.
    if (showing_ == Showing::Shaped && shape_.isSet() && direct) {
        std::erase_if(areas, [&](const RepaintedArea& area) {
            if (!canvas_.imagesIn(area.device, images) || !direct->canShow(images)) return false;
            drafted.push_back({area.device, images});
            return true;
        });
        if (!drafted.empty()) {
            // Each request costs the server a pass over the draft: the areas
            // go in one, and a sprite in several areas is added once, whole.
            std::vector<QRect> cleared;
            for (const DraftedArea& area : drafted) cleared.push_back(area.device);
            shape_.draft().clear(cleared);
            std::vector<std::pair<qint64, QPoint>> added;
            for (const DraftedArea& area : drafted) {
                for (const PlacedImage& sprite : area.images) {
                    const std::pair<qint64, QPoint> key{sprite.image.cacheKey(), sprite.at};
                    if (std::find(added.begin(), added.end(), key) != added.end()) continue;
                    added.push_back(key);
                    shape_.draft().add(sprite.image, sprite.at);
                }
            }
            // An image may reach past the window, which a frame around it would show.
            shape_.draft().keepWithin(canvas_.buffer().rect());
            // Left out of date; an area painted below that overlaps one is shaped anew.
            for (const DraftedArea& area : drafted) canvas_.leaveBehind(area.device);
        }
    }
    return true;
}

void QtStripWindow::followShape(const std::vector<RepaintedArea>& repainted, bool drafted) {
    // Shaped before the pixels go out: X keeps no pixels outside a window's
    // shape, so pixels put there first would be lost and the shape, grown
    // after them, would show black until the exposure is answered.
    if (showing_ != Showing::Shaped) return;
    const QImage& buffer = canvas_.buffer();
    if (!shape_.isSet()) {
        showOnly(x11::opaquePixels(buffer, buffer.rect(), kShownAlpha));
        return;
    }
    x11::ShapeChange change;
    bool reshaped = drafted;
    for (const RepaintedArea& area : repainted) {
        // What the window showed there is not in the buffer: the shape there is made anew.
        if (area.oldUnknown) {
            shape_.draft().replaceWithin(area.device, x11::opaquePixels(buffer, area.device, kShownAlpha));
            reshaped = true;
        } else {
            x11::addShapeChange(area.before, area.device.topLeft(), buffer, area.changedRows, kShownAlpha, change);
        }
    }
    if (!change.gone.empty() || !change.added.empty()) {
        shape_.draft().change(change.gone, change.added);
        reshaped = true;
    }
    if (reshaped) {
        // The whole shape is only worked out again when someone asks for it.
        shape_.changed();
        giveShape();
        showingNothing(canvas_.paintsNothing());
    }
}

void QtStripWindow::putOnWindow(x11::WindowPainter* direct, const std::vector<RepaintedArea>& repainted,
                                const std::vector<DraftedArea>& drafted, const std::vector<QRect>& areas) {
    // Painted now rather than at the next update request: one tick, one paint
    // and flush, without another trip round the event loop.
    if (!isVisible()) return;
    if (direct) {
        for (const DraftedArea& area : drafted) direct->showSprites(area.device, area.images);
        std::vector<PlacedImage> images;
        for (const RepaintedArea& area : repainted) {
            const QRect& rows = area.changedRows;
            if (!canvas_.imagesIn(rows, images) || !direct->showSprites(rows, images)) direct->put(canvas_.buffer(), rows);
        }
        direct->endFrame();
    } else {
        QRegion points;
        for (const QRect& area : areas) points += area;
        repaint(points);
    }
}

void QtStripWindow::moveEvent(QMoveEvent*) {
    // Moved by someone else, or back into place: the click catcher follows.
    if (onX11() && isVisible()) syncFrameInputSoon();
}

QPaintEngine* QtStripWindow::paintEngine() const {
    // None of its own: painted through Qt's backing store, or (on screen)
    // straight to the window, so that Qt never makes that second copy of the
    // whole strip in memory the server shares. Qt's own answer is none too,
    // with a warning.
    return nullptr;
}

void QtStripWindow::paintEvent(QPaintEvent* event) {
    if (testAttribute(Qt::WA_PaintOnScreen)) {
        if (x11::WindowPainter* direct = directPainter())
            putFromBuffer(*direct, devicePixels(event->region(), canvas_.dpr()));
        else
            update();  // through the backing store next time
        return;
    }
    canvas_.catchUp();
    QPainter p(this);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    const qreal dpr = canvas_.dpr();
    for (const QRect& r : event->region()) {
        const QRectF source(r.x() * dpr, r.y() * dpr, r.width() * dpr, r.height() * dpr);
        p.drawImage(QRectF(r), canvas_.buffer(), source);
    }
}

void QtStripWindow::putFromBuffer(x11::WindowPainter& direct, const QRegion& device) {
    canvas_.catchUp();
    for (const QRect& r : device) direct.put(canvas_.buffer(), r);
    direct.endFrame();
}

const QRegion& QtStripWindow::mask() {
    canvas_.catchUp();
    return shape_.mask(canvas_.buffer());
}

void QtStripWindow::showingNothing(bool nothing) {
    if (shape_.setShowsNothing(nothing)) applyVisibility();
}

void QtStripWindow::showOnly(const QRegion& mask) {
    // A compositor shows the transparent pixels as they are: no shape needed,
    // and reshaping would only make it repaint the whole strip.
    if (showing_ != Showing::Shaped || !shape_.set(mask)) return;
    giveShape();
    applyVisibility();
}

void QtStripWindow::giveShape() {
    const auto id = static_cast<xcb_window_t>(winId());
    shape_.draft().giveTo(id);
    // The manager's frame copies the shape when it gets round to it, and
    // meanwhile shows its own black where the pet just was: given it here
    // too, in step with the pixels.
    if (placement_ && placement_->topLevel != id) shape_.draft().giveTo(placement_->topLevel, placement_->offsetInTopLevel);
}

void QtStripWindow::setShown(bool shown) {
    wanted_ = shown;
    applyVisibility();
}

void QtStripWindow::applyVisibility() {
    if (visibilityPending_) return;
    visibilityPending_ = true;
    QTimer::singleShot(0, this, [this] {
        visibilityPending_ = false;
        applyVisibilityNow();
    });
}

void QtStripWindow::applyVisibilityNow() {
    // A native Wayland window in full screen counts as one X sees.
    const bool coveredByFullScreen = underFullScreen_ || helperSaysFullScreen();
    const bool visible = mappedWhen(showing_, wanted_, coveredByFullScreen, shape_.showsNothing());
    if (visible == isVisible()) return;
    if (visible) {
        // Qt shows the window once the server says it is exposed.
        setExposuresSelected(true);
        x11::markStickyAboveUnlisted(static_cast<xcb_window_t>(winId()));
        x11::makeUnmanaged(static_cast<xcb_window_t>(winId()));
        show();
        // Where it was asked to stand for now, and again once the manager has framed it.
        if (onX11())
            resyncPlacement();
        else
            applyInputFlag();
        syncFrameInputSoon();
    } else {
        hide();
        placement_.reset();
        applyInputRegion();
    }
}

void QtStripWindow::button(PointerButton which, bool pressed, const QPointF& at, const QPointF& global) {
    stripPointer_.button(which, pressed, uint32_t(pointerClock_.elapsed()), toStrip(at), globalFromQt(global));
}

void QtStripWindow::catcherEvent(const x11::ClickCatcher::Event& event) {
    const QPointF at(event.at.x() / canvas_.dpr(), event.at.y() / canvas_.dpr());
    const PointerButton which = event.button == 1   ? PointerButton::Left
                                : event.button == 3 ? PointerButton::Right
                                                    : PointerButton::Other;
    using Kind = x11::ClickCatcher::Event::Kind;
    switch (event.kind) {
    case Kind::Press:
    case Kind::Release:
        button(which, event.kind == Kind::Press, at, mapToGlobal(at));
        return;
    case Kind::Motion:
        stripPointer_.moved(toStrip(at), globalFromQt(mapToGlobal(at)));
        return;
    }
}

namespace {

PointerButton pointerButton(Qt::MouseButton button) {
    return button == Qt::LeftButton    ? PointerButton::Left
           : button == Qt::RightButton ? PointerButton::Right
                                       : PointerButton::Other;
}

}  // namespace

void QtStripWindow::mousePressEvent(QMouseEvent* event) {
    button(pointerButton(event->button()), true, event->position(), event->globalPosition());
}

void QtStripWindow::mouseDoubleClickEvent(QMouseEvent* event) {
    // Qt sends this instead of the second press: the pointer counts the clicks.
    if (event->button() == Qt::LeftButton) button(PointerButton::Left, true, event->position(), event->globalPosition());
}

void QtStripWindow::mouseMoveEvent(QMouseEvent* event) {
    stripPointer_.moved(toStrip(event->position()), globalFromQt(event->globalPosition()));
}

void QtStripWindow::mouseReleaseEvent(QMouseEvent* event) {
    button(pointerButton(event->button()), false, event->position(), event->globalPosition());
}

}  // namespace pawlane::x11
