#pragma once
// The GNOME Shell helper extension, when the user has enabled it: on Wayland
// it tells us what an X11 client cannot see, namely which monitors a
// full-screen window covers and where the pointer is (in X root
// coordinates). A helper from before it spoke of every monitor answers for
// the primary one only. Without it, or when it sends anything unexpected, every
// answer here is "nothing known" and the app behaves as it always did.
#include <QDBusConnection>
#include <QObject>
#include <QList>
#include <QPoint>
#include <QRect>

#include <cstdint>
#include <optional>

class QDBusMessage;
class QDBusServiceWatcher;

namespace pawlane {

inline constexpr char kHelperService[] = "com.quillo.pawlane.Helper";
inline constexpr char kHelperPath[] = "/com/quillo/pawlane/Helper";
inline constexpr char kHelperInterface[] = "com.quillo.pawlane.Helper";

// Whether the helper answers on `bus` now (waits for it): nothing when its
// name is not on the bus, false when it is there but does not answer.
std::optional<bool> gnomeShellHelperAnswers(const QDBusConnection& bus);

class GnomeShellHelper final : public QObject {
    Q_OBJECT
public:
    // Watches `bus`; a bus that is not connected leaves everything unknown.
    explicit GnomeShellHelper(QDBusConnection bus);
    // The one on the session bus, started on first use.
    static GnomeShellHelper& shared();
    // That one if something has started it, else null: only the X11 strip
    // needs the helper, and nothing else should start it.
    static GnomeShellHelper* started();

    bool present() const { return present_; }
    // The helper says a full-screen window covers the primary monitor.
    bool fullScreen() const { return fullScreen_; }
    // The monitors a full-screen window covers (X root pixels), once a helper
    // that knows them has said so; nothing from an older helper.
    const std::optional<QList<QRect>>& fullScreenMonitors() const { return monitors_; }
    // Whether the helper says a full-screen window covers the monitor under
    // `point`. An older helper knows only the primary monitor, where
    // `onPrimary` says the point lies; elsewhere it knows nothing (false).
    bool fullScreenAt(QPoint point, bool onPrimary) const;
    // The helper's pointer position once it has sent one, else X's. X does
    // not hear of the pointer over native Wayland windows and keeps answering
    // where it last saw it; the helper sees every move, wherever it goes, and
    // X's answer may come in after the helper's last word on the same move.
    QPoint pointerOr(QPoint fromX) const;
    // The helper's pointer position, once it has sent one.
    std::optional<QPoint> pointer() const { return pointer_; }

    // What arrives from the bus; each checks every argument's type and
    // ignores what does not fit.
    void handlePropertyReply(const QDBusMessage& reply);
    void handleMonitorsReply(const QDBusMessage& reply);
    void handlePropertiesChanged(const QDBusMessage& signal);
    void handlePointer(const QDBusMessage& signal);
    void handleNameGone();

signals:
    void fullScreenChanged();

private slots:
    void propertiesChanged(const QDBusMessage& signal);
    void pointerSignal(const QDBusMessage& signal);

private:
    void askFullScreen();
    void setPresent(bool present);
    void setFullScreen(bool on);
    void setMonitors(std::optional<QList<QRect>> monitors);

    QDBusConnection bus_;
    QDBusServiceWatcher* watcher_ = nullptr;
    bool present_ = false;
    bool traced_ = false;
    bool fullScreen_ = false;
    std::optional<QList<QRect>> monitors_;
    std::optional<QPoint> pointer_;
};

}  // namespace pawlane
