#pragma once
// A recording stand-in for what makes the samples: every request lands in a log and is answered
// from the event loop (or held until the test answers it), with a page, no marker or a failure.
#include "office/Sample.h"
#include "support/SmallPdf.h"

#include <QCoreApplication>
#include <QFile>
#include <QPointer>
#include <QTimer>

#include <deque>

struct FakeSamplesLog {
    QList<SampleRequest> requests;
    int releases = 0;
    // How each request is answered; `answer` (when set) decides per request.
    SampleResult result = Page(MinimalPdf());
    std::function<SampleResult(const SampleRequest&)> answer;
    bool hold = false; // answers wait for Answer()

    struct Pending {
        SampleRequest request;
        QPointer<QObject> receiver;
        std::function<void(const SampleResult&)> done;
    };
    std::deque<Pending> pending;

    // Answers the oldest request held; false when none is.
    bool Answer() {
        if (pending.empty())
            return false;
        Pending p = std::move(pending.front());
        pending.pop_front();
        if (p.receiver && p.done)
            p.done(ResultFor(p.request));
        return true;
    }
    SampleResult ResultFor(const SampleRequest& request) const { return answer ? answer(request) : result; }

    static SampleResult Page(const QByteArray& pdf, const QStringList& lacking = {}) {
        SampleResult r;
        r.kind = SampleResult::Page;
        r.pdf = pdf;
        r.lacking = lacking;
        return r;
    }
    static SampleResult Failure(const QString& message) {
        SampleResult r;
        r.kind = SampleResult::Failed;
        r.message = message;
        return r;
    }
    static SampleResult NoMarker() {
        SampleResult r;
        r.kind = SampleResult::NoMarker;
        r.marker = QStringLiteral("@1");
        return r;
    }

    // A PDF of `pages` A4 pages, each with `text` on it in a standard font (Latin letters only).
    static QByteArray MinimalPdf(const QByteArray& text = "Sample", int pages = 1) {
        const QByteArray content = "BT /F1 24 Tf 72 720 Td (" + text + ") Tj ET";
        QByteArray kids;
        for (int i = 0; i < pages; ++i)
            kids += QByteArray::number(5 + i) + " 0 R ";
        QVector<QByteArray> objects{
            "<< /Type /Catalog /Pages 2 0 R >>",
            "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(pages) + " >>",
            "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "\nendstream",
            "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        };
        for (int i = 0; i < pages; ++i)
            objects << "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 3 0 R "
                       "/Resources << /Font << /F1 4 0 R >> >> >>";
        return PdfOfObjects(objects);
    }
};

class FakeSamples final : public ISampleMaker {
public:
    explicit FakeSamples(FakeSamplesLog& log) : log_(log) {}
    void Make(const SampleRequest& request, QObject* receiver, std::function<void(const SampleResult&)> done) override {
        log_.requests << request;
        log_.pending.push_back({request, QPointer<QObject>(receiver), std::move(done)});
        if (!log_.hold)
            QTimer::singleShot(0, receiver, [log = &log_] { log->Answer(); });
    }
    void Release() noexcept override {
        ++log_.releases;
        log_.pending.clear(); // their answers are dropped
    }

private:
    FakeSamplesLog& log_;
};
