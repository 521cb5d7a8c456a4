// The windows as a user sees them: every control at its place in the window's client area, the
// pages and group frames drawn in the window's colours, and pictures drawn pixel for pixel.
#include "support/FormFixture.h"
#include "support/VelmoraTest.h"

#include "app/AboutBox.h"
#include "ui/images/Pictures.h"
#include "ui/widgets/BitBtn.h"
#include "ui/widgets/Glyph.h"
#include "ui/widgets/GroupBox.h"
#include "ui/widgets/Panel.h"
#include "ui/widgets/RadioGroup.h"
#include "ui/widgets/SpeedButton.h"
#include "ui/widgets/TabbedNotebook.h"

#include <QLabel>

#include <optional>

namespace {

QRect ClientRect(const QWidget* widget, const QWidget* window) {
    return QRect(widget->mapTo(window, QPoint(0, 0)), widget->size());
}

// Where a picture's opaque pixels all appear unchanged in the image; (-1, -1) when nowhere.
// transparent: the colour of the picture that is see-through (the button face shows there).
QPoint FindExact(const QImage& image, const QImage& picture, std::optional<QRgb> transparent) {
    const QImage shot = image.convertToFormat(QImage::Format_RGB32);
    const QImage pic = picture.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y + pic.height() <= shot.height(); ++y)
        for (int x = 0; x + pic.width() <= shot.width(); ++x) {
            bool same = true;
            for (int py = 0; same && py < pic.height(); ++py)
                for (int px = 0; same && px < pic.width(); ++px) {
                    const QRgb c = pic.pixel(px, py);
                    if (transparent && c == *transparent)
                        continue;
                    same = shot.pixel(x + px, y + py) == c;
                }
            if (same)
                return {x, y};
        }
    return {-1, -1};
}

} // namespace

// Shows the main window ("main") or the About window ("about"); nullptr when it never showed.
static QWidget* ShowWindow(const QString& which, TForm1& form, TAboutBox& about) {
    QWidget* top = which == QStringLiteral("main") ? static_cast<QWidget*>(&form) : &about;
    top->show();
    return QTest::qWaitForWindowExposed(top) ? top : nullptr;
}

class TstLayout : public QObject {
    Q_OBJECT
private slots:
    void controlsInClientArea_data();
    void controlsInClientArea();
    void pagesInFaceColour();
    void groupFramesEtched_data();
    void groupFramesEtched();
    void picturesPixelForPixel_data();
    void picturesPixelForPixel();
};

