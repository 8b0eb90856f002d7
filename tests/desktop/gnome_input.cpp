// What the GNOME Shell suite asks of the session, as one process so that
// mutter keeps its remote-desktop session (it ends with its caller's
// connection) and the window keeps living:
//   gnome_input pointer   a remote-desktop session; stdin "move DX DY" moves
//                         the pointer by that much (screen edges stop it)
//   gnome_input window    a native Wayland window (QT_QPA_PLATFORM=wayland);
//                         stdin "full", "normal", "maximized"; "full N"
//                         in full screen on the Nth monitor from the left
// Prints "ready" once set up, and "done <line>" after each line is handled.
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPainter>
#include <QRasterWindow>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>

#include "stdin_lines.h"

namespace {

const QString kService = QStringLiteral("org.gnome.Mutter.RemoteDesktop");
const QString kSession = QStringLiteral("org.gnome.Mutter.RemoteDesktop.Session");

QDBusMessage call(const QString& path, const QString& interface, const QString& method, const QVariantList& args = {}) {
    QDBusMessage m = QDBusMessage::createMethodCall(kService, path, interface, method);
    m.setArguments(args);
    return QDBusConnection::sessionBus().call(m, QDBus::Block, 5000);
}

class Plain final : public QRasterWindow {
protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(QRect(QPoint(), size()), QColor(30, 60, 200)); }
};

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "pointer") qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QString session;
    Plain window;
    if (mode == "pointer") {
        const QDBusMessage created =
            call(QStringLiteral("/org/gnome/Mutter/RemoteDesktop"), kService, QStringLiteral("CreateSession"));
        if (created.type() != QDBusMessage::ReplyMessage || created.arguments().isEmpty()) {
            std::fprintf(stderr, "no remote-desktop session: %s\n", qPrintable(created.errorMessage()));
            return 3;
        }
        session = created.arguments().front().value<QDBusObjectPath>().path();
        const QDBusMessage started = call(session, kSession, QStringLiteral("Start"));
        if (started.type() != QDBusMessage::ReplyMessage) {
            std::fprintf(stderr, "remote-desktop session did not start: %s\n", qPrintable(started.errorMessage()));
            return 3;
        }
    } else if (mode == "window") {
        window.resize(640, 400);
        window.show();
    } else {
        std::fprintf(stderr, "usage: gnome_input pointer|window\n");
        return 2;
    }
    std::printf("ready\n");
    std::fflush(stdout);

    const auto input = onStdinLines([&](const std::string& line) {
        std::istringstream words(line);
        std::string verb;
        double a = 0, b = 0;
        words >> verb >> a >> b;
        auto done = [line] {
            std::printf("done %s\n", line.c_str());
            std::fflush(stdout);
        };
        if (verb == "move") {
            call(session, kSession, QStringLiteral("NotifyPointerMotionRelative"), {a, b});
            done();
            return;
        }
        Qt::WindowState wanted = Qt::WindowNoState;
        if (verb == "full") {
            wanted = Qt::WindowFullScreen;
            // Full screen goes to the output of the window's screen.
            auto screens = QGuiApplication::screens();
            std::sort(screens.begin(), screens.end(),
                      [](QScreen* l, QScreen* r) { return l->geometry().x() < r->geometry().x(); });
            if (line != verb && a >= 0 && a < screens.size()) window.setScreen(screens[int(a)]);
            window.showFullScreen();
        } else if (verb == "normal") {
            window.showNormal();
        } else if (verb == "maximized") {
            wanted = Qt::WindowMaximized;
            window.showMaximized();
        }
        // Done once the compositor has put the window in that state and it
        // shows; then a moment for the shell's animation to end.
        auto* poll = new QTimer(&window);
        auto started = std::make_shared<QElapsedTimer>();
        started->start();
        QObject::connect(poll, &QTimer::timeout, [&window, poll, started, wanted, done] {
            const bool there = window.isExposed() && (window.windowStates() & ~Qt::WindowActive) == wanted;
            if (!there && started->elapsed() < 5000) return;
            poll->deleteLater();
            QTimer::singleShot(400, done);
        });
        poll->start(20);
    });
    return QGuiApplication::exec();
}
