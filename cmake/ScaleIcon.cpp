// Writes the program's pixel-art icon enlarged by a whole factor: every pixel becomes a square
// block of that many pixels, no smoothing.  usage: ScaleIcon SOURCE FACTOR OUTPUT.png
#include <QImage>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s SOURCE FACTOR OUTPUT.png\n", argv[0]);
        return 2;
    }
    const QImage source = QImage(QString::fromLocal8Bit(argv[1])).convertToFormat(QImage::Format_ARGB32);
    const int factor = std::atoi(argv[2]);
    if (source.isNull() || factor < 1) {
        std::fprintf(stderr, "ScaleIcon: cannot read %s or bad factor %s\n", argv[1], argv[2]);
        return 1;
    }
    QImage out(source.width() * factor, source.height() * factor, QImage::Format_ARGB32);
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x)
            out.setPixel(x, y, source.pixel(x / factor, y / factor));
    if (!out.save(QString::fromLocal8Bit(argv[3]), "PNG")) {
        std::fprintf(stderr, "ScaleIcon: cannot write %s\n", argv[3]);
        return 1;
    }
    return 0;
}
