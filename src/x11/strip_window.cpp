#include "x11/strip_window.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QStyleHints>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cstring>

#include "canvas/layer_painter.h"
#include "x11/screens.h"
#include "x11/desktop.h"
#include "x11/native.h"

namespace pawlane {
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
// Clicks come only where the pointer is: this far from the strip (in points),
// none of it needs to take input, and the input shape can wait. A pointer
// crosses it in a few ticks, and a click comes later still.
constexpr double kNearPoints = 100;

// A pet's layers report a handful of overlapping rectangles every tick (old
// and new place of each): fold overlapping ones into their bounding box. A few
// larger rectangles repaint a little more but cost far less to unite. Boxes
// that merely lie near each other stay apart, so a pack spread along the
// strip never turns into one strip-wide repaint.
std::vector<QRect> mergedDamage(std::vector<QRect> rects) {
    // One pass, each box growing as far as it can; overlaps left over are
    // harmless (only repainted twice), so there is no need to go round again.
    for (std::size_t i = 0; i < rects.size(); ++i) {
        for (bool grew = true; grew;) {
            grew = false;
            for (std::size_t j = i + 1; j < rects.size();) {
                if (rects[i].intersects(rects[j])) {
                    rects[i] = rects[i].united(rects[j]);
                    rects[j] = rects.back();
                    rects.pop_back();
                    grew = true;
                } else {
                    ++j;
                }
            }
        }
    }
    return rects;
}

// The band of `area`'s rows where `after` differs from `before` (a copy of
// `area` as it was); empty when nothing changed.
QRect changedRows(const QImage& before, const QImage& after, const QRect& area) {
    const std::size_t bytes = std::size_t(area.width()) * 4;
    int top = -1, bottom = -1;
    for (int y = 0; y < area.height(); ++y) {
        if (std::memcmp(before.constScanLine(y), after.constScanLine(area.top() + y) + area.left() * 4, bytes) == 0)
            continue;
        if (top < 0) top = y;
        bottom = y;
    }
    if (top < 0) return {};
    return {area.left(), area.top() + top, area.width(), bottom - top + 1};
}

}  // namespace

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
            if (!strip_.composited_) strip_.setExposuresSelected(false);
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
        if (!buffer_.isNull()) buffer_ = buffer_.copy();
        painter_ = x11::WindowPainter::create(windowHandle());
        // Qt paints through its own backing store only when this cannot.
        setAttribute(Qt::WA_PaintOnScreen, painter_ != nullptr);
    }
    return painter_.get();
}

QtStripWindow::QtStripWindow()
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::BypassWindowManagerHint | Qt::WindowDoesNotAcceptFocus |
                           Qt::NoDropShadowWindowHint | Qt::WindowTransparentForInput) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    setWindowTitle(QStringLiteral("Pawlane"));
    winId();  // the native window exists from here on, unmapped
    shaped_ = x11::available();
    composited_ = compositorWatch_.running();
    lastPlacementCheck_.start();
    directPainter();
    if (shaped_) {
        // Where the shape grows the server would fill the window with its
        // background first, to be painted over at once by the pets' pixels.
        x11::keepScreenBehind(static_cast<xcb_window_t>(winId()));
        catcher_ = x11::ClickCatcher::create();
        shapeDraft_ = x11::ShapeDraft::create(kShownAlpha);
        applyInputRegion(true);
        nativeFilter_ = std::make_unique<NativeFilter>(*this);
        QCoreApplication::instance()->installNativeEventFilter(nativeFilter_.get());
    }
    // Unmanaged, the strip keeps its own place in the stack, and its place on
    // the screen where something moved it anyway. Managers set a window's
    // states (full-screen) after moving it, and the root hears nothing of
    // that: look once more when the burst has settled.
    auto* settled = new QTimer(this);
    settled->setSingleShot(true);
    settled->setInterval(kStackSettleMs);
    auto keepPlace = [this] {
        if (!windowHandle() || target_.isEmpty()) return;
        // The strip's area in device pixels: screens keep their top-left corner.
        const QScreen* screen = windowHandle()->screen();
        const QPoint origin = screen ? screen->geometry().topLeft() : QPoint();
        const qreal dpr = devicePixelRatioF();
        const QRect area(origin + (target_.topLeft() - origin) * dpr, target_.size() * dpr);
        // The catcher takes the pets' clicks only where it stands right over the
        // strip; unmapped (a compositor runs) it stands nowhere, and stays put.
        const xcb_window_t catcher = catcher_ && catcher_->shown() ? catcher_->window() : XCB_NONE;
        const bool covered = x11::DesktopWatch::shared().keepAbove(windowHandle(), area, catcher) ==
                             x11::DesktopWatch::Stacking::UnderFullScreen;
        if (covered != underFullScreen_) {
            underFullScreen_ = covered;
            applyVisibility();
        }
        if (isVisible() && geometry() != target_ && placeRequests_ < kPlaceRequests) {
            ++placeRequests_;
            setGeometry(target_);
        }
    };
    connect(settled, &QTimer::timeout, this, keepPlace);
    x11::DesktopWatch::shared().onStacking([this, keepPlace, settled] {
        keepPlace();
        settled->start();
        // A window over the strip may have gone, and no exposure says where.
        if (!exposuresSelected_) putAll();
    });
}

