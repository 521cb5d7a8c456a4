// The pictures and the buttons that carry them: a glyph's see-through colour and its disabled
// half, every picture in the 16 VGA colours, and a click on each kind of button (the speed button
// leaves the focus where it was, the bit button takes it).
#include "ui/images/Pictures.h"
#include "ui/widgets/BitBtn.h"
#include "ui/widgets/Glyph.h"
#include "ui/widgets/SpeedButton.h"

#include <QLineEdit>
#include <QToolButton>
#include <QtTest>

// Checks the path from a picture to a button: a strip is cut into cells, the cells become an icon
// with a normal and a disabled look, and the buttons carry that icon. The first test draws its own
// strip so that the expected pixels are known exactly. The second runs the same icon code over the
// built-in pictures, after checking their size and palette. The last puts both kinds of button
// beside a line edit in an active window and follows the focus from click to click.
class TstGlyphs : public QObject {
    Q_OBJECT
private slots:
    void glyphTransparency();
    void pictures_data();
    void pictures();
    void buttonsFocusAndClick();
};

void TstGlyphs::glyphTransparency() {
    const QRgb olive = qRgb(128, 128, 0);
    // Two cells of 16 by 16 side by side: the left one is the normal picture, the right one the
    // disabled one.
    QImage strip(32, 16, QImage::Format_RGB32);
    strip.fill(olive);
    strip.fill(olive);
    // Covers 2 to 13 both ways and so leaves a border of two olive pixels in each cell, where the
    // corner checks below look.
    for (int y = 2; y < 14; ++y)
        for (int x = 2; x < 14; ++x) {
            strip.setPixel(x, y, qRgb(255, 0, 0));
            strip.setPixel(16 + x, y, qRgb(128, 128, 128));
        }
    const QIcon icon = GlyphIcon(strip);
    // Converted to plain ARGB32 so that the pixels can be compared directly with qRgba values,
    // whatever format the pixmap hands back.
    const QImage normal = icon.pixmap(QSize(16, 16), QIcon::Normal).toImage().convertToFormat(QImage::Format_ARGB32);
    const QImage disabled =
        icon.pixmap(QSize(16, 16), QIcon::Disabled).toImage().convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(normal.size(), QSize(16, 16));
    QCOMPARE(qAlpha(normal.pixel(0, 15)), 0);
    QCOMPARE(qAlpha(normal.pixel(15, 0)), 0);
    QCOMPARE(normal.pixel(5, 5), qRgba(255, 0, 0, 255));
    QCOMPARE(qAlpha(disabled.pixel(0, 15)), 0);
    QCOMPARE(disabled.pixel(5, 5), qRgba(128, 128, 128, 255));
    QVERIFY(normal != disabled);

    // The see-through colour is whatever the bottom-left pixel holds.
    strip.setPixel(0, 15, qRgb(255, 0, 0));
    // With red now in the corner the roles swap: the red square at 5,5 vanishes and the olive
    // border at 1,1 turns opaque.
    QCOMPARE(qAlpha(GlyphCell(strip, 0).pixel(5, 5)), 0);
    QCOMPARE(qAlpha(GlyphCell(strip, 0).pixel(1, 1)), 255);
}

void TstGlyphs::pictures_data() {
    QTest::addColumn<QImage>("image");
    QTest::addColumn<bool>("glyph");
    QTest::newRow("help ball") << HelpBallGlyph() << true;
    QTest::newRow("door") << DoorGlyph() << true;
    QTest::newRow("open sheet") << OpenSheetGlyph() << true;
    QTest::newRow("save to disk") << SaveToDiskGlyph() << true;
    QTest::newRow("printer") << PrinterGlyph() << true;
    QTest::newRow("edit sheet") << EditSheetGlyph() << true;
    QTest::newRow("main icon") << MainIcon() << false;
    QTest::newRow("program picture") << ProgramPicture() << false;
}

void TstGlyphs::pictures() {
    QFETCH(QImage, image);
    QFETCH(bool, glyph);
    QVERIFY(!image.isNull());
    QCOMPARE(image.size(), glyph ? QSize(32, 16) : QSize(32, 32));
    // Drawn in the 16 VGA colours only.
    const QList<QRgb> vga{0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
                          0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
    QSet<QRgb> colours;
    // The mask drops the alpha byte, so the colours compare with the table, which is written
    // without one.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            colours.insert(image.pixel(x, y) & 0xFFFFFF);
    for (QRgb c : colours)
        QVERIFY2(vga.contains(c), qPrintable(QString::number(c, 16)));
    // A blank or nearly blank picture would pass the palette check, so a least number of colours
    // is asked for as well.
    QVERIFY(colours.size() >= 4);

    if (glyph) {
        // Olive, the value of qRgb(128, 128, 0), must be in the corner that decides which colour
        // is see-through.
        QCOMPARE(image.pixel(0, 15) & 0xFFFFFF, 0x808000u);
        const QIcon icon = GlyphIcon(image);
        const QImage normal = icon.pixmap(QSize(16, 16), QIcon::Normal).toImage();
        const QImage disabled = icon.pixmap(QSize(16, 16), QIcon::Disabled).toImage();
        QCOMPARE(qAlpha(normal.pixel(0, 15)), 0);
        QVERIFY(normal != disabled);
    } else {
        QCOMPARE(image.hasAlphaChannel(), false);
    }
}

void TstGlyphs::buttonsFocusAndClick() {
    QWidget window;
    auto* edit = new QLineEdit(&window);
    auto* speed = new TSpeedButton(&window);
    auto* bit = new TBitBtn(&window);
    edit->setGeometry(0, 0, 100, 21);
    speed->setGeometry(0, 30, 23, 22);
    bit->setGeometry(0, 60, 185, 25);
    speed->SetGlyph(PrinterGlyph());
    speed->SetHint(QStringLiteral("Напечать"));
    bit->SetGlyph(EditSheetGlyph());
    bit->setText(QStringLiteral("Редактировать Шаблон ..."));
    window.show();
    window.activateWindow();
    // focusWidget() reports a widget only while its window is active, so the focus checks below
    // depend on this wait.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    edit->setFocus();

    int speedClicks = 0, bitClicks = 0;
    QObject::connect(speed, &QAbstractButton::clicked, [&] { ++speedClicks; });
    QObject::connect(bit, &QAbstractButton::clicked, [&] { ++bitClicks; });
    // Clicked while the edit has the focus; the bit button must come second, since its click takes
    // the focus away.
    QTest::mouseClick(speed, Qt::LeftButton);
    QCOMPARE(speedClicks, 1);
    QCOMPARE(QApplication::focusWidget(), edit);
    QCOMPARE(speed->toolTip(), QStringLiteral("Напечать"));
    QCOMPARE(speed->toolButtonStyle(), Qt::ToolButtonIconOnly);
    // The style follows the text: icon alone while there is none, text beside the icon once it is
    // set.
    speed->setText(QStringLiteral("Закрыть программу"));
    QCOMPARE(speed->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);

    QTest::mouseClick(bit, Qt::LeftButton);
    QCOMPARE(bitClicks, 1);
    QCOMPARE(QApplication::focusWidget(), bit);
    QVERIFY(!bit->icon().isNull());
}

QTEST_MAIN(TstGlyphs)
#include "tst_glyphs.moc"
