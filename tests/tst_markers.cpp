// The markers of a template and what a line of the list gives for them: which texts are
// markers, when a template is merged as it always was, the values of a line and what it lacks.
#include "files/Markers.h"

#include <QRegularExpression>
#include <QtTest>

class TstMarkers : public QObject {
    Q_OBJECT
private slots:
    void patternFindsMarkers_data();
    void patternFindsMarkers();
    void templateKind_data();
    void templateKind();
    void values_data();
    void values();
    void sexFromColumns_data();
    void sexFromColumns();
};

// The office's search is ICU's with case ignored; Qt's engine reads this pattern alike.
void TstMarkers::patternFindsMarkers_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("found");
    QTest::newRow("columns") << "@1 и @2, @9; @0 @10" << QStringList{"@1", "@2", "@9", "@1"};
    QTest::newRow("names") << "@Фамилия @Имя @Отчество" << QStringList{"@Фамилия", "@Имя", "@Отчество"};
    QTest::newRow("names in any case") << "@имя @ОТЧЕСТВО" << QStringList{"@имя", "@ОТЧЕСТВО"};
    QTest::newRow("forms") << "@{Уважаемый|Уважаемая} @{|а} @{ый|}" << QStringList{"@{Уважаемый|Уважаемая}", "@{|а}", "@{ый|}"};
    QTest::newRow("not forms") << "@{Уважаемый} @{a|b|c} @{a{b|c} @ {a|b}" << QStringList{};
    QTest::newRow("a longer word is no name marker") << "Имя@Имени" << QStringList{};
    QTest::newRow("e-mail") << "ivan@mail.ru" << QStringList{};
}

void TstMarkers::patternFindsMarkers() {
    QFETCH(QString, text);
    QFETCH(QStringList, found);
    const QRegularExpression pattern(MarkerPattern(), QRegularExpression::CaseInsensitiveOption);
    QVERIFY(pattern.isValid());
    QStringList got;
    for (auto it = pattern.globalMatch(text); it.hasNext();) {
        const QString match = it.next().captured();
        got << match;
        QVERIFY2(ReadMarker(match), qPrintable(match)); // whatever the pattern finds is a marker
    }
    QCOMPARE(got, found);
}

void TstMarkers::templateKind_data() {
    QTest::addColumn<QStringList>("found");
    QTest::addColumn<QStringList>("markers"); // distinct, in order, as written
    QTest::addColumn<bool>("onlyFirstColumn");
    QTest::newRow("none") << QStringList{} << QStringList{} << true;
    QTest::newRow("@1") << QStringList{"@1"} << QStringList{"@1"} << true;
    QTest::newRow("@1 twice") << QStringList{"@1", "@1"} << QStringList{"@1"} << true;
    QTest::newRow("@2 alone") << QStringList{"@2"} << QStringList{"@2"} << false;
    QTest::newRow("@1 and a name") << QStringList{"@1", "@Имя"} << QStringList{"@1", "@Имя"} << false;
    QTest::newRow("names in two cases are one") << QStringList{"@Имя", "@имя", "@Отчество"} << QStringList{"@Имя", "@Отчество"} << false;
    QTest::newRow("forms by their texts") << QStringList{"@{Уважаемый|Уважаемая}", "@{Дорогой|Дорогая}", "@{Уважаемый|Уважаемая}"}
                                          << QStringList{"@{Уважаемый|Уважаемая}", "@{Дорогой|Дорогая}"} << false;
    QTest::newRow("no marker found is left out") << QStringList{"@x", "@1"} << QStringList{"@1"} << true;
}

void TstMarkers::templateKind() {
    QFETCH(QStringList, found);
    QFETCH(QStringList, markers);
    QFETCH(bool, onlyFirstColumn);
    const TemplateMarkers t = TemplateMarkers::FromFound(found);
    QStringList texts;
    for (const TemplateMarker& m : t.Markers())
        texts << m.text;
    QCOMPARE(texts, markers);
    QCOMPARE(t.OnlyFirstColumn(), onlyFirstColumn);
}