PointF QtStripWindow::fromScreen(PointF p) const {
    // Against where the window really is, which is not always where it was asked to be.
    const QPoint q = qtFromGlobal(PointF{0, 0});
    const QRect g = geometry();
    return {p.x - (g.x() - q.x()), p.y - (q.y() - (g.y() + g.height()))};
}

PointF QtStripWindow::toStrip(const QPointF& p) const { return {p.x(), surface_.height() - p.y()}; }

void QtStripWindow::setTakesClicks(bool on) {
    if (takesClicks_ == on) return;
    takesClicks_ = on;
    // On X11 the input shape follows the hit areas themselves, and a gesture
    // keeps the pointer by the press's own grab: nothing to switch.
    if (!shaped_) applyInputFlag();
}

void QtStripWindow::applyInputFlag() {
    // On the live native window: Qt updates its input shape without recreating it.
    QWindow* w = windowHandle();
    if (!w) return;
    w->setFlag(Qt::WindowTransparentForInput, !takesClicks_);
}

void QtStripWindow::setHitAreas(const std::vector<RectF>& areas, PointF pointer) {
    if (shaped_ && areas == hitAreas_ && pointer.x == pointer_.x && pointer.y == pointer_.y) return;
    hitAreas_ = areas;
    pointer_ = pointer;
    if (!shaped_) return;
    // Far from the pointer, pets moving along take no input shape with them:
    // the X server would re-cut the window's input on every tick for nothing.
    const double w = surface_.width(), h = surface_.height();
    const bool near = pointer.x >= -kNearPoints && pointer.x <= w + kNearPoints && pointer.y >= -kNearPoints &&
                      pointer.y <= h + kNearPoints;
    QRegion region;
    if (near)
        for (const RectF& area : hitAreas_) region += devicePixels(toSurface(area, h), dpr_);
    region &= QRect(QPoint(0, 0), buffer_.size());
    if (region == hitRegion_) return;
    hitRegion_ = region;
    applyInputRegion();
}

void QtStripWindow::applyInputRegion(bool force) {
    if (!shaped_) return;
    const auto id = static_cast<xcb_window_t>(winId());
    // Without a compositor the bounding shape (the painted pixels) would clip
    // the window's input: the catcher over it takes the clicks instead.
    const QRegion strip = composited_ ? hitRegion_ : QRegion();
    if (force || stripInputSent_ != strip) {
        stripInputSent_ = strip;
        x11::setInputShape(id, strip);
        // Some window managers (openbox) keep their frame taking every click
        // however the client shapes its input.
        if (placement_ && placement_->topLevel != id)
            x11::setInputShape(placement_->topLevel, strip, placement_->offsetInTopLevel);
    }
    if (catcher_) {
        catcher_->setRegion(composited_ ? QRegion() : hitRegion_);
        catcher_->setShown(!composited_ && isVisible() && placement_.has_value());
    }
}

