// The windows as a user sees them: every control at its place in the window's client area, the
// pages and group frames drawn in the window's colours, pictures drawn pixel for pixel, and every
// box centred on the screen at the size it finally has.
#include "support/FormFixture.h"
#include "support/VelmoraTest.h"

#include "app/AboutBox.h"
#include "ui/FileDialogs.h"
#include "ui/MessageBoxes.h"
#include "ui/ScreenCentre.h"
#include "ui/images/Pictures.h"
#include "ui/widgets/BitBtn.h"
#include "ui/widgets/Glyph.h"
#include "ui/widgets/GroupBox.h"
#include "ui/widgets/Panel.h"
#include "ui/widgets/RadioGroup.h"
#include "ui/widgets/SpeedButton.h"
#include "ui/widgets/TabbedNotebook.h"

#include <QElapsedTimer>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>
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

// Watches for modal windows while a box or dialog runs and hands each to the test. A window still
// open after the deadline is closed, so that a fault fails the test instead of hanging it.
struct ModalWatch {
    QTimer timer;
    QElapsedTimer running;
    std::function<void(QWidget*)> onModal;
    ModalWatch() {
        timer.setInterval(10);
        running.start();
        QObject::connect(&timer, &QTimer::timeout, [this] {
            QWidget* w = QApplication::activeModalWidget();
            if (!w || !w->isVisible())
                return;
            if (running.elapsed() > 20000) {
                qWarning("%s left unanswered", w->metaObject()->className());
                if (auto* dialog = qobject_cast<QDialog*>(w))
                    dialog->reject();
                return;
            }
            if (onModal)
                onModal(w);
        });
        timer.start();
    }
};

struct BoxSeen {
    QRect geometry;
    QRect screen;
    QString text;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
};

void Record(QMessageBox* box, BoxSeen& seen) {
    seen.geometry = box->geometry();
    seen.screen = box->screen()->availableGeometry();
    seen.text = box->text();
    if (box->defaultButton())
        seen.defaultButton = box->standardButton(box->defaultButton());
}

// Runs a save dialog whose file name is typed as `name` and confirmed; `answer` handles the prompt
// that comes up. Returns what Execute returned; a dialog still open after the prompt is cancelled.
bool SaveAs(const QString& folder, const QString& name, BoxSeen& prompt,
            const std::function<void(QMessageBox*)>& answer) {
    TSaveDialog dialog;
    dialog.Title = QStringLiteral("Список поздравляемых");
    dialog.Filter = QStringLiteral("Список поздравляемых|*.dat|Все файлы|*.*");
    dialog.DefaultExt = QStringLiteral("dat");
    dialog.InitialDir = folder;
    dialog.Options = TOpenOption::ofOverwritePrompt | TOpenOption::ofHideReadOnly | TOpenOption::ofPathMustExist |
                     TOpenOption::ofCreatePrompt | TOpenOption::ofEnableSizing;
    QElapsedTimer confirmed; // since the name was last typed and confirmed
    ModalWatch watch;
    watch.onModal = [&](QWidget* w) {
        if (auto* box = qobject_cast<QMessageBox*>(w)) {
            Record(box, prompt);
            answer(box);
            return;
        }
        auto* files = qobject_cast<QFileDialog*>(w);
        if (!files)
            return;
        if (!prompt.geometry.isNull()) {
            files->reject();
        } else if (!confirmed.isValid() || confirmed.elapsed() > 1000) {
            // Again when no prompt came: on a busy machine the dialog may still be filling in its
            // folder, which can take the typed name back.
            confirmed.start();
            files->selectFile(name);
            // From the dialog's own loop, so that this watch sees the prompt it opens.
            QMetaObject::invokeMethod(files, "accept", Qt::QueuedConnection);
        }
    };
    return dialog.Execute();
}

void ExpectCentred(const BoxSeen& seen) {
    QVERIFY2(!seen.geometry.isNull(), "no box came up");
    const QRect g = seen.geometry, s = seen.screen;
    const int left = g.left() - s.left(), right = s.right() - g.right();
    const int top = g.top() - s.top(), bottom = s.bottom() - g.bottom();
    QVERIFY2(qAbs(left - right) <= 1 && qAbs(top - bottom) <= 1,
             qPrintable(QStringLiteral("box %1,%2 %3x%4 on %5x%6")
                            .arg(g.x())
                            .arg(g.y())
                            .arg(g.width())
                            .arg(g.height())
                            .arg(s.width())
                            .arg(s.height())));
}

const QString LongText = QStringLiteral("По окончанию печати для : \"Константинопольский-Старорежимский Вольдемар "
                                        "Аполлинариевич\" нажмите кнопку OK, и программа напечатает следующее "
                                        "поздравление из списка");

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
    void boxesCentred_data();
    void boxesCentred();
    void promptsCentred_data();
    void promptsCentred();
    void promptDefaults_data();
    void promptDefaults();
    void aboutCentredEveryTime();
    void secondInstanceStandsAside_data();
    void secondInstanceStandsAside();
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

void TstLayout::boxesCentred_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("text");
    for (const char* kind : {"message", "confirm", "launch", "error"}) {
        QTest::addRow("%s short", kind) << kind << QStringLiteral("Список исчерпан");
        QTest::addRow("%s long", kind) << kind << LongText;
    }
}