// Each row: a line, then marker=value pairs; a value "-" means the line lacks the marker.
void TstMarkers::values_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("person");
    QTest::addColumn<QStringList>("expected");
    const QStringList all{"@1", "@2", "@3", "@Фамилия", "@Имя", "@Отчество", "@{Уважаемый|Уважаемая}"};
    auto row = [&](const char* tag, const QString& line, const QString& person, const QStringList& values) {
        QStringList pairs;
        for (int i = 0; i < all.size(); ++i)
            pairs << all[i] + u'=' + values[i];
        QTest::newRow(tag) << line << person << pairs;
    };
    row("a full name", "Иванов Николай Петрович", "Иванов Николай Петрович",
        {"Иванов Николай Петрович", "-", "-", "Иванов", "Николай", "Петрович", "Уважаемый"});
    row("a woman with columns", "Петрова Ольга Николаевна\tглавный бухгалтер\tотдел 2", "Петрова Ольга Николаевна",
        {"Петрова Ольга Николаевна", "главный бухгалтер", "отдел 2", "Петрова", "Ольга", "Николаевна", "Уважаемая"});
    row("Имя Отчество", "Ольга Николаевна;директор", "Ольга Николаевна",
        {"Ольга Николаевна", "директор", "-", "-", "Ольга", "Николаевна", "Уважаемая"});
    row("initials with a sex column", "Иванов И. П.;м", "Иванов И. П.",
        {"Иванов И. П.", "м", "-", "-", "-", "-", "Уважаемый"});
    row("initials alone", "Иванов И. П.", "Иванов И. П.", {"Иванов И. П.", "-", "-", "-", "-", "-", "-"});
    row("the column over the patronymic", "Сидорова Саша Петровна;м", "Сидорова Саша Петровна",
        {"Сидорова Саша Петровна", "м", "-", "Сидорова", "Саша", "Петровна", "Уважаемый"});
    row("empty column lacks", "Иванов Иван Иванович;;х", "Иванов Иван Иванович",
        {"Иванов Иван Иванович", "-", "х", "Иванов", "Иван", "Иванович", "Уважаемый"});
    row("empty first column", ";директор", "", {"-", "директор", "-", "-", "-", "-", "-"});
    row("a quoted column", "\"Петров; Пётр Петрович\";\"ООО \"\"Луч\"\"\"", "Петров; Пётр Петрович",
        {"Петров; Пётр Петрович", "ООО \"Луч\"", "-", "-", "-", "-", "-"});
}

void TstMarkers::values() {
    QFETCH(QString, line);
    QFETCH(QString, person);
    QFETCH(QStringList, expected);
    const RecipientLine r(line);
    QCOMPARE(r.Person(), person);
    QStringList found, lacking;
    for (const QString& pair : expected) {
        const QString text = pair.section(u'=', 0, 0);
        const QString value = pair.section(u'=', 1);
        found << text;
        const std::optional<TemplateMarker> m = ReadMarker(text);
        QVERIFY(m);
        const std::optional<QString> got = r.ValueOf(*m);
        if (value == u"-") {
            QVERIFY2(!got, qPrintable(text + u' ' + got.value_or(QString())));
            QCOMPARE(r.ValueOfFound(text), text); // what cannot be filled stays as it is
            lacking << text;
        } else {
            QCOMPARE(got.value_or(QStringLiteral("(none)")), value);
            QCOMPARE(r.ValueOfFound(text), value);
        }
    }
    QCOMPARE(r.Lacking(TemplateMarkers::FromFound(found)), lacking);
}

void TstMarkers::sexFromColumns_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("form");
    QTest::newRow("by the patronymic") << "Иванов Иван Иванович" << "Дорогой";
    QTest::newRow("a column over the patronymic") << "Иванов Иван Иванович\tж" << "Дорогая";
    QTest::newRow("any column") << "Иванов И. И.;директор;отдел;ЖЕН" << "Дорогая";
    QTest::newRow("two columns agree") << "Иванов И. И.;м;муж" << "Дорогой";
    QTest::newRow("two columns disagree") << "Иванов Иван Иванович;м;ж" << "-";
    QTest::newRow("column 1 is the name, not a sex") << "ж" << "-";
    QTest::newRow("a woman by the patronymic") << "Петрова Анна Ивановна" << "Дорогая";
}

void TstMarkers::sexFromColumns() {
    QFETCH(QString, line);
    QFETCH(QString, form);
    const RecipientLine r(line);
    const std::optional<QString> got = r.ValueOf(*ReadMarker(QStringLiteral("@{Дорогой|Дорогая}")));
    QCOMPARE(got.value_or(QStringLiteral("-")), form);
    // The same sex chooses between empty and written texts.
    const std::optional<QString> ending = r.ValueOf(*ReadMarker(QStringLiteral("@{|ая}")));
    QCOMPARE(ending.value_or(QStringLiteral("-")), form == u"-" ? QStringLiteral("-") : form == u"Дорогой" ? QString() : QStringLiteral("ая"));
}

QTEST_APPLESS_MAIN(TstMarkers)
#include "tst_markers.moc"