void QtStripWindow::resyncPlacement() {
    lastPlacementCheck_.restart();
    if (!shaped_ || !isVisible()) return;
    x11::keepExactSize(windowHandle(), buffer_.size());
    placement_ = x11::placementOf(windowHandle());
    const auto id = static_cast<xcb_window_t>(winId());
    if (placement_ && placement_->topLevel != id) {
        // A frame around a translucent window is black underneath (openbox):
        // where the shape grows, that black showed until our pixels got there.
        x11::keepScreenBehind(placement_->topLevel);
        // The shape stands in the draft; until the first is set, the next repaint gives it.
        if (!composited_ && shapeSet_) shapeDraft_->giveTo(placement_->topLevel, placement_->offsetInTopLevel);
    }
    if (placement_ && catcher_) catcher_->place(QRect(placement_->onRoot, buffer_.size()), placement_->topLevel);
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
    if (!isVisible() || buffer_.isNull() || !windowHandle()->isExposed()) return;
    x11::WindowPainter* direct = directPainter();
    if (!direct) return;
    putFromBuffer(*direct, composited_ ? buffer_.rect() : mask().boundingRect());
}

void QtStripWindow::compositorChanged(bool running) {
    if (running == composited_) return;
    // Without a compositor the shape is read from the buffer.
    freshenBuffer();
    composited_ = running;
    // The compositor redirects the window, or gives it back, and the server
    // says so by exposures.
    setExposuresSelected(true);
    putAll();
    forgetShape();
    const auto id = static_cast<xcb_window_t>(winId());
    if (composited_) {
        x11::clearBoundingShape(id);
        if (placement_ && placement_->topLevel != id) x11::clearBoundingShape(placement_->topLevel);
    } else {
        showOnly(opaquePixels(buffer_, buffer_.rect(), kShownAlpha));
    }
    applyInputRegion();
    applyVisibility();
    // Fading layers are painted in other steps with a compositor than without.
    root_.clearDamage();
    collectLooks(root_, surface_.height(), dpr_, opacitySteps(), caches_, looks_);
    repaintRegion(QRegion(surface_));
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
    const qreal dpr = devicePixelRatioF();
    // Every device pixel of the window, the last row and column included.
    const QSize pixels(int(std::ceil(target.width() * dpr)), int(std::ceil(target.height() * dpr)));
    // Laid out on the strip asked for, whatever size the manager gives the
    // window meanwhile: pixels painted on one height and cleared on another
    // would stay behind.
    surface_ = QRect(QPoint(0, 0), target.size());
    if (buffer_.size() != pixels || dpr_ != dpr) {
        dpr_ = dpr;
        x11::WindowPainter* direct = directPainter();
        buffer_ = QImage();  // before the painter lets go of its memory
        buffer_ = direct ? direct->surface(pixels) : QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        buffer_.fill(Qt::transparent);
        stale_ = QRegion();
        forgetShape();
        hitRegion_ = QRegion();
    }
    root_.clearDamage();
    collectLooks(root_, surface_.height(), dpr_, opacitySteps(), caches_, looks_);
    repaintRegion(QRegion(surface_));
    hitRegion_ = QRegion();
    const std::vector<RectF> areas = std::move(hitAreas_);
    hitAreas_.clear();
    setHitAreas(areas, pointer_);
}

