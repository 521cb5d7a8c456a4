#pragma once
// A recording stand-in for the word processor: every call lands in a log, and any step can be
// told to fail or to report the marker missing.
#include "util/Exceptions.h"
#include "office/Office.h"
#include "office/Printers.h"
#include "support/SmallPdf.h"

#include <QFile>
#include <QList>
#include <QMap>
#include <QObject>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

struct FakeOfficeLog {
    QStringList calls;
    bool connected = false;
    bool visible = false;
    QString failAt;              // a call name ("Open", "Replace", "SaveAs", "PrintOut", ...) that raises
    int failAfter = 0;           // how many such calls succeed before it raises
    QSet<QString> missingFor;    // names whose merge finds no marker
    std::function<void(const QString& call)> onCall; // runs at each call, after logging
    int openDocuments = 0;
    QStringList jobTitles;       // the title of each print job, in order
    // The PDFs: the title of each one made, in order (each page reads "Greeting N", N counting
    // from 1), and the job titles of those printed by Velmora itself (PrintPdf).
    QStringList pdfTitles;
    QStringList pdfJobTitles;
    QTemporaryDir renderFolder;
    // The template's main text, which FindAll, FindInDocument and ReplaceAll search (the office's
    // regular expressions, any case), and each text ReplaceAll merged, in order.
    QString templateText = QStringLiteral("Дорогой @1!");
    QStringList merged;
    QStringList searches;        // the documents FindInDocument looked at (not in `calls`)
    std::function<void()> onSearch; // runs while FindInDocument looks
    // The print server: its queues (nothing when it cannot be asked), the queue chosen, the one
    // each job went to, and how often the queues were asked for.
    std::optional<PrintQueues> queues = PrintQueues{{QStringLiteral("PDF")}, QStringLiteral("PDF")};
    QString chosenPrinter;
    QString printer;             // found by CheckPrinter; empty until then
    QStringList jobPrinters;
    int printerChecks = 0;
    int queueQuestions = 0;
    // The spreadsheets the office reads, by path: their rows of cells.
    QMap<QString, QList<QStringList>> tables;

    // The queue a job goes to now, found as the server finds it.
    QString PrinterForJob() {
        if (printer.isEmpty())
            CheckPrinter();
        return printer;
    }
    void CheckPrinter() {
        ++printerChecks;
        if (!queues)
            throw EOleException(QStringLiteral("Служба печати не отвечает"));
        printer = office::ResolveQueue(*queues, chosenPrinter);
    }

    void Hit(const QString& call, const QString& logged) {
        calls << logged;
        if (onCall)
            onCall(call);
        if (!failAt.isEmpty() && call == failAt) {
            if (failAfter == 0)
                throw EOleException(QStringLiteral("Fake failure in ") + call);
            --failAfter;
        }
    }
};

inline QStringList FakeMatches(const QString& text, const QString& pattern) {
    QStringList found;
    const QRegularExpression re(pattern, QRegularExpression::CaseInsensitiveOption);
    for (auto it = re.globalMatch(text); it.hasNext();)
        found << it.next().captured();
    return found;
}

class FakeDocument final : public IOfficeDocument {
public:
    explicit FakeDocument(FakeOfficeLog& log) : log_(log) {}
    bool ReplaceFirst(const QString& findText, const QString& replaceWith) override {
        log_.Hit(QStringLiteral("Replace"), QStringLiteral("Replace:%1->%2").arg(findText, replaceWith));
        return !log_.missingFor.contains(replaceWith);
    }
    QStringList FindAll(const QString& pattern) override {
        log_.Hit(QStringLiteral("FindAll"), QStringLiteral("FindAll"));
        return FakeMatches(log_.templateText, pattern);
    }
    int ReplaceAll(const QString& pattern, const std::function<QString(const QString&)>& valueOf) override {
        const QRegularExpression re(pattern, QRegularExpression::CaseInsensitiveOption);
        QString text;
        int count = 0;
        qsizetype at = 0;
        for (auto it = re.globalMatch(log_.templateText); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            text += log_.templateText.mid(at, m.capturedStart() - at) + valueOf(m.captured());
            at = m.capturedEnd();
            ++count;
        }
        text += log_.templateText.mid(at);
        log_.Hit(QStringLiteral("ReplaceAll"), QStringLiteral("ReplaceAll:") + text);
        log_.merged << text;
        return count;
    }
    void SaveAs(const QString& path) override { log_.Hit(QStringLiteral("SaveAs"), QStringLiteral("SaveAs:") + path); }
    void ExportPdf(const QString& path, const QString& title) override {
        log_.Hit(QStringLiteral("ExportPdf"), QStringLiteral("ExportPdf:") + title);
        log_.pdfTitles << title;
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) ||
            file.write(SmallPdf(QStringLiteral("Greeting %1").arg(log_.pdfTitles.size()), title)) < 0)
            throw EOleException(QStringLiteral("Fake export cannot write ") + path);
    }
    void PrintOut(const QString& jobTitle) override {
        log_.Hit(QStringLiteral("PrintOut"), QStringLiteral("PrintOut"));
        log_.jobPrinters << log_.PrinterForJob();
        log_.jobTitles << jobTitle;
    }
    void PrintPreview() override { log_.Hit(QStringLiteral("PrintPreview"), QStringLiteral("PrintPreview")); }
    void Close() override {
        log_.Hit(QStringLiteral("Close"), QStringLiteral("Close"));
        if (open_) {
            open_ = false;
            --log_.openDocuments;
        }
    }
    bool open_ = true;

