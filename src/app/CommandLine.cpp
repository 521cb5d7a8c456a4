#include "app/CommandLine.h"

#include <QDir>
#include <QFileInfo>

#ifndef VELMORA_VERSION
// Must be a string literal, since VersionText joins it to its neighbours at compile time.
#define VELMORA_VERSION "1.0"
#endif

CommandLine ParseCommandLine(const QStringList& args, const QString& currentDir) {
    CommandLine line;
    // Read in order, as getopt would: the first option decides, and "--" ends the options, so that
    // a list file whose name begins with '-' can be given.
    bool options = true;
    for (const QString& arg : args) {
        if (options && arg == QStringLiteral("--")) {
            options = false;
            continue;
        }
        if (options && (arg == QStringLiteral("--help") || arg == QStringLiteral("-h"))) {
            line.action = CommandLine::Action::Help;
            return line;
        }
        if (options && arg == QStringLiteral("--version")) {
            line.action = CommandLine::Action::Version;
            return line;
        }
        if (options && arg.startsWith(u'-')) {
            line.action = CommandLine::Action::Error;
            line.error = QStringLiteral("velmora: неизвестный параметр «%1»; параметры программы: velmora --help\n")
                             .arg(arg);
            return line;
        }
        if (!line.listFile.isEmpty()) {
            line.action = CommandLine::Action::Error;
            line.error = QStringLiteral("velmora: лишний параметр «%1»: можно указать только один файл списка; "
                                        "параметры программы: velmora --help\n")
                             .arg(arg);
            return line;
        }
        // Kept as given below the current folder: it is stored as the remembered list.
        line.listFile = QDir::cleanPath(QDir(currentDir).absoluteFilePath(arg));
    }
    return line;
}

QString HelpText() {
    return QStringLiteral(
        "Использование: velmora [--] [ФАЙЛ-СПИСКА]\n"
        "               velmora -h | --help\n"
        "               velmora --version\n"
        "\n"
        "Velmora печатает именные поздравления по списку: каждую строку списка она ставит в шаблон\n"
        "на место его меток и печатает получившийся документ (или показывает его предварительный\n"
        "просмотр).\n"
        "\n"
        "Метки шаблона:\n"
        "  @1 … @9    столбцы строки списка; @1, первый, \u2014 полное имя поздравляемого.\n"
        "             Столбцы разделяет табуляция, а в строке без неё \u2014 «;» (столбец можно\n"
        "             взять в кавычки \"…\", кавычку внутри удвоить)\n"
        "  @Фамилия, @Имя, @Отчество\n"
        "             части полного имени из первого столбца: «Фамилия Имя Отчество»,\n"
        "             «Имя Отчество Фамилия» или «Имя Отчество»; их узнают по отчеству\n"
        "  @{…|…}     обращение по полу: текст до «|» \u2014 для мужчины, после \u2014 для женщины;\n"
        "             пол задаёт столбец «м», «муж», «мужской», «ж», «жен» или «женский»,\n"
        "             а без него \u2014 отчество\n"
        "Пример: строка «Иванов Николай Петрович;главный инженер» и шаблон\n"
        "«@{Уважаемый|Уважаемая} @Имя @Отчество!» дают «Уважаемый Николай Петрович!».\n"
        "Метки заменяются везде в основном тексте шаблона и в его таблицах; строки, которым не\n"
        "хватает данных для меток, Velmora показывает до печати. А в шаблоне, где нет других\n"
        "меток, кроме @1, заменяется лишь первое её вхождение. Образец \u2014 шаблон\n"
        "Velmora-markers.doc рядом с Velmora.doc.\n"
        "\n"
        "ФАЙЛ-СПИСКА  список поздравляемых: загружается при запуске, как командой\n"
        "             «Открыть список поздравляемых» (Ctrl+O).\n"
        "\n"
        "Параметры:\n"
        "  -h, --help показать эту справку и выйти\n"
        "  --version  показать название и версию программы и выйти\n"
        "  --         конец параметров: следующее слово \u2014 имя файла списка, даже если оно\n"
        "             начинается с «-»\n"
        "\n"
        "Файл настроек Velmora.ini (у установленной копии в ~/.config/velmora/, у запущенной\n"
        "из папки сборки — рядом с программой), по ключу на значение:\n"
        "  [DELAY] Mode    пауза после каждого поздравления: 0 — до нажатия OK (по умолчанию),\n"
        "                  1 — по таймеру; меньше 0 читается как 0, больше 1 — как 1\n"
        "  [DELAY] Time    секунды паузы по таймеру, от 1 до 60 (по умолчанию 1); меньше 1\n"
        "                  читается как 1, больше 60 — как 60\n"
        "  [ANY] Etalon    путь к шаблону; пусто — образец шаблона Velmora.doc\n"
        "  [ANY] ListName  путь к последнему списку, загружаемому при запуске; пусто — нет списка\n"
        "  [ANY] Printer   принтер, выбранный на странице «Настройка»; пусто или нет ключа —\n"
        "                  принтер сервера печати по умолчанию\n"
        "  [PDF] Save      1 \u2014 сохранять поздравления и в файлы PDF, 0 \u2014 нет; раздел [PDF]\n"
        "                  записывается, только если этот флажок хоть раз ставили\n"
        "  [PDF] Folder    папка для файлов PDF; пусто \u2014 «Поздравления» в папке документов\n"
        "  [PDF] Only      1 \u2014 только файлы, без печати, 0 \u2014 и печать\n"
        "  [PDF] OneFile   1 \u2014 и один общий файл всех поздравлений печати, 0 \u2014 нет\n"
        "  [SAMPLE] Left, [SAMPLE] Top, [SAMPLE] Width, [SAMPLE] Height\n"
        "                  место и размер окна образца поздравления (F3), в пикселях\n"
        "  [CONTINUE]      где прервалась печать: по ключу на список (его отпечаток, 16\n"
        "                  шестнадцатеричных цифр) со строкой, с которой продолжить (от 1)\n");
}

QString VersionText() { return QStringLiteral("Velmora " VELMORA_VERSION "\n"); }