void QtStripWindow::commit() {
    // Only a manager's frame may reset what we set on it; an unmanaged strip
    // hears of every move through the stacking watch and its own move events.
    const bool framed = !placement_ || placement_->topLevel != static_cast<xcb_window_t>(winId());
    if (shaped_ && framed && lastPlacementCheck_.elapsed() > kPlacementCheckMs) resyncPlacement();
    if (!root_.hasDamage()) return;
    root_.clearDamage();
    // The tree reports every move and fade, however small: only layers whose
    // pixels would change are repainted, where they were and where they are.
    collectLooks(root_, surface_.height(), dpr_, opacitySteps(), caches_, nextLooks_);
    std::vector<QRect> rects;
    for (std::size_t i = 0; i < std::max(looks_.size(), nextLooks_.size()); ++i) {
        const LayerLook* was = i < looks_.size() ? &looks_[i] : nullptr;
        const LayerLook* now = i < nextLooks_.size() ? &nextLooks_[i] : nullptr;
        if (was && now && *was == *now) continue;
        if (was) rects.push_back(was->touched);
        if (now) rects.push_back(now->touched);
    }
    looks_.swap(nextLooks_);
    if (rects.empty()) return;
    repaintAreas(mergedDamage(std::move(rects)));
}

void QtStripWindow::repaintRegion(const QRegion& region) { repaintAreas({region.begin(), region.end()}); }

