// The panel's bevels: the colours of its outer and inner edges for each kind of bevel.
#include "ui/widgets/Panel.h"

#include <QtTest>

// Paints a small panel without showing it and reads single pixels to check its two bevels. A row
// names an outer and an inner bevel and the colours expected at two opposite corners of each. The
// inner bevel lies one pixel inside the outer one.
class TstPanel : public QObject {
    Q_OBJECT
private slots:
    void panelBevels_data();
    void panelBevels();
};

void TstPanel::panelBevels_data() {
    QTest::addColumn<int>("outer");
    QTest::addColumn<int>("inner");
    // Colours at the outer top-left, outer bottom-right, inner top-left, inner bottom-right; 0 = window colour.
    QTest::addColumn<QList<QRgb>>("corners");
    const QRgb white = qRgb(255, 255, 255), grey = qRgb(128, 128, 128);
    QTest::newRow("lowered, raised") << int(TBevel::bvLowered) << int(TBevel::bvRaised)
                                     << QList<QRgb>{grey, white, white, grey};
    QTest::newRow("raised only") << int(TBevel::bvRaised) << int(TBevel::bvNone) << QList<QRgb>{white, grey, 0, 0};
    QTest::newRow("lowered twice") << int(TBevel::bvLowered) << int(TBevel::bvLowered)
                                   << QList<QRgb>{grey, white, grey, white};
    QTest::newRow("none") << int(TBevel::bvNone) << int(TBevel::bvNone) << QList<QRgb>{0, 0, 0, 0};
}

void TstPanel::panelBevels() {
    QFETCH(int, outer);
    QFETCH(int, inner);
    QFETCH(QList<QRgb>, corners);
    TPanel panel;
    QPalette palette = panel.palette();
    // This colour is neither the white nor the grey of the edges, so a missing bevel cannot pass
    // for a drawn one.
    palette.setColor(QPalette::Window, QColor(212, 208, 200));
    panel.setPalette(palette);
    panel.resize(20, 20);
    panel.SetBevelOuter(TBevel(outer));
    panel.SetBevelInner(TBevel(inner));
    // RGB32 pixels read back with full alpha, as qRgb makes them, so the values compare exactly.
    const QImage image = panel.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRgb window = qRgb(212, 208, 200);
    const QList<QPoint> points{QPoint(0, 0), QPoint(19, 19), QPoint(1, 1), QPoint(18, 18)};
    // 0 can stand for the window colour, since a value made by qRgb has its alpha set and is never
    // 0.
    for (int i = 0; i < points.size(); ++i)
        QCOMPARE(image.pixel(points.at(i)), corners.at(i) ? corners.at(i) : window);
    QCOMPARE(image.pixel(10, 10), window);
}

QTEST_MAIN(TstPanel)
#include "tst_panel.moc"
