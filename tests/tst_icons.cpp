// The menu icons: the scalable one is the program's own pixel art, one square per pixel (a run of
// them in a row as one oblong, one path per colour); each PNG is that drawing rendered at its
// size, every pixel the area-weighted average of the squares it covers (at whole multiples of 32
// the art's pixels repeated as blocks, no smoothing).
#include "ui/images/Pictures.h"

#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <QtTest>

namespace {

struct Square {
    int x, y, width, height;
    QRgb colour;
};

// The squares of the SVG, or an empty list with the reason in `error`.
QList<Square> ReadSvg(const QString& path, QString& error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("cannot open ") + path;
        return {};
    }
    QList<Square> squares;
    QXmlStreamReader xml(&file);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const auto a = xml.attributes();
        if (xml.name() == QLatin1String("svg")) {
            if (a.value(QLatin1String("viewBox")) != QLatin1String("0 0 32 32")) {
                error = QStringLiteral("viewBox is not 0 0 32 32");
                return {};
            }
        } else if (xml.name() == QLatin1String("path")) {
            const QColor colour(a.value(QLatin1String("fill")).toString());
            const QString d = a.value(QLatin1String("d")).toString();
            // Each square (or run of squares in one row) is "Mx yhWv1h-Wz".
            static const QRegularExpression square(QStringLiteral("M(\\d+) (\\d+)h(\\d+)v1h-\\3z"));
            qsizetype at = 0;
            for (auto m = square.match(d); m.hasMatch() && m.capturedStart() == at; m = square.match(d, at)) {
                squares.append({m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(), 1, colour.rgba()});
                at = m.capturedEnd();
            }
            if (at != d.size() || !colour.isValid()) {
                error = QStringLiteral("a path of other shapes than squares at line %1").arg(xml.lineNumber());
                return {};
            }
        } else {
            error = QStringLiteral("an element other than the squares: ") + xml.name().toString();
            return {};
        }
    }
    if (xml.hasError())
        error = xml.errorString();
    return squares;
}

long Overlap(long a0, long a1, long b0, long b1) { return std::max(0L, std::min(a1, b1) - std::max(a0, b0)); }

// The SVG's squares at SIZE pixels: each pixel the average of the colours over its area, in units
// of 1/(32*size) of the side. Weights that do not add up to the whole pixel mean gaps or overlaps.
QImage Render(const QList<Square>& squares, int size, QString& error) {
    QImage out(size, size, QImage::Format_ARGB32);
    for (int Y = 0; Y < size; ++Y)
        for (int X = 0; X < size; ++X) {
            long sum[4] = {0, 0, 0, 0}, weight = 0;
            for (const Square& s : squares) {
                const long w = Overlap(long(s.x) * size, long(s.x + s.width) * size, X * 32L, X * 32L + 32) *
                               Overlap(long(s.y) * size, long(s.y + s.height) * size, Y * 32L, Y * 32L + 32);
                weight += w;
                sum[0] += w * qRed(s.colour);
                sum[1] += w * qGreen(s.colour);
                sum[2] += w * qBlue(s.colour);
                sum[3] += w * qAlpha(s.colour);
            }
            if (weight != 32L * 32) {
                error = QStringLiteral("pixel %1,%2 at %3 px is covered %4/1024 times").arg(X).arg(Y).arg(size).arg(weight);
                return {};
            }
            auto mean = [&](int i) { return int((sum[i] + 512) / 1024); };
            out.setPixel(X, Y, qRgba(mean(0), mean(1), mean(2), mean(3)));
        }
    return out;
}

QString FirstDifference(const QImage& got, const QImage& want) {
    for (int y = 0; y < want.height(); ++y)
        for (int x = 0; x < want.width(); ++x)
            if (got.pixel(x, y) != want.pixel(x, y))
                return QStringLiteral("pixel %1,%2: %3, want %4").arg(x).arg(y)
                    .arg(got.pixel(x, y), 8, 16, QLatin1Char('0')).arg(want.pixel(x, y), 8, 16, QLatin1Char('0'));
    return {};
}

const QString svgPath = QStringLiteral(VELMORA_ICON_DIR "/scalable/apps/velmora.svg");

} // namespace

class TstIcons : public QObject {
    Q_OBJECT
private slots:
    // The drawing is the art itself: at its own size every pixel is exactly one square's colour.
    void scalableIconIsThePixelArt() {
        QString error;
        const QList<Square> squares = ReadSvg(svgPath, error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        const QImage drawn = Render(squares, 32, error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        const QString diff = FirstDifference(drawn, MainIcon().convertToFormat(QImage::Format_ARGB32));
        QVERIFY2(diff.isEmpty(), qPrintable(diff));
    }

    void pngIsTheScalableIconRendered_data() {
        QTest::addColumn<int>("size");
        for (int size : {16, 22, 24, 32, 48, 64, 128, 256})
            QTest::newRow(qPrintable(QString::number(size))) << size;
    }
    void pngIsTheScalableIconRendered() {
        QFETCH(int, size);
        const QImage png = QImage(QStringLiteral(VELMORA_ICON_DIR "/%1x%1/apps/velmora.png").arg(size))
                               .convertToFormat(QImage::Format_ARGB32);
        QVERIFY(!png.isNull());
        QCOMPARE(png.size(), QSize(size, size));
        QString error;
        const QImage want = Render(ReadSvg(svgPath, error), size, error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        const QString diff = FirstDifference(png, want);
        QVERIFY2(diff.isEmpty(), qPrintable(diff));
        if (size % 32 == 0) { // whole multiples: blocks of the art's pixels, nothing blended
            const QImage art = MainIcon().convertToFormat(QImage::Format_ARGB32);
            const QString blocks = FirstDifference(png, art.scaled(size, size, Qt::IgnoreAspectRatio, Qt::FastTransformation));
            QVERIFY2(blocks.isEmpty(), qPrintable(blocks));
        }
    }
};

QTEST_GUILESS_MAIN(TstIcons)
#include "tst_icons.moc"
