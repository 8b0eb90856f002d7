// PNG coding on QImage.
#include "image/png.h"

#include <QFile>

#include "image/qimage_bridge.h"

namespace pawlane {
namespace {

// File names are bytes on Linux; a folder named in another encoding must still work.
QString nativePath(const std::string& path) { return QFile::decodeName(QByteArray::fromStdString(path)); }

}  // namespace

bool writePng(const Image& image, const std::string& path) {
    if (image.isNull()) return false;
    return wrap(image).save(nativePath(path), "PNG");
}

Image readPng(const std::string& path) {
    QImage loaded;
    if (!loaded.load(nativePath(path), "PNG")) return {};
    return imageFrom(loaded.convertToFormat(QImage::Format_RGBA8888_Premultiplied));
}

}  // namespace pawlane
