// PNG coding on QImage. The bytes go through our own file calls: a path is
// bytes on Linux, and Qt's file names are Unicode, which a folder named in
// another encoding does not survive.
#include "image/png.h"

#include <QBuffer>

#include <fstream>
#include <iterator>

#include "image/qimage_bridge.h"

namespace pawlane {

bool writePng(const Image& image, const std::string& path) {
    if (image.isNull()) return false;
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!wrap(image).save(&buffer, "PNG")) return false;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(png.constData(), png.size());
    out.close();
    return bool(out);
}

Image readPng(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    QImage loaded;
    if (!loaded.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), qsizetype(bytes.size()), "PNG")) return {};
    return imageFrom(loaded.convertToFormat(QImage::Format_RGBA8888_Premultiplied));
}

}  // namespace pawlane
