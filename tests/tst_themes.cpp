// The windows under a desktop theme: under a dark palette every text the layout colours stands out
// from its background by at least 4.5:1, and with a theme's own fonts set (as qt6ct sets them once
// the program runs) every control keeps the layout's font and every caption fits its control.
#include "support/FormFixture.h"
#include "support/VelmoraTest.h"

#include "app/AboutBox.h"
#include "ui/Look.h"
#include "ui/widgets/BitBtn.h"
#include "ui/widgets/Gauge.h"
#include "ui/widgets/GroupBox.h"
#include "ui/widgets/Panel.h"
#include "ui/widgets/RadioGroup.h"
#include "ui/widgets/SpeedButton.h"
#include "ui/widgets/TabbedNotebook.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QStyle>
#include <QTabBar>
#include <QTextEdit>

namespace {

// A dark palette as dark themes give it: light text on dark faces and fields.
QPalette DarkPalette() {
    QPalette p;
    const QColor face(53, 53, 53), field(35, 35, 35), text(230, 230, 230);
    p.setColor(QPalette::Window, face);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, field);
    p.setColor(QPalette::AlternateBase, face);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, face);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::ToolTipBase, face);
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::Highlight, QColor(42, 130, 218));
    p.setColor(QPalette::HighlightedText, Qt::black);
    p.setColor(QPalette::Light, QColor(90, 90, 90));
    p.setColor(QPalette::Midlight, QColor(70, 70, 70));
    p.setColor(QPalette::Mid, QColor(40, 40, 40));
    p.setColor(QPalette::Dark, QColor(25, 25, 25));
    p.setColor(QPalette::Shadow, Qt::black);
    return p;
}

// The colour most of the pixels in the rectangle have.
QRgb Dominant(const QImage& image, const QRect& r) {
    QHash<QRgb, int> count;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            ++count[image.pixel(x, y)];
    QRgb best = 0;
    int most = -1;
    for (auto it = count.cbegin(); it != count.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            best = it.key();
        }
    return best;
}

} // namespace

class TstThemes : public QObject {
    Q_OBJECT
private slots:
    void cleanup();
    void darkContrast_data();
    void darkContrast();
    void gaugeLegible();
    void themeFontKeepsLayout_data();
    void themeFontKeepsLayout();
};

void TstThemes::cleanup() {
    QApplication::setPalette(QApplication::style()->standardPalette());
    QApplication::setFont(LayoutFont());
}

void TstThemes::darkContrast_data() {
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("background");
    QTest::addColumn<int>("text");
    // The colours the layout fixes, each with the text drawn on it.
    QTest::newRow("Edit1, clSilver") << "main" << "Edit1" << int(QPalette::Base) << int(QPalette::Text);
    QTest::newRow("Edit2, clSilver") << "main" << "Edit2" << int(QPalette::Base) << int(QPalette::Text);
    QTest::newRow("About text, clSilver") << "about" << "Memo1" << int(QPalette::Base) << int(QPalette::Text);
    QTest::newRow("contact line, clWindowText") << "about" << "Label1" << int(QPalette::Window)
                                                << int(QPalette::WindowText);
    QTest::newRow("contact line, clGray") << "about" << "Label2" << int(QPalette::Window) << int(QPalette::WindowText);
    // The face colours with their captions.
    QTest::newRow("template label") << "main" << "Label1" << int(QPalette::Window) << int(QPalette::WindowText);
    QTest::newRow("group caption") << "main" << "GroupBox1" << int(QPalette::Window) << int(QPalette::WindowText);
    QTest::newRow("check box") << "main" << "CheckBox1" << int(QPalette::Window) << int(QPalette::WindowText);
    QTest::newRow("close button") << "main" << "SpeedButton6" << int(QPalette::Button) << int(QPalette::ButtonText);
    QTest::newRow("edit button") << "main" << "BitBtn1" << int(QPalette::Button) << int(QPalette::ButtonText);
    QTest::newRow("tabs") << "main" << "TN1" << int(QPalette::Window) << int(QPalette::ButtonText);
    QTest::newRow("list") << "main" << "Memo1" << int(QPalette::Base) << int(QPalette::Text);
    QTest::newRow("OK") << "about" << "OKButton" << int(QPalette::Button) << int(QPalette::ButtonText);
}

