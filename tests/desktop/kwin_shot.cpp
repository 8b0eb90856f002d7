// A screenshot of a rectangle of KWin's screen, for the tests that look at
// what the strip draws there (KWin has no wlroots screencopy):
//   kwin_shot <x>,<y> <w>x<h> <file.ppm>
// The rectangle is in layout points, the picture at the output's own
// resolution, written as a binary PPM like grim writes. KWin's screenshot
// interface on the session bus writes the raw pixels into a pipe we pass and
// answers with their width, height, stride and QImage format.
// A read that stalls ends with the caller's timeout.
#include <fcntl.h>
#include <unistd.h>

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QVariantMap>

#include <algorithm>
#include <cerrno>
#include <cstdio>

int main(int argc, char** argv) {
    int x = 0, y = 0;
    unsigned w = 0, h = 0;
    if (argc != 4 || std::sscanf(argv[1], "%d,%d", &x, &y) != 2 || std::sscanf(argv[2], "%ux%u", &w, &h) != 2 ||
        w == 0 || h == 0) {
        std::fprintf(stderr, "usage: kwin_shot <x>,<y> <w>x<h> <file.ppm>\n");
        return 2;
    }
    // No display needed: QImage only converts the pixels.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return 1;
    QDBusMessage reply;
    {
        QDBusMessage m = QDBusMessage::createMethodCall(
            QStringLiteral("org.kde.KWin"), QStringLiteral("/org/kde/KWin/ScreenShot2"),
            QStringLiteral("org.kde.KWin.ScreenShot2"), QStringLiteral("CaptureArea"));
        const QVariantMap options = {{QStringLiteral("native-resolution"), true},
                                     {QStringLiteral("include-cursor"), false}};
        m.setArguments({x, y, w, h, options, QVariant::fromValue(QDBusUnixFileDescriptor(fds[1]))});
        reply = QDBusConnection::sessionBus().call(m, QDBus::Block, 10000);
    }  // the message held a copy of the pipe's write end
    close(fds[1]);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        std::fprintf(stderr, "kwin_shot: %s\n", qPrintable(reply.errorMessage()));
        close(fds[0]);
        return 1;
    }
    const QVariantMap meta = qdbus_cast<QVariantMap>(reply.arguments().at(0));
    const int width = meta.value(QStringLiteral("width")).toInt(), height = meta.value(QStringLiteral("height")).toInt();
    const int stride = meta.value(QStringLiteral("stride")).toInt();
    const auto format = QImage::Format(meta.value(QStringLiteral("format")).toInt());
    // Read to the end of the picture, not of the pipe: the session bus's own
    // copy of the write end may outlive KWin's.
    const qint64 size = qint64(stride) * height;
    QByteArray pixels;
    char chunk[65536];
    while (pixels.size() < size) {
        const ssize_t n = read(fds[0], chunk, size_t(std::min<qint64>(qint64(sizeof chunk), size - pixels.size())));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        pixels.append(chunk, n);
    }
    close(fds[0]);
    const int rowBytes = width * int(QImage::toPixelFormat(format).bitsPerPixel()) / 8;
    if (width <= 0 || height <= 0 || rowBytes <= 0 || stride < rowBytes || size > pixels.size()) {
        std::fprintf(stderr, "kwin_shot: %d x %d, stride %d, but %lld bytes\n", width, height, stride,
                     static_cast<long long>(pixels.size()));
        return 1;
    }
    const QImage shot = QImage(reinterpret_cast<const uchar*>(pixels.constData()), width, height, stride, format)
                            .convertToFormat(QImage::Format_RGB888);
    QFile out(QString::fromLocal8Bit(argv[3]));
    if (!out.open(QIODevice::WriteOnly)) return 1;
    out.write(QByteArray("P6\n") + QByteArray::number(width) + ' ' + QByteArray::number(height) + "\n255\n");
    for (int row = 0; row < height; ++row) out.write(reinterpret_cast<const char*>(shot.constScanLine(row)), qint64(width) * 3);
    return out.error() == QFile::NoError ? 0 : 1;
}
