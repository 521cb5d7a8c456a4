// Draws the menu icons from the program's pixel art: a scalable SVG with one square per pixel
// (runs of one colour in a row merged into one oblong), and PNGs at the given sizes, each pixel the average of the
// squares it covers, weighted by the area covered: what an anti-aliasing renderer makes of the
// SVG. At whole multiples of the art's size that is every pixel repeated as a block, no smoothing.
//   usage: DrawIcon SOURCE OUTDIR NAME SIZE...
//   writes OUTDIR/scalable/apps/NAME.svg and OUTDIR/SIZExSIZE/apps/NAME.png
#include <QColor>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QTextStream>

#include <algorithm>
#include <cstdio>

namespace {

bool WriteSvg(const QImage& art, const QString& path) {
    // One path per colour: a renderer fills each path as one shape, so no seam shows between two
    // squares of one colour at sizes that are not whole multiples.
    QList<QRgb> colours;
    QHash<QRgb, QString> squares;
    for (int y = 0; y < art.height(); ++y) {
        for (int x = 0; x < art.width();) {
            const QRgb colour = art.pixel(x, y);
            int end = x + 1;
            while (end < art.width() && art.pixel(end, y) == colour)
                ++end;
            if (!squares.contains(colour))
                colours.append(colour);
            squares[colour] += QStringLiteral("M%1 %2h%3v1h-%3z").arg(x).arg(y).arg(end - x);
            x = end;
        }
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QTextStream out(&file);
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        << "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" << art.width()
        << "\" height=\"" << art.height() << "\" viewBox=\"0 0 " << art.width() << ' ' << art.height()
        << "\">\n";
    for (QRgb colour : colours)
        out << "<path fill=\"" << QColor(colour).name(QColor::HexRgb) << "\" d=\"" << squares[colour] << "\"/>\n";
    out << "</svg>\n";
    out.flush();
    return file.error() == QFile::NoError;
}

// The length of [a0, a1) within [b0, b1).
long Overlap(long a0, long a1, long b0, long b1) {
    const long length = std::min(a1, b1) - std::max(a0, b0);
    return length > 0 ? length : 0;
}

// Source pixel i spans [i*size, (i+1)*size) and output pixel X spans [X*n, (X+1)*n) in units of
// 1/(n*size) of the icon's side, so every weight is a whole number.
QImage Render(const QImage& art, int size) {
    const long n = art.width();
    QImage out(size, size, QImage::Format_ARGB32);
    for (int Y = 0; Y < size; ++Y) {
        for (int X = 0; X < size; ++X) {
            long sum[4] = {0, 0, 0, 0};
            for (int y = int(Y * n / size); y < art.height() && y * long(size) < (Y + 1) * n; ++y) {
                const long wy = Overlap(y * long(size), (y + 1) * long(size), Y * n, (Y + 1) * n);
                for (int x = int(X * n / size); x < art.width() && x * long(size) < (X + 1) * n; ++x) {
                    const long w = wy * Overlap(x * long(size), (x + 1) * long(size), X * n, (X + 1) * n);
                    const QRgb p = art.pixel(x, y);
                    sum[0] += w * qRed(p);
                    sum[1] += w * qGreen(p);
                    sum[2] += w * qBlue(p);
                    sum[3] += w * qAlpha(p);
                }
            }
            const long whole = n * n;
            out.setPixel(X, Y, qRgba(int((sum[0] + whole / 2) / whole), int((sum[1] + whole / 2) / whole),
                                     int((sum[2] + whole / 2) / whole), int((sum[3] + whole / 2) / whole)));
        }
    }
    return out;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: %s SOURCE OUTDIR NAME SIZE...\n", argv[0]);
        return 2;
    }
    const QImage art = QImage(QString::fromLocal8Bit(argv[1])).convertToFormat(QImage::Format_ARGB32);
    if (art.isNull() || art.width() != art.height()) {
        std::fprintf(stderr, "DrawIcon: cannot read %s as a square picture\n", argv[1]);
        return 1;
    }
    const QString outDir = QString::fromLocal8Bit(argv[2]);
    const QString name = QString::fromLocal8Bit(argv[3]);
    const QString svg = outDir + QStringLiteral("/scalable/apps/") + name + QStringLiteral(".svg");
    if (!QDir().mkpath(outDir + QStringLiteral("/scalable/apps")) || !WriteSvg(art, svg)) {
        std::fprintf(stderr, "DrawIcon: cannot write %s\n", qPrintable(svg));
        return 1;
    }
    for (int i = 4; i < argc; ++i) {
        const int size = QString::fromLocal8Bit(argv[i]).toInt();
        if (size < 1) {
            std::fprintf(stderr, "DrawIcon: bad size %s\n", argv[i]);
            return 2;
        }
        const QString dir = outDir + QStringLiteral("/%1x%1/apps").arg(size);
        const QString png = dir + QLatin1Char('/') + name + QStringLiteral(".png");
        if (!QDir().mkpath(dir) || !Render(art, size).save(png, "PNG")) {
            std::fprintf(stderr, "DrawIcon: cannot write %s\n", qPrintable(png));
            return 1;
        }
    }
    return 0;
}