void QtStripWindow::repaintAreas(const std::vector<QRect>& areas) {
    if (buffer_.isNull()) return;
    // Kept apart, area by area (a pet's old and new place): united into one
    // region, the rows of pets far apart would cut each other into bands of
    // many small rectangles, in the shapes sent to the server too.
    std::vector<QRect> damaged, points;
    for (const QRect& area : areas) {
        const QRect inStrip = area.intersected(surface_);
        const QRect d = devicePixels(QRectF(inStrip), dpr_).intersected(buffer_.rect());
        if (d.isEmpty()) continue;
        damaged.push_back(d);
        points.push_back(inStrip);
    }
    if (damaged.empty()) return;
    if (painter_) painter_->waitUntilRead();
    x11::WindowPainter* direct = isVisible() ? directPainter() : nullptr;
    if (direct && !windowHandle()->isExposed()) direct = nullptr;
    // Takes out the areas `taken` says it has dealt with.
    auto takeOut = [&damaged, &points](auto taken) {
        std::size_t kept = 0;
        for (std::size_t i = 0; i < damaged.size(); ++i) {
            if (taken(damaged[i])) continue;
            damaged[kept] = damaged[i];
            points[kept] = points[i];
            ++kept;
        }
        damaged.resize(kept);
        points.resize(kept);
    };
    std::vector<x11::WindowPainter::Sprite> sprites;
    // With a compositor there is no shape to work out: what the server can
    // show from its own copies goes straight to the window, and the buffer
    // catches up only when someone reads it.
    if (composited_ && direct) {
        takeOut([&](const QRect& area) {
            if (!spritesIn(area, sprites) || !direct->showSprites(area, sprites)) return false;
            stale_ += area;
            return true;
        });
        if (damaged.empty()) {
            direct->endFrame();
            return;
        }
    }
    // Without one, an area the server can show from its own copies takes
    // its shape from theirs too: the buffer is left to catch up, and no
    // pixel of it is read or compared.
    std::vector<QRect> drafted;
    std::vector<std::vector<x11::WindowPainter::Sprite>> draftedSprites;
    if (shaped_ && !composited_ && shapeSet_ && direct) {
        takeOut([&](const QRect& area) {
            if (!spritesIn(area, sprites) || !direct->canShow(sprites)) return false;
            drafted.push_back(area);
            draftedSprites.push_back(sprites);
            return true;
        });
        if (!drafted.empty()) {
            // Each request costs the server a pass over the draft: the areas
            // go in one, and a sprite in several areas is added once, whole.
            shapeDraft_->clear(drafted);
            std::vector<std::pair<qint64, QPoint>> added;
            for (const auto& in : draftedSprites) {
                for (const auto& sprite : in) {
                    const std::pair<qint64, QPoint> key{sprite.image.cacheKey(), sprite.at};
                    if (std::find(added.begin(), added.end(), key) != added.end()) continue;
                    added.push_back(key);
                    shapeDraft_->add(sprite.image, sprite.at);
                }
            }
            // An image may reach past the window, which a frame around it would show.
            shapeDraft_->keepWithin(buffer_.rect());
            // Left out of date; an area painted below that overlaps one is shaped anew.
            for (const QRect& r : drafted) stale_ += r;
        }
    }
    // An area whose old pixels the buffer does not hold is sent whole.
    std::vector<bool> wasStale(damaged.size(), false);
    if (!stale_.isEmpty())
        for (std::size_t i = 0; i < damaged.size(); ++i) wasStale[i] = stale_.intersects(damaged[i]);
    // What was there: a layer repainted in the same pixels needs no put and no shape.
    // Copied into one block kept from tick to tick rather than an image each:
    // this runs every tick for every moving pet.
    std::size_t bytes = 0;
    for (const QRect& r : damaged) bytes += std::size_t(r.width()) * std::size_t(r.height()) * 4;
    // A whole-strip repaint's worth is not kept.
    std::vector<uchar> large;
    std::vector<uchar>& pixels = bytes > kKeptBeforeBytes ? large : beforePixels_;
    if (pixels.size() < bytes) pixels.resize(bytes);
    std::vector<QImage> before;
    before.reserve(damaged.size());
    uchar* into = pixels.data();
    for (const QRect& r : damaged) {
        const std::size_t rowBytes = std::size_t(r.width()) * 4;
        for (int y = 0; y < r.height(); ++y)
            std::memcpy(into + rowBytes * std::size_t(y), buffer_.constScanLine(r.top() + y) + r.left() * 4, rowBytes);
        before.emplace_back(static_cast<const uchar*>(into), r.width(), r.height(), qsizetype(rowBytes), buffer_.format());
        into += rowBytes * std::size_t(r.height());
    }
    QRect bounds;
    for (const QRect& r : points) bounds |= r;
    paintInBuffer(damaged, bounds);
    for (const QRect& r : damaged) stale_ -= r;
    std::vector<QRect> device;
    std::vector<std::size_t> from;
    for (std::size_t i = 0; i < damaged.size(); ++i) {
        if (const QRect rows = wasStale[i] ? damaged[i] : changedRows(before[i], buffer_, damaged[i]); !rows.isEmpty()) {
            device.push_back(rows);
            from.push_back(i);
        }
    }
    if (device.empty() && drafted.empty()) return;
    // Shaped before the pixels go out: X keeps no pixels outside a window's
    // shape, so pixels put there first would be lost and the shape, grown
    // after them, would show black until the exposure is answered.
    if (shaped_ && !composited_) {
        if (!shapeSet_) {
            showOnly(opaquePixels(buffer_, buffer_.rect(), kShownAlpha));
        } else {
            ShapeChange change;
            bool reshaped = !drafted.empty();
            for (std::size_t k = 0; k < device.size(); ++k) {
                const std::size_t i = from[k];
                // What the window showed there is not in the buffer: the shape there is made anew.
                if (wasStale[i]) {
                    shapeDraft_->replaceWithin(damaged[i], opaquePixels(buffer_, damaged[i], kShownAlpha));
                    reshaped = true;
                } else {
                    addShapeChange(before[i], damaged[i].topLeft(), buffer_, device[k], kShownAlpha, change);
                }
            }
            if (!change.gone.empty() || !change.added.empty()) {
                shapeDraft_->change(change.gone, change.added);
                reshaped = true;
            }
            if (reshaped) {
                // The whole shape is only worked out again when someone asks for it.
                maskStale_ = true;
                giveShape();
                showingNothing(looks_.empty());
            }
        }
    }
    // Painted now rather than at the next update request: one tick, one paint
    // and flush, without another trip round the event loop.
    if (isVisible()) {
        if (direct) {
            for (std::size_t i = 0; i < drafted.size(); ++i) direct->showSprites(drafted[i], draftedSprites[i]);
            for (const QRect& r : device) {
                if (!spritesIn(r, sprites) || !direct->showSprites(r, sprites)) direct->put(buffer_, r);
            }
            direct->endFrame();
        } else {
            QRegion points;
            for (const QRect& area : areas) points += area;
            repaint(points);
        }
    }
}