private:
    FakeOfficeLog& log_;
};

class FakeOffice final : public IOfficeServer {
public:
    explicit FakeOffice(FakeOfficeLog& log) : log_(log) {}
    void Connect() override {
        log_.Hit(QStringLiteral("Connect"), QStringLiteral("Connect"));
        log_.connected = true;
    }
    bool Connected() const override { return log_.connected; }
    void Disconnect() noexcept override {
        if (log_.connected)
            log_.calls << QStringLiteral("Disconnect");
        log_.connected = false;
    }
    void EndOffice() noexcept override { log_.calls << QStringLiteral("EndOffice"); }
    std::shared_ptr<IOfficeDocument> Open(const QString& path) override {
        log_.Hit(QStringLiteral("Open"), QStringLiteral("Open:") + path);
        auto doc = std::make_shared<FakeDocument>(log_);
        active_ = doc;
        ++log_.openDocuments;
        return doc;
    }
    QStringList FindInDocument(const QString& path, const QString& pattern) override {
        log_.searches << path;
        if (log_.onSearch)
            log_.onSearch();
        if (log_.failAt == QStringLiteral("FindInDocument"))
            throw EOleException(QStringLiteral("Fake failure in FindInDocument"));
        return FakeMatches(log_.templateText, pattern);
    }
    std::shared_ptr<IOfficeDocument> ActiveDocument() override {
        log_.Hit(QStringLiteral("ActiveDocument"), QStringLiteral("ActiveDocument"));
        return active_.lock();
    }
    bool Visible() override {
        log_.Hit(QStringLiteral("Visible?"), QStringLiteral("Visible?"));
        return log_.visible;
    }
    void SetVisible(bool visible) override {
        log_.Hit(QStringLiteral("SetVisible"), QStringLiteral("Visible=%1").arg(visible ? 1 : 0));
        log_.visible = visible;
    }
    void ChoosePrinter(const QString& queue) override {
        log_.chosenPrinter = queue;
        log_.printer.clear();
    }
    void CheckPrinter() override { log_.CheckPrinter(); }
    void PrintPdf(const QString& pdf, const QString& jobTitle) override {
        log_.Hit(QStringLiteral("PrintPdf"), QStringLiteral("PrintPdf:") + jobTitle);
        if (!QFile::exists(pdf))
            throw EOleException(QStringLiteral("Fake print: no file ") + pdf);
        log_.jobPrinters << log_.PrinterForJob();
        log_.pdfJobTitles << jobTitle;
    }
    QString RenderFolder() override { return log_.renderFolder.path(); }
    void AskQueues(QObject* receiver, std::function<void(const std::optional<PrintQueues>&)> answered) override {
        ++log_.queueQuestions;
        // Answered later, from the event loop, as the real server does.
        QTimer::singleShot(0, receiver, [answered, queues = log_.queues] { answered(queues); });
    }
    QList<QStringList> ReadTable(const QString& path) override {
        log_.Hit(QStringLiteral("ReadTable"), QStringLiteral("ReadTable:") + path);
        return log_.tables.value(path);
    }

private:
    FakeOfficeLog& log_;
    // Like the office, the server does not own its documents: the caller of Open keeps one alive.
    std::weak_ptr<FakeDocument> active_;
};
