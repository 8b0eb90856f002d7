// A screenshot of a rectangle of KWin's screen, for the tests that look at
// what the strip draws there (KWin has no wlroots screencopy):
//   kwin_shot <x>,<y> <w>x<h> <file.ppm>
// The rectangle is in layout points, the picture at the output's own
// resolution, written as a binary PPM like grim writes. KWin's screenshot
// interface on the session bus writes the raw pixels into a pipe we pass and
// answers with their width, height, stride and QImage format.
// A read that stalls ends with the caller's timeout.
// KWin 6 offers that interface only when it composites with OpenGL, which needs
// a GPU render node; without one the suites run it on its nested X11 output,
// whose window fills a private Xvfb: KWIN_SHOT_DISPLAY names that Xvfb and
// KWIN_SHOT_SCALE the output's scale, and the pixels are read from its screen.
// With more than one output, each a window of that Xvfb, KWIN_SHOT_ORIGIN
// ("<x>,<y>" in the Xvfb's pixels) is where the output's window stands, and the
// rectangle is in that output's points.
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

#include <xcb/xcb.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

bool writePpm(const char* path, int width, int height, const QImage& rgb888) {
    QFile out(QString::fromLocal8Bit(path));
    if (!out.open(QIODevice::WriteOnly)) return false;
    out.write(QByteArray("P6\n") + QByteArray::number(width) + ' ' + QByteArray::number(height) + "\n255\n");
    for (int row = 0; row < height; ++row)
        out.write(reinterpret_cast<const char*>(rgb888.constScanLine(row)), qint64(width) * 3);
    return out.error() == QFile::NoError;
}

// The rectangle from the Xvfb screen that KWin's output window fills.
int shootX11(const char* display, double scale, int originX, int originY, int x, int y, unsigned w, unsigned h,
             const char* path) {
    int screenNumber = 0;
    const std::unique_ptr<xcb_connection_t, void (*)(xcb_connection_t*)> c(xcb_connect(display, &screenNumber),
                                                                          xcb_disconnect);
    if (xcb_connection_has_error(c.get())) {
        std::fprintf(stderr, "kwin_shot: cannot open X display %s\n", display);
        return 1;
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c.get()));
    for (int i = 0; i < screenNumber && it.rem; ++i) xcb_screen_next(&it);
    const xcb_screen_t* screen = it.data;
    // Device pixels, rounded as the compositor rounds a scaled rectangle.
    const int px = originX + int(std::lround(x * scale)), py = originY + int(std::lround(y * scale));
    const int pw = originX + int(std::lround((x + int(w)) * scale)) - px;
    const int ph = originY + int(std::lround((y + int(h)) * scale)) - py;
    if (px < 0 || py < 0 || pw <= 0 || ph <= 0 || px + pw > screen->width_in_pixels ||
        py + ph > screen->height_in_pixels) {
        std::fprintf(stderr, "kwin_shot: %dx%d at %d,%d is off the %dx%d screen\n", pw, ph, px, py,
                     screen->width_in_pixels, screen->height_in_pixels);
        return 1;
    }
    xcb_generic_error_t* error = nullptr;
    const std::unique_ptr<xcb_get_image_reply_t, void (*)(void*)> image(
        xcb_get_image_reply(c.get(),
                            xcb_get_image(c.get(), XCB_IMAGE_FORMAT_Z_PIXMAP, screen->root, std::int16_t(px),
                                          std::int16_t(py), std::uint16_t(pw), std::uint16_t(ph), ~0u),
                            &error),
        std::free);
    std::free(error);
    // Xvfb at depth 24 keeps 32 bits a pixel, blue first.
    if (!image || image->depth != 24 || xcb_get_image_data_length(image.get()) != pw * ph * 4) {
        std::fprintf(stderr, "kwin_shot: no 24-bit image of %dx%d from %s\n", pw, ph, display);
        return 1;
    }
    const QImage shot = QImage(xcb_get_image_data(image.get()), pw, ph, pw * 4, QImage::Format_RGB32)
                            .convertToFormat(QImage::Format_RGB888);
    return writePpm(path, pw, ph, shot) ? 0 : 1;
}

}  // namespace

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
    if (const char* display = std::getenv("KWIN_SHOT_DISPLAY"); display && *display) {
        const char* scale = std::getenv("KWIN_SHOT_SCALE");
        const char* origin = std::getenv("KWIN_SHOT_ORIGIN");
        int originX = 0, originY = 0;
        if (origin && *origin && std::sscanf(origin, "%d,%d", &originX, &originY) != 2) {
            std::fprintf(stderr, "kwin_shot: KWIN_SHOT_ORIGIN is not <x>,<y>: %s\n", origin);
            return 2;
        }
        return shootX11(display, scale && *scale ? std::atof(scale) : 1.0, originX, originY, x, y, w, h, argv[3]);
    }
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
    return writePpm(argv[3], width, height, shot) ? 0 : 1;
}
