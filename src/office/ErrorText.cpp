// The office layer's edge: the words the user reads for each kind of failure, made from its facts
// (what failed, named as the user knows it, and what to do next), and the result code it carries.
#include "office/Failure.h"
#include "office/LibreOffice.h"

#include <QUrl>

#include <cstring>

namespace office {

namespace {

// Strips blanks, control characters and full stops from the end only, so that the caller can go on
// with a bracket, a comma or its own full stop: "Access denied.\r\n" becomes "Access denied".
// Stops inside the text stay. A text made of nothing else becomes empty, which ErrorMessage takes
// as no text at all.
QString TrimTail(QString s) {
    qsizetype n = s.size();
    while (n > 0) {
        const QChar c = s.at(n - 1);
        if (c.unicode() <= 0x20 || c.unicode() == 0x7f || c == QLatin1Char('.') || c.category() == QChar::Other_Control)
            --n;
        else
            break;
    }
    s.truncate(n);
    return s;
}

// The system's own texts for the codes, as a Russian system words them.
QString SystemText(std::uint32_t code) {
    switch (code) {
    case 0x80004005u: return QStringLiteral("Неопознанная ошибка");
    case 0x80004002u: return QStringLiteral("Такой интерфейс не поддерживается");
    case 0x80070057u: return QStringLiteral("Параметр задан неверно.");
    case 0x80010108u: return QStringLiteral("Вызванный объект отсоединен от своих клиентов.");
    case 0x80080005u: return QStringLiteral("Сбой выполнения сервера");
    case 0x80030103u: return QStringLiteral("Не удается сохранить.");
    case 0x800705B4u: return QStringLiteral("Операция возвращена из-за превышения времени ожидания.");
    // Ours for "no usable printer": without a text of its own the user would read a bare code.
    case 0x80040201u: return QStringLiteral("Нет принтера, на котором можно напечатать документ.");
    default: return {};
    }
}

QString Quoted(const QString& s) { return u'«' + s + u'»'; }

// strerror answers in the encoding of the current locale, hence the local 8-bit conversion.
QString SystemError(int error) { return TrimTail(QString::fromLocal8Bit(std::strerror(error))); }

// ": <system error>" when there is one.
QString Cause(int error) { return error ? QStringLiteral(": ") + SystemError(error) : QString(); }

// " (<their words>)" when the office or the print service said more than we know.
QString Their(const QString& detail, std::uint32_t code) {
    // The brackets are never empty, because ErrorMessage falls back to a text for the code and
    // then to the code itself. Callers that want no brackets for an empty detail must test it
    // before they call.
    return QStringLiteral(" (") + ErrorMessage(detail, code) + u')';
}

// What the office was busy with, as "while ..." reads in Russian.
QString While(Operation op) {
    switch (op) {
    case Operation::None: return {};
    case Operation::Starting: return QStringLiteral("при запуске");
    case Operation::Opening: return QStringLiteral("при открытии документа");
    case Operation::Replacing: return QStringLiteral("при замене текста в документе");
    case Operation::Saving: return QStringLiteral("при сохранении документа");
    case Operation::ExportingPdf: return QStringLiteral("при сохранении документа в PDF");
    case Operation::Printing: return QStringLiteral("при печати документа");
    case Operation::AskingPrinter: return QStringLiteral("при выборе принтера");
    case Operation::AskingScheduler: return QStringLiteral("при обращении к службе печати");
    case Operation::Previewing: return QStringLiteral("при показе предварительного просмотра");
    case Operation::Closing: return QStringLiteral("при закрытии документа");
    case Operation::ShowingWindow: return QStringLiteral("при показе своего окна");
    case Operation::HidingWindow: return QStringLiteral("при скрытии своего окна");
    case Operation::LookingAtWindow: return QStringLiteral("при проверке своего окна");
    case Operation::ReadingTable: return QStringLiteral("при чтении таблицы");
    case Operation::Searching: return QStringLiteral("при поиске меток в документе");
    }
    return {};
}

// " (<the words>)" of a library or the system, when there are any.
QString Detail(const QString& detail) {
    const QString words = TrimTail(detail);
    return words.isEmpty() ? QString() : QStringLiteral(" (") + words + u')';
}

// The space belongs to the phrase, so the message templates put their placeholder directly after a
// word. Operation::None then leaves no stray blank before the next word or full stop.
QString SpaceWhile(Operation op) {
    const QString w = While(op);
    return w.isEmpty() ? QString() : u' ' + w;
}

constexpr const char* kPrintAgain = "Повторите печать";
constexpr const char* kOpenTableAgain = "Откройте таблицу ещё раз";

// "Установленные принтеры: «A», «B»."
QString Installed(const QStringList& printers) {
    // Each name is quoted by itself, so a printer name with a comma or blanks in it still reads as
    // one entry.
    QStringList quoted;
    for (const QString& name : printers)
        quoted << Quoted(name);
    return QStringLiteral("Установленные принтеры: %1.").arg(quoted.join(QStringLiteral(", ")));
}

} // namespace

// Takes the first of three that is not empty: the description, the system text for the code, the
// bare code. An empty description with 0x80070057 gives "Параметр задан неверно", its full stop
// trimmed; with 0x80040201, which SystemText does not list, it gives "OLE error 80040201".
QString ErrorMessage(const QString& description, std::uint32_t code) {
    QString text = TrimTail(description);
    if (text.isEmpty())
        text = TrimTail(SystemText(code));
    if (text.isEmpty())
        text = QString::asprintf("OLE error %.8x", code);
    return text;
}

QString NamePathInMessage(QString message, const QString& url, const QString& path) {
    message.replace(url, path);
    message.replace(QUrl::fromPercentEncoding(url.toUtf8()), path);
    return message;
}

QString Duration(std::chrono::milliseconds d) {
    // Minutes are used only for whole minutes from two up: 120000 ms gives "2 мин", while 60000
    // gives "60 с" and 90000 gives "90 с", so no remainder is dropped.
    if (d >= std::chrono::minutes(2) && d.count() % 60'000 == 0)
        return QStringLiteral("%1 мин").arg(d.count() / 60'000);
    // Three significant digits without trailing zeros, with the decimal comma of Russian text:
    // 2500 ms gives "2,5 с".
    return QStringLiteral("%1 с").arg(QString::number(double(d.count()) / 1000.0, 'g', 3).replace(u'.', u','));
}

std::uint32_t FailureCode(Failure kind) {
    // An office that answered without what printing needs, or no document to ask: interfaces missing.
    if (kind == Failure::OfficeUnfit || kind == Failure::NoDocument)
        return 0x80004002u; // E_NOINTERFACE
    if (IsStartFailure(kind))
        return 0x80080005u; // CO_E_SERVER_EXEC_FAILURE
    switch (kind) {
    case Failure::OfficeHung:
    case Failure::OfficeWaitEnded:
    case Failure::SchedulerNoAnswer:
    case Failure::SchedulerWaitEnded:
    case Failure::QueueFull:
    case Failure::QueueWaitEnded:
        return 0x800705B4u; // ERROR_TIMEOUT
    case Failure::ConnectionLost:
        return 0x80010108u; // RPC_E_DISCONNECTED
    case Failure::ReplaceAllUnsupported:
    case Failure::DocumentMissing:
    case Failure::DocumentNotADocument:
    case Failure::DocumentDamaged:
    case Failure::DocumentPassword:
    case Failure::DocumentNotOpened:
    case Failure::FileNameUnusable:
        return 0x80070057u; // E_INVALIDARG
    case Failure::StoreNoSpace:
    case Failure::StoreLocked:
    case Failure::StoreFailed:
        return 0x80030103u; // STG_E_CANTSAVE
    case Failure::NoPrinterInstalled:
    case Failure::PrinterMissing:
    case Failure::PrinterUnavailable:
    case Failure::SchedulerUnreachable:
    case Failure::PrinterListUnavailable:
    case Failure::ChosenPrinterMissing:
    case Failure::DefaultPrinterMissing:
    case Failure::NoDefaultPrinter:
    case Failure::PrinterUnknownToOffice:
        return 0x80040201u; // no usable printer
    case Failure::CallFailed:
    case Failure::PrinterStopped:
    case Failure::PrinterNotAccepting:
    case Failure::JobRefused:
    case Failure::JobNotConfirmed:
    case Failure::JobCancelled:
    case Failure::NoWindowHere:
    case Failure::PreviewNoDisplay:
    case Failure::PreviewNoWindow:
    case Failure::PreviewFailed:
    default:
        break;
    }
    return 0x80004005u; // E_FAIL
}

QString FailureText(Failure kind, const FailureFacts& f) {
    const QString path = Quoted(f.path);
    const QString printer = Quoted(f.printer);
    const bool table = f.operation == Operation::ReadingTable;
    const QString again = QString::fromUtf8(table ? kOpenTableAgain : kPrintAgain);
    const std::uint32_t code = FailureCode(kind);
    // A spreadsheet read as a list: the words speak of the table, and of CSV as the way round.
    if (table) {
        const QString orCsv = QStringLiteral("или сохраните её в формате CSV (с разделителем «;») и откройте этот файл");
        switch (kind) {
        case Failure::OfficeIncomplete:
            return QStringLiteral("Таблицы ODS, XLSX и XLS читает LibreOffice Calc, а он не установлен или установлен "
                                  "не полностью: нет файла %1. Установите пакет libreoffice-calc %2")
                .arg(path, QString(orCsv).replace(QStringLiteral("её"), QStringLiteral("таблицу")));
        case Failure::DocumentMissing:
            return QStringLiteral("Файл %1 не найден. Проверьте путь к файлу и %2").arg(path, again.toLower());
        case Failure::DocumentNotADocument:
            return QStringLiteral("Файл %1 не является таблицей, которую может прочитать LibreOffice Calc. "
                                  "Выберите таблицу в формате ODS, XLSX, XLS или CSV")
                .arg(path);
        case Failure::DocumentDamaged:
            return QStringLiteral("Таблица %1 повреждена и не читается. Откройте её в LibreOffice Calc и сохраните "
                                  "заново %2")
                .arg(path, orCsv);
        case Failure::DocumentPassword:
            return QStringLiteral("Таблица %1 защищена паролем. Снимите пароль %2").arg(path, orCsv);
        case Failure::DocumentNotOpened:
            return QStringLiteral("Таблица %1 не читается%2. Проверьте файл %3")
                .arg(path, f.detail.isEmpty() ? QString() : Their(f.detail, code), orCsv);
        default:
            break;
        }
    }
    switch (kind) {
    case Failure::ModuleMissing:
        return QStringLiteral("Не удаётся загрузить часть Velmora, которая работает с текстовым процессором%1. "
                              "Установите Velmora заново")
            .arg(Detail(f.detail));
    case Failure::ModuleNoMemory:
        return QStringLiteral("Не удаётся загрузить часть Velmora, которая работает с текстовым процессором: не "
                              "хватает памяти%1. Закройте другие программы или запустите Velmora без ограничения "
                              "памяти и %2")
            .arg(Detail(f.detail), again.toLower());
    case Failure::ModuleLibraryMissing:
        return QStringLiteral("Не удаётся загрузить часть Velmora, которая работает с текстовым процессором: не "
                              "установлена библиотека %1, которая ей нужна. Установите пакет с этой библиотекой "
                              "(обычно это часть LibreOffice Writer или системы печати) и %2")
            .arg(path, again.toLower());
    case Failure::ModuleNotLoaded:
        return QStringLiteral("Не удаётся загрузить часть Velmora, которая работает с текстовым процессором%1. "
                              "Проверьте, что LibreOffice Writer установлен полностью, и %2")
            .arg(Detail(f.detail), again.toLower());
    case Failure::ProfileNotMade:
        return QStringLiteral("Не удаётся подготовить папку текстового процессора %1%2. "
                              "Проверьте, что эта папка доступна для записи и на диске есть место, и %3")
            .arg(path, Cause(f.systemError), again.toLower());
    case Failure::OfficeNotInstalled:
        return QStringLiteral("Текстовый процессор LibreOffice Writer не найден (нет программы %1). "
                              "Установите LibreOffice Writer и %2")
            .arg(f.program.isEmpty() ? QStringLiteral("soffice") : f.program, again.toLower());
    case Failure::OfficeIncomplete:
        return QStringLiteral("LibreOffice Writer установлен не полностью: нет файла %1, без которого текстовый "
                              "процессор не откроет шаблон. Установите LibreOffice Writer заново и %2")
            .arg(path, again.toLower());
    case Failure::OfficeNotStarted:
        return QStringLiteral("Не удаётся запустить текстовый процессор (%1)%2. "
                              "Проверьте установку LibreOffice Writer и %3")
            .arg(f.program, Cause(f.systemError), again.toLower());
    case Failure::OfficeExitedAtStart:
        return QStringLiteral("Текстовый процессор завершился сразу после запуска. Проверьте, что LibreOffice "
                              "Writer установлен полностью и запускается из меню, и %1")
            .arg(again.toLower());
    case Failure::OfficeStartEnded:
        return QStringLiteral("Запуск текстового процессора прерван. %1").arg(again);
    case Failure::OfficeStartTimedOut:
        return QStringLiteral("Текстовый процессор не ответил в течение %1 после запуска и был остановлен. %2; "
                              "если это повторится, проверьте, что LibreOffice Writer запускается из меню")
            .arg(Duration(f.bound), again);
    case Failure::OfficeUnreachable:
        return QStringLiteral("Не удаётся связаться с текстовым процессором%1. %2")
            .arg(f.detail.isEmpty() ? QString() : Their(f.detail, code), again);
    case Failure::OfficeUnfit:
        return QStringLiteral("Текстовый процессор ответил, но не даёт того, что нужно для печати. "
                              "Проверьте установку LibreOffice Writer и %1")
            .arg(again.toLower());
    case Failure::OfficeHung:
        return QStringLiteral("Текстовый процессор не ответил в течение %1%2 и был остановлен. %3")
            .arg(Duration(f.bound), SpaceWhile(f.operation), again);
    case Failure::OfficeWaitEnded:
        return QStringLiteral("Ожидание текстового процессора%1 прервано, он был остановлен. %2")
            .arg(SpaceWhile(f.operation), again);
    case Failure::ConnectionLost:
        return QStringLiteral("Связь с текстовым процессором потеряна: он был закрыт или аварийно завершился. "
                              "%1, он будет запущен снова")
            .arg(again);
    case Failure::CallFailed:
        return QStringLiteral("Ошибка текстового процессора%1%2. %3")
            .arg(SpaceWhile(f.operation), Their(f.detail, code), again);
    case Failure::NoDocument:
        return QStringLiteral("В текстовом процессоре не открыт документ. %1").arg(again);
    case Failure::ReplaceAllUnsupported:
        return QStringLiteral("Текстовый процессор заменяет только первое вхождение метки");
    case Failure::DocumentMissing:
        return QStringLiteral("Файл %1 не найден. Проверьте путь к файлу и %2").arg(path, again.toLower());
    case Failure::DocumentNotADocument:
        return QStringLiteral("Файл %1 не является документом, который может открыть текстовый процессор. "
                              "Выберите шаблон в формате DOC, DOCX, ODT или RTF")
            .arg(path);
    case Failure::DocumentDamaged:
        return QStringLiteral("Документ %1 повреждён, текстовый процессор не может его прочитать. "
                              "Исправьте шаблон или выберите другой")
            .arg(path);
    case Failure::DocumentPassword:
        return QStringLiteral("Документ %1 защищён паролем. Снимите пароль с шаблона или выберите другой")
            .arg(path);
    case Failure::DocumentNotOpened:
        return QStringLiteral("Текстовый процессор не может открыть документ %1%2. Проверьте файл и %3")
            .arg(path, f.detail.isEmpty() ? QString() : Their(f.detail, code), again.toLower());
    case Failure::FileNameUnusable:
        return QStringLiteral("Имя файла %1 нельзя передать текстовому процессору. "
                              "Переименуйте файл или выберите другой")
            .arg(path);
    case Failure::StoreNoSpace:
        return QStringLiteral("Недостаточно места на диске, чтобы сохранить документ %1. "
                              "Освободите место и %2")
            .arg(path, again.toLower());
    case Failure::StoreLocked:
        return QStringLiteral("Документ %1 открыт в другой программе, и сохранить его нельзя. "
                              "Закройте его там и %2")
            .arg(path, again.toLower());
    case Failure::StoreFailed:
        return QStringLiteral("Не удаётся сохранить документ %1%2. Проверьте, что папка доступна для записи, и %3")
            .arg(path, f.detail.isEmpty() ? QString() : Their(f.detail, code), again.toLower());
    case Failure::NoPrinterInstalled:
        return QStringLiteral("Не установлен ни один принтер. Установите принтер и %1").arg(again.toLower());
    case Failure::PrinterMissing:
        return QStringLiteral("Принтер %1 не найден в службе печати: возможно, он удалён. "
                              "Проверьте, что принтер установлен, и %2")
            .arg(printer, again.toLower());
    case Failure::PrinterUnavailable:
        return QStringLiteral("Служба печати не даёт печатать на принтере %1%2. Проверьте принтер и %3")
            .arg(printer, f.detail.isEmpty() ? QString() : Their(f.detail, code), again.toLower());
    case Failure::PrinterStopped:
        return QStringLiteral("Принтер %1 остановлен. Включите его в настройках принтеров и %2")
            .arg(printer, again.toLower());
    case Failure::PrinterNotAccepting:
        return QStringLiteral("Принтер %1 не принимает заданий. Разрешите ему принимать задания в настройках "
                              "принтеров и %2")
            .arg(printer, again.toLower());
    case Failure::JobRefused:
        return QStringLiteral("Документ не удалось отправить на принтер %1%2. Проверьте принтер и %3")
            .arg(printer, f.detail.isEmpty() ? QString() : Their(f.detail, code), again.toLower());
    case Failure::JobNotConfirmed:
        return QStringLiteral("Принтер %1 не подтвердил, что принял документ. Проверьте очередь принтера и %2")
            .arg(printer, again.toLower());
    case Failure::JobCancelled:
        return QStringLiteral("Печать на принтере %1 отменена").arg(printer);
    case Failure::QueueFull:
        return QStringLiteral("Очередь принтера %1 заполнена, и за %2 в ней не освободилось места. "
                              "Дождитесь, пока принтер напечатает ожидающие документы, и %3")
            .arg(printer, Duration(f.bound), again.toLower());
    case Failure::QueueWaitEnded:
        return QStringLiteral("Ожидание места в очереди принтера %1 прервано, документ не напечатан").arg(printer);
    case Failure::SchedulerUnreachable:
        return QStringLiteral("Служба печати недоступна. Проверьте, что она запущена, и %1").arg(again.toLower());
    case Failure::SchedulerNoAnswer:
        return QStringLiteral("Служба печати не ответила в течение %1. Проверьте, что она работает, и %2")
            .arg(Duration(f.bound), again.toLower());
    case Failure::SchedulerWaitEnded:
        return QStringLiteral("Ожидание ответа службы печати прервано, документ не напечатан. Проверьте, что "
                              "служба печати работает, и %1")
            .arg(again.toLower());
    case Failure::PrinterListUnavailable:
        return QStringLiteral("Служба печати не выдала список принтеров%1. Проверьте, что она работает, и %2")
            .arg(f.detail.isEmpty() ? QString() : Their(f.detail, code), again.toLower());
    case Failure::ChosenPrinterMissing:
        if (f.printers.isEmpty())
            return QStringLiteral("Принтер %1, выбранный на странице «Настройка», не найден: в системе не установлено "
                                  "ни одного принтера. Установите принтер и %2")
                .arg(printer, again.toLower());
        return QStringLiteral("Принтер %1, выбранный на странице «Настройка», не найден. %2 Выберите один из них "
                              "на странице «Настройка» и %3")
            .arg(printer, Installed(f.printers), again.toLower());
    case Failure::DefaultPrinterMissing:
        return QStringLiteral("Принтер по умолчанию %1 не найден. %2 Выберите принтер на странице «Настройка» и %3")
            .arg(printer, Installed(f.printers), again.toLower());
    case Failure::NoDefaultPrinter:
        return QStringLiteral("Принтер по умолчанию не задан, а на странице «Настройка» принтер не выбран. %1 "
                              "Выберите принтер на странице «Настройка» и %2")
            .arg(Installed(f.printers), again.toLower());
    case Failure::PrinterUnknownToOffice:
        return QStringLiteral("Текстовый процессор ещё не знает принтер %1: принтер установлен после его запуска. "
                              "Текстовый процессор будет запущен заново; %2")
            .arg(printer, again.toLower());
    case Failure::NoWindowHere:
        if (f.detail == u"wayland")
            return QStringLiteral(
                "Окно офисного пакета показать негде: в этом сеансе Wayland нет X-дисплея (XWayland), а модуль "
                "Wayland для LibreOffice (пакет libreoffice-gtk3) не установлен. Установите пакет libreoffice-gtk3 "
                "или снимите флажки «Держать WORD открытым  во время печати» и «Вместо печати предв.просмотр», "
                "чтобы печатать без окна");
        return QStringLiteral(
            "Окно офисного пакета показать негде: у программы нет экрана (переменная DISPLAY не задана). Снимите "
            "флажки «Держать WORD открытым  во время печати» и «Вместо печати предв.просмотр», чтобы печатать без "
            "окна, или запустите программу в графическом сеансе");
    case Failure::PreviewNoDisplay:
        return QStringLiteral("Предварительный просмотр невозможен: текстовый процессор работает без экрана. "
                              "Снимите флажок «Вместо печати предв.просмотр», чтобы печатать");
    case Failure::PreviewNoWindow:
        return QStringLiteral("Предварительный просмотр невозможен: у документа нет окна. %1").arg(again);
    case Failure::PreviewFailed:
        return QStringLiteral("Текстовый процессор не смог показать предварительный просмотр. %1").arg(again);
    }
    return QStringLiteral("Ошибка текстового процессора");
}

// The order matters: the base class is built before the members, so FailureText reads the facts
// while they are still whole, and only then are they moved into facts_. The text and code are
// fixed at this point; kind_ and facts_ keep the failure in a form that code can test without
// reading the message.
OfficeError::OfficeError(Failure kind, FailureFacts facts)
    : EOleException(FailureText(kind, facts), FailureCode(kind)), kind_(kind), facts_(std::move(facts)) {}

// Does not return: control leaves by the exception. The facts come by value and are moved on, so a
// caller can build them in place.
void Raise(Failure kind, FailureFacts facts) { throw OfficeError(kind, std::move(facts)); }

bool IsStartFailure(Failure kind) {
    switch (kind) {
    case Failure::ModuleMissing:
    case Failure::ModuleNoMemory:
    case Failure::ModuleLibraryMissing:
    case Failure::ModuleNotLoaded:
    case Failure::ProfileNotMade:
    case Failure::OfficeNotInstalled:
    case Failure::OfficeIncomplete:
    case Failure::OfficeNotStarted:
    case Failure::OfficeExitedAtStart:
    case Failure::OfficeStartEnded:
    case Failure::OfficeStartTimedOut:
    case Failure::OfficeUnreachable:
    case Failure::OfficeUnfit:
        return true;
    default:
        return false;
    }
}

bool PrinterListMayBeStale(Failure kind) {
    // Covers the kinds in which the printer, or the service that knows it, was not found as
    // expected, including a printer installed after the office started. ChosenPrinterMissing,
    // DefaultPrinterMissing and PrinterListUnavailable answer false, as do a stopped printer and
    // one that takes no jobs.
    return kind == Failure::NoPrinterInstalled || kind == Failure::PrinterMissing ||
           kind == Failure::PrinterUnavailable || kind == Failure::SchedulerUnreachable ||
           kind == Failure::PrinterUnknownToOffice;
}

} // namespace office
