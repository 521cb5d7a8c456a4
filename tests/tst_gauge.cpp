// The progress gauge: its frame, the share filled and the percentage in both colours, and a
// repaint during the call that sets the progress.
#include "support/PaintCounter.h"
#include "ui/widgets/Gauge.h"

#include <QtTest>

namespace {

int Luma(QRgb c) { return (qRed(c) * 299 + qGreen(c) * 587 + qBlue(c) * 114) / 1000; }

// Pixels in the rectangle that are near black / near white.
int CountDark(const QImage& image, const QRect& r) {
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += Luma(image.pixel(x, y)) < 64;
    return n;
}
int CountLight(const QImage& image, const QRect& r) {
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += Luma(image.pixel(x, y)) > 192;
    return n;
}

}  // namespace

class TstGauge : public QObject {
    Q_OBJECT
private slots:
    void gaugePaint_data();
    void gaugePaint();
    void gaugeClampsAndRepaintsAtOnce();
};

void TstGauge::gaugePaint_data() {
    QTest::addColumn<int>("progress");
    QTest::newRow("0") << 0;
    QTest::newRow("50") << 50;
    QTest::newRow("100") << 100;
}

void TstGauge::gaugePaint() {
    QFETCH(int, progress);
    TGauge gauge;
    gauge.resize(193, 16);
    gauge.SetProgress(progress);
    const QImage image = gauge.grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(image.size(), QSize(193, 16));

    // Single black frame.
    for (QPoint p : {QPoint(0, 0), QPoint(192, 0), QPoint(0, 15), QPoint(192, 15), QPoint(96, 0), QPoint(96, 15)})
        QCOMPARE(image.pixel(p) & 0xFFFFFF, 0u);

    // The first inner row lies above the text: black up to the share, white after it.
    const QRect inner(1, 1, 191, 14);
    const int filled = 191 * progress / 100;
    for (int x = inner.left(); x <= inner.right(); ++x) {
        const QRgb expected = x - inner.left() < filled ? qRgb(0, 0, 0) : qRgb(255, 255, 255);
        QCOMPARE(image.pixel(x, 1), expected);
    }

    // The percentage shows in both colours: white over the fill, black over the rest.
    const QRect filledRect(inner.left(), inner.top(), filled, inner.height());
    const QRect emptyRect(inner.left() + filled, inner.top(), inner.width() - filled, inner.height());
    if (progress > 0)
        QVERIFY(CountLight(image, filledRect) > 0);
    if (progress < 100)
        QVERIFY(CountDark(image, emptyRect) > 0);
    if (progress == 50) {
        QVERIFY(CountLight(image, filledRect.adjusted(filled - 20, 0, 0, 0)) > 0);
        QVERIFY(CountDark(image, emptyRect.adjusted(0, 0, -(emptyRect.width() - 20), 0)) > 0);
    }
}

void TstGauge::gaugeClampsAndRepaintsAtOnce() {
    TGauge gauge;
    gauge.resize(193, 16);
    gauge.show();
    QVERIFY(QTest::qWaitForWindowExposed(&gauge));
    PaintCounter counter;
    gauge.installEventFilter(&counter);

    struct Case {
        int set;
        int progress;
    };
    for (const Case c : {Case{-5, 0}, Case{150, 100}, Case{42, 42}, Case{0, 0}, Case{100, 100}}) {
        gauge.SetProgress(c.set);
        QCOMPARE(gauge.Progress(), c.progress);
    }
    // Painted during the calls themselves, with no event loop turn in between.
    QVERIFY(counter.paints >= 4);
}

QTEST_MAIN(TstGauge)
#include "tst_gauge.moc"