void TstThemes::darkContrast() {
    QFETCH(QString, window);
    QFETCH(QString, control);
    QFETCH(int, background);
    QFETCH(int, text);
    QApplication::setPalette(DarkPalette());
    FormFixture fx;
    TForm1& f = fx.Create();
    TAboutBox about(&f);
    QWidget* top = window == QStringLiteral("main") ? static_cast<QWidget*>(&f) : &about;
    auto* w = top->findChild<QWidget*>(control);
    QVERIFY(w);
    // A label shows its parent's face.
    const QWidget* face = qobject_cast<QLabel*>(w) ? w->parentWidget() : w;
    const QColor back = face->palette().color(QPalette::ColorRole(background));
    const QColor fore = w->palette().color(QPalette::ColorRole(text));
    const double ratio = ContrastRatio(back, fore);
    QVERIFY2(ratio >= 4.5, qPrintable(QStringLiteral("%1 on %2: %3:1").arg(fore.name(), back.name()).arg(ratio, 0, 'f', 2)));
    // And the light look keeps the layout's colours.
    QApplication::setPalette(QApplication::style()->standardPalette());
    QCoreApplication::processEvents();
    if (control == QStringLiteral("Label2"))
        QCOMPARE(w->palette().color(QPalette::WindowText), QColor(128, 128, 128));
    if (QTest::currentDataTag() == QLatin1String("Edit1, clSilver"))
        QCOMPARE(w->palette().color(QPalette::Base), QColor(192, 192, 192));
}

void TstThemes::gaugeLegible() {
    // The gauge draws its own black and white: the percentage is white on the fill, black beside it.
    QApplication::setPalette(DarkPalette());
    TGauge gauge;
    gauge.resize(193, 16);
    gauge.SetProgress(50);
    const QImage shot = gauge.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QColor fill = QColor(Dominant(shot, QRect(3, 3, 40, 10))), empty = QColor(Dominant(shot, QRect(150, 3, 40, 10)));
    QVERIFY2(ContrastRatio(fill, empty) >= 4.5, qPrintable(fill.name() + QStringLiteral(" / ") + empty.name()));
}

void TstThemes::themeFontKeepsLayout_data() {
    QTest::addColumn<QString>("family");
    QTest::addColumn<int>("pixels");
    QTest::addColumn<bool>("bold");
    QTest::newRow("wide theme font") << "DejaVu Sans" << 13 << false;
    QTest::newRow("bold and large") << "DejaVu Serif" << 16 << true;
}

void TstThemes::themeFontKeepsLayout() {
    QFETCH(QString, family);
    QFETCH(int, pixels);
    QFETCH(bool, bold);
    FormFixture fx;
    TForm1& f = fx.Create();
    TAboutBox about(&f);
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    // What a platform theme does: its font for the application and for classes of widgets.
    QFont theme(family);
    theme.setPixelSize(pixels);
    theme.setBold(bold);
    QApplication::setFont(theme);
    for (const char* cls : {"QPushButton", "QToolButton", "QAbstractButton", "QLabel", "QGroupBox", "QCheckBox",
                            "QRadioButton", "QTabBar", "QLineEdit", "QPlainTextEdit", "QTextEdit", "QListView"})
        QApplication::setFont(theme, cls);
    QCoreApplication::processEvents();
    QStringList wrong;
    for (QWidget* top : {static_cast<QWidget*>(&f), static_cast<QWidget*>(&about)})
        for (QWidget* w : top->findChildren<QWidget*>()) {
            if (w->window() != top)
                continue; // a window of its own (the wait window) is laid out for its font
            const QFont font = w->font();
            // Only Label1 is bold, and the About comment a pixel smaller, as the layout has them.
            const bool boldHere = w == f.Label1;
            const int size = w == about.Comments ? 10 : 11;
            if (font.family() != QStringLiteral("Liberation Sans") || font.pixelSize() != size ||
                font.bold() != boldHere)
                wrong << QStringLiteral("%1 %2 %3px").arg(w->objectName(), font.family()).arg(font.pixelSize());
        }
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QStringLiteral(", "))));
    // No caption is clipped.
    auto fits = [](QWidget* w, const QString& text, int room) {
        QVERIFY2(QFontMetrics(w->font()).horizontalAdvance(text) <= room,
                 qPrintable(QStringLiteral("%1: %2").arg(w->objectName(), text)));
    };
    fits(f.SpeedButton6, f.SpeedButton6->text(), f.SpeedButton6->width() - 16 - 4 - 4);
    fits(f.BitBtn1, f.BitBtn1->text(), f.BitBtn1->width() - 16 - 4 - 8);
    fits(f.Label1, f.Label1->text(), f.Label1->width());
    fits(f.GroupBox1, f.GroupBox1->title(), f.GroupBox1->width() - 16);
    fits(f.RadioGroup1, f.RadioGroup1->title(), f.RadioGroup1->width() - 16);
    fits(f.CheckBox1, f.CheckBox1->text(), f.CheckBox1->width() - 20);
    fits(f.CheckBox2, f.CheckBox2->text(), f.CheckBox2->width() - 20);
    for (int i = 0; i < 2; ++i)
        fits(f.TN1->tabBar(), f.TN1->tabText(i), f.TN1->tabBar()->tabRect(i).width() - 4);
}

VELMORA_TEST_MAIN(TstThemes)
#include "tst_themes.moc"
