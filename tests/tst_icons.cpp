// The menu icon is the program's own pixel art at whole multiples of its size, without smoothing.
#include "ui/images/Pictures.h"

#include <QImage>
#include <QtTest>

class TstIcons : public QObject {
    Q_OBJECT
private slots:
    void blocksOfTheIconPixels_data() {
        QTest::addColumn<int>("factor");
        for (int factor : {1, 2, 4, 8})
            QTest::newRow(qPrintable(QString::number(32 * factor))) << factor;
    }
    void blocksOfTheIconPixels() {
        QFETCH(int, factor);
        const int size = 32 * factor;
        const QImage icon(QStringLiteral(VELMORA_ICON_DIR "/%1x%1/apps/velmora.png").arg(size));
        QVERIFY(!icon.isNull());
        QCOMPARE(icon.size(), QSize(size, size));
        const QImage art = MainIcon().convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                if (icon.pixel(x, y) != art.pixel(x / factor, y / factor))
                    QFAIL(qPrintable(QStringLiteral("pixel %1,%2 differs").arg(x).arg(y)));
    }
};

QTEST_GUILESS_MAIN(TstIcons)
#include "tst_icons.moc"