void TstLayout::controlsInClientArea_data() {
    QTest::addColumn<QString>("window");
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("rect");
    // The main window: TN1 at 2, 2 in Panel2 at 0, 0; a page's client area at 4, 24 in TN1.
    QTest::newRow("Panel1") << "main" << 0 << "Panel1" << QRect(0, 355, 324, 28);
    QTest::newRow("SpeedButton1") << "main" << 0 << "SpeedButton1" << QRect(291, 358, 23, 22);
    QTest::newRow("SpeedButton6") << "main" << 0 << "SpeedButton6" << QRect(8, 358, 153, 22);
    QTest::newRow("Panel2") << "main" << 0 << "Panel2" << QRect(0, 0, 324, 355);
    QTest::newRow("TN1") << "main" << 0 << "TN1" << QRect(2, 2, 320, 351);
    QTest::newRow("page 0") << "main" << 0 << "Page0" << QRect(6, 26, 312, 323);
    QTest::newRow("Label1") << "main" << 0 << "Label1" << QRect(6, 283, 312, 13);
    QTest::newRow("SpeedButton5") << "main" << 0 << "SpeedButton5" << QRect(296, 297, 23, 22);
    QTest::newRow("GroupBox1") << "main" << 0 << "GroupBox1" << QRect(6, 26, 312, 257);
    QTest::newRow("Memo1") << "main" << 0 << "Memo1" << QRect(8, 41, 308, 209);
    QTest::newRow("Panel3") << "main" << 0 << "Panel3" << QRect(8, 250, 308, 31);
    QTest::newRow("SpeedButton2") << "main" << 0 << "SpeedButton2" << QRect(16, 254, 23, 22);
    QTest::newRow("SpeedButton3") << "main" << 0 << "SpeedButton3" << QRect(48, 254, 23, 22);
    QTest::newRow("SpeedButton4") << "main" << 0 << "SpeedButton4" << QRect(80, 254, 23, 22);
    QTest::newRow("Gauge1") << "main" << 0 << "Gauge1" << QRect(112, 258, 193, 16);
    QTest::newRow("ListBox1") << "main" << 0 << "ListBox1" << QRect(8, 41, 308, 209);
    QTest::newRow("Edit1") << "main" << 0 << "Edit1" << QRect(10, 298, 285, 21);
    QTest::newRow("BitBtn1") << "main" << 0 << "BitBtn1" << QRect(134, 324, 185, 25);
    QTest::newRow("page 1") << "main" << 1 << "Page1" << QRect(6, 26, 312, 323);
    QTest::newRow("RadioGroup1") << "main" << 1 << "RadioGroup1" << QRect(6, 26, 312, 73);
    QTest::newRow("SpinEdit1") << "main" << 1 << "SpinEdit1" << QRect(158, 66, 73, 28);
    QTest::newRow("Edit2") << "main" << 1 << "Edit2" << QRect(102, 70, 49, 21);
    QTest::newRow("CheckBox1") << "main" << 1 << "CheckBox1" << QRect(6, 106, 273, 17);
    QTest::newRow("CheckBox2") << "main" << 1 << "CheckBox2" << QRect(6, 130, 273, 17);
    QTest::newRow("Label2") << "main" << 1 << "Label2" << QRect(6, 154, 273, 13);
    QTest::newRow("ComboBox1") << "main" << 1 << "ComboBox1" << QRect(6, 170, 273, 21);
    // The About window: Panel1 at 8, 8.
    QTest::newRow("About Panel1") << "about" << 0 << "Panel1" << QRect(8, 8, 281, 305);
    QTest::newRow("ProgramIcon") << "about" << 0 << "ProgramIcon" << QRect(16, 16, 65, 57);
    QTest::newRow("ProductName") << "about" << 0 << "ProductName" << QRect(96, 24, 164, 13);
    QTest::newRow("Version") << "about" << 0 << "Version" << QRect(96, 48, 138, 13);
    QTest::newRow("Copyright") << "about" << 0 << "Copyright" << QRect(16, 80, 194, 13);
    QTest::newRow("Comments") << "about" << 0 << "Comments" << QRect(16, 112, 265, 49);
    QTest::newRow("About Label1") << "about" << 0 << "Label1" << QRect(16, 96, 124, 13);
    QTest::newRow("About Label2") << "about" << 0 << "Label2" << QRect(17, 96, 124, 13);
    QTest::newRow("About Memo1") << "about" << 0 << "Memo1" << QRect(10, 160, 277, 151);
    QTest::newRow("OKButton") << "about" << 0 << "OKButton" << QRect(111, 316, 75, 25);
}

void TstLayout::controlsInClientArea() {
    QFETCH(QString, window);
    QFETCH(int, page);
    QFETCH(QString, name);
    QFETCH(QRect, rect);
    FormFixture fx;
    TForm1& form = fx.Create();
    TAboutBox about(&form);
    QWidget* top = ShowWindow(window, form, about);
    QVERIFY(top);
    form.TN1->SetPageIndex(page); // a page gets its size when it is shown
    auto* w = top->findChild<QWidget*>(name);
    QVERIFY2(w, qPrintable(name));
    QCOMPARE(ClientRect(w, top), rect);
    // A one-line label's text fits its box in the substitute font.
    if (auto* label = qobject_cast<QLabel*>(w); label && !label->wordWrap() && !label->text().isEmpty())
        QVERIFY2(QFontMetrics(label->font()).horizontalAdvance(label->text()) <= rect.width(),
                 qPrintable(label->text()));
}

void TstLayout::pagesInFaceColour() {
    FormFixture fx;
    TForm1& form = fx.Create();
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const QRgb face = form.palette().color(QPalette::Window).rgb();
    for (int page = 0; page < 2; ++page) {
        form.TN1->SetPageIndex(page);
        const QImage shot = form.grab().toImage().convertToFormat(QImage::Format_RGB32);
        // Free spots: below the check boxes, and in the 2-pixel gap between the notebook's frame and
        // the page on the left (client x 4 and 5).
        for (const QPoint p : {QPoint(200, 300), QPoint(4, 200), QPoint(5, 200), QPoint(300, 346)})
            if (page == 1 || p.x() < 6)
                QVERIFY2(shot.pixel(p) == face, qPrintable(QStringLiteral("page %1 at %2,%3: %4")
                                                               .arg(page)
                                                               .arg(p.x())
                                                               .arg(p.y())
                                                               .arg(QColor(shot.pixel(p)).name())));
    }
}

void TstLayout::groupFramesEtched_data() {
    QTest::addColumn<bool>("radio");
    QTest::newRow("group box") << false;
    QTest::newRow("radio group") << true;
}