void QtStripWindow::moveEvent(QMoveEvent*) {
    // Moved by someone else, or back into place: the click catcher follows.
    if (shaped_ && isVisible()) syncFrameInputSoon();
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
            putFromBuffer(*direct, devicePixels(event->region(), dpr_));
        else
            update();  // through the backing store next time
        return;
    }
    freshenBuffer();
    QPainter p(this);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    for (const QRect& r : event->region()) {
        const QRectF source(r.x() * dpr_, r.y() * dpr_, r.width() * dpr_, r.height() * dpr_);
        p.drawImage(QRectF(r), buffer_, source);
    }
}

bool QtStripWindow::spritesIn(const QRect& device, std::vector<x11::WindowPainter::Sprite>& sprites) const {
    sprites.clear();
    std::vector<const LayerLook*> in;
    for (const LayerLook& look : looks_) {
        // Text may reach a pixel past its bounds.
        const QRect reach = look.crisp ? look.device : look.device.adjusted(-1, -1, 1, 1);
        if (!reach.intersects(device)) continue;
        if (look.image.isNull()) return false;
        in.push_back(&look);
        sprites.push_back({look.image, look.imageAt});
    }
    // Alone, anything drawn on nothing will do; together, none may need
    // blending with what is under it (a "z Z" beside its pet's head will not).
    return in.size() <= 1 || layableTogether(in, device);
}

void QtStripWindow::layTogether(const QRect& area, const std::vector<x11::WindowPainter::Sprite>& sprites) {
    const std::size_t rowBytes = std::size_t(area.width()) * 4;
    for (int y = area.top(); y <= area.bottom(); ++y) std::memset(buffer_.scanLine(y) + area.left() * 4, 0, rowBytes);
    bool first = true;
    for (const auto& sprite : sprites) {
        const QRect r = area.intersected(QRect(sprite.at, sprite.image.size()));
        for (int y = r.top(); y <= r.bottom(); ++y) {
            const auto* from = reinterpret_cast<const QRgb*>(sprite.image.constScanLine(y - sprite.at.y())) +
                               (r.left() - sprite.at.x());
            auto* to = reinterpret_cast<QRgb*>(buffer_.scanLine(y)) + r.left();
            // The first lies on nothing; the others land through their pixels that are not clear.
            if (first) {
                std::memcpy(to, from, std::size_t(r.width()) * 4);
            } else {
                for (int x = 0; x < r.width(); ++x)
                    if (qAlpha(from[x]) != 0) to[x] = from[x];
            }
        }
        first = false;
    }
}

void QtStripWindow::paintInBuffer(const std::vector<QRect>& device, const QRect& points) {
    // Areas of images the server keeps are laid together by plain copies;
    // the rest (text over a pet, a fading sprite) by the painter.
    std::vector<x11::WindowPainter::Sprite> sprites;
    QRegion clip;
    for (const QRect& r : device) {
        if (spritesIn(r, sprites)) {
            layTogether(r, sprites);
        } else {
            clip += r;
        }
    }
    if (clip.isEmpty()) return;
    QPainter p(&buffer_);
    p.setClipRegion(clip);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    for (const QRect& r : clip) p.fillRect(r, Qt::transparent);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    paintLayers(p, root_, points, surface_.height(), dpr_, caches_, opacitySteps());
}

void QtStripWindow::putFromBuffer(x11::WindowPainter& direct, const QRegion& device) {
    freshenBuffer();
    for (const QRect& r : device) direct.put(buffer_, r);
    direct.endFrame();
}

void QtStripWindow::freshenBuffer() {
    if (stale_.isEmpty()) return;
    const QRegion stale = std::exchange(stale_, QRegion());
    paintInBuffer({stale.begin(), stale.end()}, surface_);
}

const QRegion& QtStripWindow::mask() {
    freshenBuffer();
    if (maskStale_) {
        mask_ = opaquePixels(buffer_, buffer_.rect(), kShownAlpha);
        maskStale_ = false;
    }
    return mask_;
}

void QtStripWindow::forgetShape() {
    mask_ = QRegion();
    maskStale_ = false;
    shapeSet_ = false;
    showsNothing_ = true;
}