void TstLayout::boxesCentred() {
    QFETCH(QString, kind);
    QFETCH(QString, text);
    QWidget owner; // a window elsewhere on the screen must not pull the box towards it
    owner.setGeometry(10, 10, 200, 100);
    owner.show();
    QVERIFY(QTest::qWaitForWindowExposed(&owner));
    BoxSeen seen;
    ModalWatch watch;
    watch.onModal = [&](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        if (!box)
            return;
        Record(box, seen);
        box->reject();
    };
    IMessageBoxes& boxes = QtMessageBoxes();
    if (kind == QStringLiteral("message"))
        boxes.ShowMessage(text);
    else if (kind == QStringLiteral("confirm"))
        boxes.Confirm(text);
    else if (kind == QStringLiteral("launch"))
        boxes.LaunchError(text);
    else
        boxes.ShowException(text);
    QCOMPARE(seen.text, text);
    ExpectCentred(seen);
}

void TstLayout::promptsCentred_data() {
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QString>("name");
    // A long name makes the box wider than its first guess, yet narrower than a small screen.
    const QString longName = QString(30, u'ж') + QString(30, u'w') + QStringLiteral(".dat");
    QTest::newRow("create, short name") << false << "a.dat";
    QTest::newRow("create, long name") << false << longName;
    QTest::newRow("overwrite, short name") << true << "a.dat";
    QTest::newRow("overwrite, long name") << true << longName;
}

void TstLayout::promptsCentred() {
    QFETCH(bool, exists);
    QFETCH(QString, name);
    QTemporaryDir dir;
    if (exists) {
        QFile file(dir.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    BoxSeen prompt;
    SaveAs(dir.path(), name, prompt, [](QMessageBox* box) { box->button(QMessageBox::No)->click(); });
    QVERIFY(prompt.text.contains(name));
    ExpectCentred(prompt);
}

void TstLayout::promptDefaults_data() {
    QTest::addColumn<bool>("exists");
    QTest::addColumn<int>("defaultButton");
    QTest::addColumn<bool>("saved");
    // Enter on the prompt: a new file is created; an existing one is not replaced.
    QTest::newRow("create") << false << int(QMessageBox::Yes) << true;
    QTest::newRow("overwrite") << true << int(QMessageBox::No) << false;
}

void TstLayout::promptDefaults() {
    QFETCH(bool, exists);
    QFETCH(int, defaultButton);
    QFETCH(bool, saved);
    QTemporaryDir dir;
    if (exists) {
        QFile file(dir.filePath(QStringLiteral("list.dat")));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    BoxSeen prompt;
    const bool result = SaveAs(dir.path(), QStringLiteral("list.dat"), prompt,
                               [](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Return); });
    QCOMPARE(int(prompt.defaultButton), defaultButton);
    QCOMPARE(result, saved);
}

void TstLayout::aboutCentredEveryTime() {
    FormFixture fx;
    TForm1& form = fx.Create();
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    TAboutBox about(&form);
    for (int round = 0; round < 3; ++round) {
        BoxSeen seen;
        ModalWatch watch;
        watch.onModal = [&](QWidget* w) {
            if (w != &about)
                return;
            seen.geometry = about.geometry();
            seen.screen = about.screen()->availableGeometry();
            about.accept();
        };
        about.exec();
        QCOMPARE(seen.geometry.size(), QSize(298, 341));
        ExpectCentred(seen);
        about.move(about.pos() + QPoint(37, 23)); // moved away meanwhile: still centred next time
    }
}

void TstLayout::secondInstanceStandsAside_data() {
    QTest::addColumn<int>("number"); // which Velmora running this one is
    QTest::addColumn<int>("steps");  // how many title bars it stands aside
    QTest::newRow("the first") << 1 << 0;
    QTest::newRow("a second") << 2 << 1;
    QTest::newRow("a third") << 3 << 2;
    // Where the screen has no room left the count starts again.
    QTest::newRow("the fortieth") << 40 << -1;
}

void TstLayout::secondInstanceStandsAside() {
    QFETCH(int, number);
    QFETCH(int, steps);
    const int step = 23;
    SetInstanceOffset(number, step);
    struct Reset {
        ~Reset() { SetInstanceOffset(1, 0); }
    } reset;
    FormFixture fx;
    TForm1& form = fx.Create();
    PlaceForInstance(form);
    const QRect area = form.screen()->availableGeometry();
    const QPoint moved = form.pos() - QPoint(264, 134);
    QCOMPARE(moved.x(), moved.y());
    if (steps >= 0)
        QCOMPARE(moved.x(), steps * step);
    else
        QVERIFY(moved.x() % step == 0 && moved.x() < (number - 1) * step);
    QVERIFY(area.contains(form.frameGeometry()));
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // Its boxes and its About window stand aside from the middle of the screen as far.
    BoxSeen seen;
    ModalWatch watch;
    watch.onModal = [&](QWidget* w) {
        if (auto* box = qobject_cast<QMessageBox*>(w)) {
            Record(box, seen);
            box->reject();
        }
    };
    QtMessageBoxes().ShowMessage(QStringLiteral("Список исчерпан"));
    const QPoint boxCentre = seen.geometry.center() - seen.screen.center();
    QVERIFY2(qAbs(boxCentre.x() - moved.x()) <= 1 && qAbs(boxCentre.y() - moved.y()) <= 1,
             qPrintable(QStringLiteral("box centre off by %1,%2").arg(boxCentre.x()).arg(boxCentre.y())));
    TAboutBox about(&form);
    QRect aboutSeen;
    watch.onModal = [&](QWidget* w) {
        if (w == &about) {
            aboutSeen = about.geometry();
            about.accept();
        }
    };
    about.exec();
    const QPoint aboutCentre = aboutSeen.center() - area.center();
    QVERIFY(qAbs(aboutCentre.x() - moved.x()) <= 1 && qAbs(aboutCentre.y() - moved.y()) <= 1);
}

VELMORA_TEST_MAIN(TstLayout)
#include "tst_layout.moc"