void TstLayout::groupFramesEtched() {
    QFETCH(bool, radio);
    QWidget window;
    QPalette palette = window.palette();
    const QRgb face = qRgb(212, 208, 200);
    palette.setColor(QPalette::Window, QColor(face));
    window.setPalette(palette);
    TGroupBox* group = radio ? new TRadioGroup(&window) : new TGroupBox(&window);
    group->setTitle(QStringLiteral("Список поздравляемых : "));
    group->setGeometry(0, 0, 312, 73);
    window.resize(312, 73);
    const QImage shot = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRgb shadow = qRgb(128, 128, 128), light = qRgb(255, 255, 255);
    // The shadow line with the light one a pixel inside it (left, top) or outside it (right, bottom).
    QCOMPARE(shot.pixel(0, 40), shadow);
    QCOMPARE(shot.pixel(1, 40), light);
    QCOMPARE(shot.pixel(310, 40), shadow);
    QCOMPARE(shot.pixel(311, 40), light);
    QCOMPARE(shot.pixel(150, 71), shadow);
    QCOMPARE(shot.pixel(150, 72), light);
    // The top line runs through the middle of the 13-pixel caption line, left and right of the caption.
    QCOMPARE(shot.pixel(4, 5), shadow);
    QCOMPARE(shot.pixel(4, 6), light);
    QCOMPARE(shot.pixel(300, 5), shadow);
    QCOMPARE(shot.pixel(300, 6), light);
    // The caption stands on that line, from x 8, its cell in the face colour: text above and below
    // the line, and the line itself cut.
    const int captionWidth = QFontMetrics(group->font()).horizontalAdvance(group->title());
    int inkAbove = 0, inkBelow = 0, lineUnderCaption = 0;
    for (int x = 8; x < 8 + captionWidth; ++x) {
        for (int y = 0; y < 13; ++y) {
            const bool ink = qGray(shot.pixel(x, y)) < 120 && shot.pixel(x, y) != shadow;
            inkAbove += ink && y < 5;
            inkBelow += ink && y > 6;
        }
        lineUnderCaption += shot.pixel(x, 5) == shadow && shot.pixel(x, 6) == light;
    }
    QVERIFY(inkAbove > 0);
    QVERIFY(inkBelow > 0);
    QCOMPARE(lineUnderCaption, 0);
    QCOMPARE(shot.pixel(7, 2), face); // nothing above the line left of the caption
    QCOMPARE(shot.pixel(150, 40), face);
}

void TstLayout::picturesPixelForPixel_data() {
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QImage>("picture");
    QTest::addColumn<bool>("glyph");
    QTest::newRow("ProgramIcon") << "about" << "ProgramIcon" << ProgramPicture() << false;
    QTest::newRow("SpeedButton1") << "main" << "SpeedButton1" << HelpBallGlyph() << true;
    QTest::newRow("SpeedButton6") << "main" << "SpeedButton6" << DoorGlyph() << true;
    QTest::newRow("SpeedButton2") << "main" << "SpeedButton2" << OpenSheetGlyph() << true;
    QTest::newRow("SpeedButton3") << "main" << "SpeedButton3" << SaveToDiskGlyph() << true;
    QTest::newRow("SpeedButton4") << "main" << "SpeedButton4" << PrinterGlyph() << true;
    QTest::newRow("BitBtn1") << "main" << "BitBtn1" << EditSheetGlyph() << true;
}

void TstLayout::picturesPixelForPixel() {
    QFETCH(QString, window);
    QFETCH(QString, name);
    QFETCH(QImage, picture);
    QFETCH(bool, glyph);
    FormFixture fx;
    TForm1& form = fx.Create();
    TAboutBox about(&form);
    QWidget* top = ShowWindow(window, form, about);
    QVERIFY(top);
    auto* w = top->findChild<QWidget*>(name);
    QVERIFY(w);
    if (!glyph) {
        // At the top left of its box, unscaled; the rest of the box shows the panel.
        const QImage shot = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(FindExact(shot, picture, std::nullopt), QPoint(0, 0));
        QCOMPARE(shot.pixel(40, 40), about.Panel1->palette().color(QPalette::Window).rgb());
        return;
    }
    // Both cells, each 16 x 16 and whole; the bottom-left colour lets the face show through.
    const QRgb clear = picture.pixel(0, picture.height() - 1);
    for (int cell = 0; cell < 2; ++cell) {
        w->setEnabled(cell == 0);
        const QImage shot = w->grab().toImage();
        const QImage cellImage = picture.copy(cell * 16, 0, 16, 16);
        QVERIFY2(FindExact(shot, cellImage, clear).x() >= 0, qPrintable(QStringLiteral("cell %1").arg(cell)));
    }
}

VELMORA_TEST_MAIN(TstLayout)
#include "tst_layout.moc"
