// The parts of a Russian full name told by its patronymic, and the sex a column or the
// patronymic names.
#include "files/RussianName.h"

#include <QtTest>

Q_DECLARE_METATYPE(Sex)

class TstRussianName : public QObject {
    Q_OBJECT
private slots:
    void parts_data();
    void parts();
    void sexNamed_data();
    void sexNamed();
};

namespace {
constexpr Sex M = Sex::Man;
constexpr Sex W = Sex::Woman;
constexpr Sex U = Sex::Unknown;
} // namespace

void TstRussianName::parts_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("surname");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("patronymic");
    QTest::addColumn<Sex>("sex");
    // No parts: all three empty, the sex unknown.
    auto row = [](const char* tag, const QString& text, const QString& s, const QString& n, const QString& p, Sex sex) {
        QTest::newRow(tag) << text << s << n << p << sex;
    };
    auto none = [&](const char* tag, const QString& text) { row(tag, text, {}, {}, {}, U); };
    // The three orders.
    row("Ф И О", "Иванов Николай Петрович", "Иванов", "Николай", "Петрович", M);
    row("Ф И О, woman", "Петрова Ольга Николаевна", "Петрова", "Ольга", "Николаевна", W);
    row("И О Ф", "Николай Петрович Иванов", "Иванов", "Николай", "Петрович", M);
    row("И О Ф, woman", "Ольга Николаевна Петрова", "Петрова", "Ольга", "Николаевна", W);
    row("И О", "Николай Петрович", "", "Николай", "Петрович", M);
    row("И О, woman", "Ольга Николаевна", "", "Ольга", "Николаевна", W);
    // The endings.
    row("-ич alone", "Ленин Владимир Ильич", "Ленин", "Владимир", "Ильич", M);
    row("-ич: Кузьмич", "Фома Кузьмич", "", "Фома", "Кузьмич", M);
    row("-ична", "Сидорова Анна Никитична", "Сидорова", "Анна", "Никитична", W);
    row("-инична", "Ульянова Мария Ильинична", "Ульянова", "Мария", "Ильинична", W);
    // A surname that ends like a patronymic: the patronymic is the second of three.
    row("surname in -ич last", "Иван Петрович Карпович", "Карпович", "Иван", "Петрович", M);
    row("surname in -ич first", "Карпович Иван Петрович", "Карпович", "Иван", "Петрович", M);
    // Hyphenated surnames are one word.
    row("hyphenated surname first", "Петров-Водкин Кузьма Сергеевич", "Петров-Водкин", "Кузьма", "Сергеевич", M);
    row("hyphenated surname last", "Анна Сергеевна Римская-Корсакова", "Римская-Корсакова", "Анна", "Сергеевна", W);
    // ё and е are one letter for the rule; the parts keep theirs.
    row("ё kept", "Сёмин Пётр Фёдорович", "Сёмин", "Пётр", "Фёдорович", M);
    row("ё in the ending's word", "Алёна Семёновна", "", "Алёна", "Семёновна", W);
    // Turkic patronymics: a name and "оглы", "улы", "кызы", "гызы".
    row("оглы, Ф И О", "Мамедов Эльчин Исмаил оглы", "Мамедов", "Эльчин", "Исмаил оглы", M);
    row("оглы, И О Ф", "Эльчин Исмаил оглы Мамедов", "Мамедов", "Эльчин", "Исмаил оглы", M);
    row("улы", "Нурлан Серик улы", "", "Нурлан", "Серик улы", M);
    row("кызы", "Алиева Лейла Гасан кызы", "Алиева", "Лейла", "Гасан кызы", W);
    row("гызы, И О", "Лейла Гасан гызы", "", "Лейла", "Гасан гызы", W);
    row("оглы hyphenated", "Мамедов Эльчин Исмаил-оглы", "Мамедов", "Эльчин", "Исмаил-оглы", M);
    row("Оглы in capitals", "Мамедов Эльчин Исмаил ОГЛЫ", "Мамедов", "Эльчин", "Исмаил ОГЛЫ", M);
    // Case does not matter; blanks between words do not count.
    row("lower case", "иванов иван иванович", "иванов", "иван", "иванович", M);
    row("capitals", "ИВАНОВА МАРИЯ ИВАНОВНА", "ИВАНОВА", "МАРИЯ", "ИВАНОВНА", W);
    row("extra spaces", "  Иванов   Иван    Иванович ", "Иванов", "Иван", "Иванович", M);
    row("tab and no-break space", QStringLiteral("Иванов\tИван\u00A0Иванович"), "Иванов", "Иван", "Иванович", M);
    // No patronymic where one stands: no parts.
    none("initials", "Иванов И. П.");
    none("initials first", "И. П. Иванов");
    none("joined initials", "Иванов И.П.");
    none("one word", "Иванов");
    none("a patronymic alone", "Петрович");
    none("two words without patronymic", "Иванов Иван");
    none("patronymic first of two", "Петрович Иван");
    none("four words", "Иванов Иван Иванович младший");
    none("Latin", "Ivan Petrovich Sidorov");
    none("Latin, two words", "John Smith");
    none("empty", "");
    none("ending alone is no patronymic", "Иван Ич");
    none("digits", "Иванов 2 Петрович");
    none("оглы without a name", "Эльчин оглы");
}

void TstRussianName::parts() {
    QFETCH(QString, text);
    QFETCH(QString, surname);
    QFETCH(QString, name);
    QFETCH(QString, patronymic);
    QFETCH(Sex, sex);
    const FullNameParts parts = ReadFullName(text);
    QCOMPARE(parts.known, !name.isEmpty());
    QCOMPARE(parts.surname, surname);
    QCOMPARE(parts.name, name);
    QCOMPARE(parts.patronymic, patronymic);
    QCOMPARE(parts.sex, sex);
}

void TstRussianName::sexNamed_data() {
    QTest::addColumn<QString>("column");
    QTest::addColumn<Sex>("sex");
    for (const char* man : {"м", "муж", "мужской", "М", "Муж", "МУЖСКОЙ"})
        QTest::addRow("%s", man) << QString::fromUtf8(man) << M;
    for (const char* woman : {"ж", "жен", "женский", "Ж", "Жен", "ЖЕНСКИЙ", "жён"})
        QTest::addRow("%s", woman) << QString::fromUtf8(woman) << W;
    // Only the whole text names it.
    for (const char* other : {"", "мужчина", "м.", "жена", "m", "f", "мж", "директор", "м ж"})
        QTest::addRow("other: '%s'", other) << QString::fromUtf8(other) << U;
}

void TstRussianName::sexNamed() {
    QFETCH(QString, column);
    QFETCH(Sex, sex);
    QCOMPARE(SexNamed(column), sex);
}

QTEST_APPLESS_MAIN(TstRussianName)
#include "tst_russianname.moc"