void QtStripWindow::showingNothing(bool nothing) {
    if (nothing == showsNothing_) return;
    showsNothing_ = nothing;
    applyVisibility();
}

void QtStripWindow::showOnly(const QRegion& mask) {
    // A compositor shows the transparent pixels as they are: no shape needed,
    // and reshaping would only make it repaint the whole strip.
    if (composited_ || (shapeSet_ && !maskStale_ && mask == mask_)) return;
    mask_ = mask;
    maskStale_ = false;
    shapeSet_ = true;
    showsNothing_ = mask_.isEmpty();
    // In device pixels on the native window: a region in points would be
    // rounded out to device pixels nothing paints, which show black.
    shapeDraft_->set(mask_);
    giveShape();
    applyVisibility();
}

void QtStripWindow::giveShape() {
    const auto id = static_cast<xcb_window_t>(winId());
    shapeDraft_->giveTo(id);
    // The manager's frame copies the shape when it gets round to it, and
    // meanwhile shows its own black where the pet just was: given it here
    // too, in step with the pixels.
    if (placement_ && placement_->topLevel != id) shapeDraft_->giveTo(placement_->topLevel, placement_->offsetInTopLevel);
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
    // Shaped with nothing painted, the window would be a black box: keep it unmapped.
    // A full-screen window (a video, a game) covers the pets.
    const bool visible = wanted_ && !underFullScreen_ && !(shaped_ && !composited_ && showsNothing_);
    if (visible == isVisible()) return;
    if (visible) {
        // Qt shows the window once the server says it is exposed.
        setExposuresSelected(true);
        x11::markStickyAboveUnlisted(windowHandle());
        x11::makeUnmanaged(windowHandle());
        show();
        // Where it was asked to stand for now, and again once the manager has framed it.
        if (shaped_)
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

void QtStripWindow::press(const QPointF& at) {
    const auto interval = QGuiApplication::styleHints()->mouseDoubleClickInterval();
    const int distance = QGuiApplication::styleHints()->startDragDistance();
    const bool continues = clickCount_ > 0 && lastPress_.isValid() && lastPress_.elapsed() <= interval &&
                           (at - lastPressAt_).manhattanLength() <= distance;
    clickCount_ = continues ? clickCount_ + 1 : 1;
    lastPress_.restart();
    lastPressAt_ = at;
    if (handler_) handler_->mouseDown(toStrip(at), clickCount_);
}

void QtStripWindow::catcherEvent(const x11::ClickCatcher::Event& event) {
    const QPointF at(event.at.x() / dpr_, event.at.y() / dpr_);
    using Kind = x11::ClickCatcher::Event::Kind;
    switch (event.kind) {
    case Kind::Press:
        if (event.button == 3 && handler_) handler_->contextMenu(globalFromQt(mapToGlobal(at)));
        if (event.button != 1) return;
        catcherLeftDown_ = true;
        press(at);
        return;
    case Kind::Motion:
        if (catcherLeftDown_ && handler_) handler_->mouseDragged(toStrip(at));
        return;
    case Kind::Release:
        if (event.button != 1 || !catcherLeftDown_) return;
        catcherLeftDown_ = false;
        if (handler_) handler_->mouseUp(toStrip(at), clickCount_);
        return;
    }
}

void QtStripWindow::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) {
        if (handler_) handler_->contextMenu(globalFromQt(event->globalPosition()));
        return;
    }
    if (event->button() == Qt::LeftButton) press(event->position());
}

void QtStripWindow::mouseDoubleClickEvent(QMouseEvent* event) {
    // Qt sends this instead of the second press.
    if (event->button() == Qt::LeftButton) press(event->position());
}

void QtStripWindow::mouseMoveEvent(QMouseEvent* event) {
    if (handler_ && (event->buttons() & Qt::LeftButton)) handler_->mouseDragged(toStrip(event->position()));
}

void QtStripWindow::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    if (handler_) handler_->mouseUp(toStrip(event->position()), clickCount_);
}

}  // namespace pawlane
