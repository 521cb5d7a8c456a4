// The list a kept place belongs to is known by its fingerprint: any edit of the list (a character
// anywhere in a line, the last above all, a line moved, split or joined, spaces at an end) must
// change it, or an edited list is offered a carry-on from the wrong name.
#include "printing/RunPlace.h"

#include <QSet>
#include <QtTest>

class TstRunPlace : public QObject {
    Q_OBJECT
private slots:
    void editsChangeTheFingerprint_data();
    void editsChangeTheFingerprint();
    void everyOneCharacterEditIsSeen_data();
    void everyOneCharacterEditIsSeen();
    void sameListSameFingerprint();
};

void TstRunPlace::editsChangeTheFingerprint_data() {
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QStringList>("after");
    // The last character of a line of every length around the eight bytes taken at a time.
    for (int n = 1; n <= 17; ++n) {
        const QString line(n, u'я');
        QTest::addRow("last of %d characters changed", n) << QStringList{line, "Петров"}
                                                         << QStringList{line.left(n - 1) + u'ю', "Петров"};
        QTest::addRow("last of %d characters changed, last line", n) << QStringList{"Петров", line}
                                                                    << QStringList{"Петров", line.left(n - 1) + u'ю'};
        QTest::addRow("first of %d characters changed", n) << QStringList{line}
                                                          << QStringList{u'ю' + line.mid(1)};
    }
    QTest::newRow("a letter's case") << QStringList{"Иванов"} << QStringList{"иванов"};
    QTest::newRow("letters with the same low byte") << QStringList{"\u0410"} << QStringList{"\u0510"};
    QTest::newRow("lines swapped") << QStringList{"Иванов", "Петров"} << QStringList{"Петров", "Иванов"};
    QTest::newRow("a break moved") << QStringList{"Иванов Иван", "Петров"} << QStringList{"Иванов", "Иван Петров"};
    QTest::newRow("a break moved by one") << QStringList{"ab", "c"} << QStringList{"a", "bc"};
    QTest::newRow("a line split") << QStringList{"Иванов Иван"} << QStringList{"Иванов", " Иван"};
    QTest::newRow("a line split, nothing lost") << QStringList{"ab"} << QStringList{"a", "b"};
    QTest::newRow("two lines joined") << QStringList{"a", "b", "c"} << QStringList{"ab", "c"};
    QTest::newRow("a trailing space") << QStringList{"Иванов"} << QStringList{"Иванов "};
    QTest::newRow("a second trailing space") << QStringList{"Иванов "} << QStringList{"Иванов  "};
    QTest::newRow("a leading space") << QStringList{"Иванов"} << QStringList{" Иванов"};
    QTest::newRow("a space for a tab") << QStringList{"Иванов Иван"} << QStringList{"Иванов\tИван"};
    QTest::newRow("a blank line added at the end") << QStringList{"Иванов"} << QStringList{"Иванов", ""};
    QTest::newRow("a blank line moved") << QStringList{"", "Иванов"} << QStringList{"Иванов", ""};
    QTest::newRow("nothing and one blank line") << QStringList{} << QStringList{""};
    QTest::newRow("one and two blank lines") << QStringList{""} << QStringList{"", ""};
    QTest::newRow("a zero character at the end") << QStringList{"ab"} << QStringList{QString("ab") + QChar(0)};
    QTest::newRow("a line of zero characters for a blank one") << QStringList{"", "x"}
                                                              << QStringList{QString(4, QChar(0)), "x"};
    QTest::newRow("a character beyond the plane") << QStringList{"a\U0001F600"} << QStringList{"a\U0001F601"};
    QTest::newRow("the last line dropped") << QStringList{"a", "b", "c"} << QStringList{"a", "b"};
    QTest::newRow("the first line dropped") << QStringList{"a", "b", "c"} << QStringList{"b", "c"};
}

void TstRunPlace::editsChangeTheFingerprint() {
    QFETCH(QStringList, before);
    QFETCH(QStringList, after);
    QVERIFY(before != after);
    QVERIFY2(ListFingerprint(before) != ListFingerprint(after), qPrintable(ListFingerprint(before)));
}

void TstRunPlace::everyOneCharacterEditIsSeen_data() {
    QTest::addColumn<QStringList>("list");
    QTest::newRow("names of every length to nine")
        << QStringList{"Л", "Ли", "Лев", "Петр", "Иван ", "Ольга", "Иванов", "Петрова", "Сидорова", "Никитична"};
    QTest::newRow("a list as it is typed") << QStringList{"Иванов Иван Иванович", "", "Петрова Анна Сергеевна",
                                                          "  Ли  ", "Smith, John"};
}

// Every list one edit away (a character changed, put in or taken out at any place, a line taken
// out, two lines swapped) has a fingerprint of its own.
void TstRunPlace::everyOneCharacterEditIsSeen() {
    QFETCH(QStringList, list);
    QHash<QString, QStringList> seen;
    QString collision; // the first two lists found with one fingerprint
    auto add = [&](const QStringList& edited) {
        const QString print = ListFingerprint(edited);
        if (collision.isEmpty() && seen.contains(print) && seen.value(print) != edited)
            collision = QStringLiteral("the same fingerprint for «%1» and «%2»")
                            .arg(seen.value(print).join(u'|'), edited.join(u'|'));
        seen.insert(print, edited);
    };
    add(list);
    const QString others = QStringLiteral(" аяАЯa\t.");
    for (int l = 0; l < list.size(); ++l) {
        const QString line = list[l];
        for (int i = 0; i <= line.size(); ++i) {
            for (const QChar c : others) {
                QStringList edited = list;
                edited[l] = line.left(i) + c + line.mid(i); // put in
                add(edited);
                if (i < line.size() && line[i] != c) {
                    edited[l] = line.left(i) + c + line.mid(i + 1); // changed
                    add(edited);
                }
            }
            if (i < line.size()) {
                QStringList edited = list;
                edited[l] = line.left(i) + line.mid(i + 1); // taken out
                add(edited);
            }
        }
        QStringList without = list;
        without.removeAt(l);
        add(without);
        for (int m = l + 1; m < list.size(); ++m) {
            if (list[l] == list[m])
                continue;
            QStringList swapped = list;
            swapped.swapItemsAt(l, m);
            add(swapped);
        }
    }
    QVERIFY2(collision.isEmpty(), qPrintable(collision));
}

void TstRunPlace::sameListSameFingerprint() {
    const QStringList list{"Иванов", "", "Петров"};
    const QString print = ListFingerprint(list);
    QCOMPARE(print.size(), 16);
    QVERIFY(QRegularExpression("^[0-9a-f]{16}$").match(print).hasMatch());
    QCOMPARE(ListFingerprint(QStringList{"Иванов", "", "Петров"}), print);
    // The same lines, however they were made.
    QCOMPARE(ListFingerprint(QString("Иванов\n\nПетров").split(u'\n')), print);
}

QTEST_GUILESS_MAIN(TstRunPlace)
#include "tst_runplace.moc"
