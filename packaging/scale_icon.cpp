// Build-time helper: scales one exported icon to a hicolor size the program
// does not draw itself, pixel by pixel (no smoothing), so the pixel art stays
// crisp. Usage: pawlane-scale-icon IN.png SIZE OUT.png
#include <QImage>
#include <QString>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s IN.png SIZE OUT.png\n", argv[0]);
        return 2;
    }
    const QImage in(QString::fromLocal8Bit(argv[1]));
    bool ok = false;
    const int size = QString::fromLocal8Bit(argv[2]).toInt(&ok);
    if (in.isNull() || !ok || size <= 0 || size > in.width()) {
        std::fprintf(stderr, "%s: cannot scale %s to %s\n", argv[0], argv[1], argv[2]);
        return 1;
    }
    const QImage out = in.scaled(size, size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    return out.save(QString::fromLocal8Bit(argv[3]), "PNG") ? 0 : 1;
}
