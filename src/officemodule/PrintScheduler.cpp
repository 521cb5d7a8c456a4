#include "officemodule/PrintScheduler.h"

#include "office/Failure.h"
#include "office/Module.h"

#include <QFile>

#include <cups/cups.h>

#include <cstring>
#include <sys/socket.h>
#include <vector>

namespace office {

namespace {

// How often a question in progress looks at its deadline.
constexpr double kLookEvery = 0.25;

// Hand the result to Ask and then leave it alone: cupsDoRequest frees the request whether or not
// it succeeds.
ipp_t* NewRequest(ipp_op_t op) {
    ipp_t* request = ippNewRequest(op);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    return request;
}

void Want(ipp_t* request, std::initializer_list<const char*> names) {
    std::vector<const char*> list(names);
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", int(list.size()), nullptr,
                  list.data());
}

// Attribute groups are parted by separators without a name, hence the null test. Each queue or job
// brings one attribute of the name asked for, so three queues give 3.
int Count(ipp_t* response, const char* name) {
    int n = 0;
    for (ipp_attribute_t* a = ippFirstAttribute(response); a; a = ippNextAttribute(response))
        if (const char* an = ippGetName(a); an && std::strcmp(an, name) == 0)
            ++n;
    return n;
}

} // namespace

struct PrintScheduler::Answer {
    ipp_t* response = nullptr;
    ipp_status_t status = IPP_STATUS_OK;
    ~Answer() { ippDelete(response); }
};

PrintScheduler::PrintScheduler(std::chrono::milliseconds bound) : bound_(bound) {
    const char* server = cupsServer(); // CUPS_SERVER, the client settings, or the local socket
    http_ = httpConnect2(server, ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, int(bound.count()), nullptr);
    // httpConnect2 leaves no reliable cause behind (errno is that of a later cleanup step).
    if (!http_)
        Raise(Failure::SchedulerUnreachable);
    httpSetTimeout(http_, kLookEvery, KeepWaiting, this);
}

// libcups waits a second of its own before it first asks; looking often keeps the bound.
int PrintScheduler::KeepWaiting(http_t*, void* self) {
    auto* scheduler = static_cast<PrintScheduler*>(self);
    if (std::chrono::steady_clock::now() < scheduler->deadline_)
        return 1;
    scheduler->timedOut_ = true;
    return 0; // no more waiting: the request fails
}

PrintScheduler::~PrintScheduler() { httpClose(http_); }

void PrintScheduler::NoAnswer() {
    Raise(Failure::SchedulerNoAnswer, {.bound = bound_});
}

PrintScheduler::Answer PrintScheduler::Ask(void* request, const char* resource) {
    Answer answer;
    deadline_ = std::chrono::steady_clock::now() + bound_;
    answer.response = cupsDoRequest(http_, static_cast<ipp_t*>(request), resource);
    // Tested before the status, so that a timeout raises SchedulerNoAnswer and not whatever error
    // libcups was left with.
    if (timedOut_)
        NoAnswer();
    answer.status = answer.response ? ippGetStatusCode(answer.response) : cupsLastError();
    // No response must not look like success: a last error of 0x0000 becomes 0x0500, which meets
    // the callers' test for 0x0400 and above. Queue relies on this to use the response unchecked.
    if (!answer.response && answer.status < IPP_STATUS_ERROR_BAD_REQUEST)
        answer.status = IPP_STATUS_ERROR_INTERNAL;
    return answer;
}

void PrintScheduler::Ping() {
    const Answer answer = Ask(NewRequest(IPP_OP_CUPS_GET_DEFAULT), "/");
    (void)answer; // any answer will do
}

std::optional<QueueState> PrintScheduler::Queue(const QString& name) {
    const QByteArray utf8 = name.toUtf8();
    // CUPS keeps printers and classes under separate paths; the class is tried only when no
    // printer has the name.
    for (const char* kind : {"/printers/%s", "/classes/%s"}) {
        char uri[HTTP_MAX_URI];
        httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(), kind,
                         utf8.constData());
        ipp_t* request = NewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
        Want(request, {"printer-state", "printer-is-accepting-jobs"});
        const Answer answer = Ask(request, "/");
        if (answer.status == IPP_STATUS_ERROR_NOT_FOUND)
            continue;
        if (answer.status >= IPP_STATUS_ERROR_BAD_REQUEST)
            Raise(Failure::PrinterUnavailable,
                  {.printer = name, .detail = QString::fromUtf8(cupsLastErrorString())});
        // Attributes left out of the answer keep the defaults, so the queue then counts as running
        // and accepting.
        QueueState state;
        if (ipp_attribute_t* a = ippFindAttribute(answer.response, "printer-state", IPP_TAG_ENUM))
            state.stopped = ippGetInteger(a, 0) == IPP_PSTATE_STOPPED;
        if (ipp_attribute_t* a = ippFindAttribute(answer.response, "printer-is-accepting-jobs", IPP_TAG_BOOLEAN))
            state.accepting = ippGetBoolean(a, 0);
        return state;
    }
    return std::nullopt;
}

int PrintScheduler::PrinterCount() {
    ipp_t* request = NewRequest(IPP_OP_CUPS_GET_PRINTERS);
    Want(request, {"printer-name"});
    const Answer answer = Ask(request, "/");
    return answer.response ? Count(answer.response, "printer-name") : 0;
}

QStringList PrintScheduler::QueueNames() {
    ipp_t* request = NewRequest(IPP_OP_CUPS_GET_PRINTERS);
    Want(request, {"printer-name"});
    const Answer answer = Ask(request, "/");
    QStringList names;
    if (!answer.response) {
        // Not found is how CUPS says it has no queues, so it gives an empty list.
        if (answer.status >= IPP_STATUS_ERROR_BAD_REQUEST && answer.status != IPP_STATUS_ERROR_NOT_FOUND)
            Raise(Failure::PrinterListUnavailable, {.detail = QString::fromUtf8(cupsLastErrorString())});
        return names; // none at all
    }
    for (ipp_attribute_t* a = ippFirstAttribute(answer.response); a; a = ippNextAttribute(answer.response))
        if (const char* an = ippGetName(a); an && std::strcmp(an, "printer-name") == 0)
            names << QString::fromUtf8(ippGetString(a, 0, nullptr));
    return names;
}

QString PrintScheduler::DefaultQueue() {
    // The same rules as every program printing through the scheduler: LPDEST or PRINTER, then the
    // user's lpoptions, then the scheduler's own default.
    deadline_ = std::chrono::steady_clock::now() + bound_;
    // A null name asks for the default. libcups sends its own requests here, bypassing Ask, so the
    // one deadline set above covers them together.
    cups_dest_t* dest = cupsGetNamedDest(http_, nullptr, nullptr);
    if (timedOut_) {
        cupsFreeDests(dest ? 1 : 0, dest);
        NoAnswer();
    }
    QString name;
    if (dest) {
        name = QString::fromUtf8(dest->name);
        cupsFreeDests(1, dest);
    }
    return name;
}

// The URI names no queue, which asks about jobs on all of them; not-completed takes in held jobs,
// so one printing and two held give 3.
int PrintScheduler::ActiveJobs() {
    ipp_t* request = NewRequest(IPP_OP_GET_JOBS);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, "ipp://localhost/");
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "which-jobs", nullptr, "not-completed");
    Want(request, {"job-id"});
    const Answer answer = Ask(request, "/");
    return answer.response ? Count(answer.response, "job-id") : 0;
}

PrintResult PrintScheduler::SubmitPdf(const QString& printer, const QString& path, const QString& title) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        Raise(Failure::JobRefused, {.printer = printer, .detail = file.errorString()});
    const QByteArray name = printer.toUtf8();
    const QByteArray jobTitle = title.toUtf8();
    // Asked directly: cupsCreateJob first looks the queue up and asks for its capabilities,
    // which costs more than the whole job.
    ipp_t* request = NewRequest(IPP_OP_CREATE_JOB);
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(), "/printers/%s",
                     name.constData());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr, jobTitle.constData());
    const Answer created = Ask(request, "/");
    if (created.status == IPP_STATUS_ERROR_NOT_POSSIBLE)
        return PrintResult::Refused; // its limit of waiting jobs
    ipp_attribute_t* id = created.response && created.status < IPP_STATUS_ERROR_BAD_REQUEST
                              ? ippFindAttribute(created.response, "job-id", IPP_TAG_INTEGER)
                              : nullptr;
    const int job = id ? ippGetInteger(id, 0) : 0;
    if (job <= 0)
        Raise(Failure::JobRefused, {.printer = printer, .detail = QString::fromUtf8(cupsLastErrorString())});
    // A job made and not filled would wait for ever: it goes again when the document does not come.
    bool sent = false;
    struct Cancel {
        PrintScheduler& s;
        const QByteArray& name;
        int job;
        const bool& sent;
        ~Cancel() {
            if (sent)
                return;
            s.timedOut_ = false;
            s.Allow();
            cupsCancelJob2(s.http_, name.constData(), job, 0);
        }
    } cancel{*this, name, job, sent};
    const auto failed = [&](const QString& detail) {
        if (timedOut_)
            NoAnswer();
        Raise(Failure::JobRefused, {.printer = printer, .detail = detail});
    };
    Allow();
    if (cupsStartDocument(http_, name.constData(), job, jobTitle.constData(), CUPS_FORMAT_PDF, 1) != HTTP_STATUS_CONTINUE)
        failed(QString::fromUtf8(cupsLastErrorString()));
    // Each piece of the file within the bound: a large one to a slow server takes its time.
    char buffer[64 * 1024];
    for (;;) {
        const qint64 n = file.read(buffer, sizeof buffer);
        if (n < 0)
            failed(file.errorString());
        if (n == 0)
            break;
        Allow();
        if (cupsWriteRequestData(http_, buffer, size_t(n)) != HTTP_STATUS_CONTINUE)
            failed(QString::fromUtf8(cupsLastErrorString()));
    }
    Allow();
    if (cupsFinishDocument(http_, name.constData()) > IPP_STATUS_OK_EVENTS_COMPLETE)
        failed(QString::fromUtf8(cupsLastErrorString()));
    sent = true;
    return PrintResult::Printed;
}

// The bound holds for the connection and for each question, not for the whole: with 2 seconds,
// connecting, two lookups in Queue and PrinterCount can take nearly 8.
void CheckPrinterReady(const QString& name, std::chrono::milliseconds bound) {
    PrintScheduler scheduler(bound);
    CheckPrinterReady(scheduler, name);
}

void CheckPrinterReady(PrintScheduler& scheduler, const QString& name) {
    const std::optional<QueueState> queue = name.isEmpty() ? std::nullopt : scheduler.Queue(name);
    if (!queue) {
        // Asked only when the queue is missing, to tell a scheduler without printers from a wrong
        // or empty name.
        if (scheduler.PrinterCount() == 0)
            Raise(Failure::NoPrinterInstalled);
        Raise(Failure::PrinterMissing, {.printer = name});
    }
    if (queue->stopped)
        Raise(Failure::PrinterStopped, {.printer = name});
    if (!queue->accepting)
        Raise(Failure::PrinterNotAccepting, {.printer = name});
}

PrintServerName PrintServer() {
    PrintServerName name;
    const QByteArray server = cupsServer();
    if (server.startsWith('/')) {
        name.socket = QString::fromLocal8Bit(server);
        return name;
    }
    // "host", "host:port", "[v6address]:port", and a "/version=..." suffix.
    QByteArray host = server.left(server.indexOf('/') < 0 ? server.size() : server.indexOf('/'));
    name.port = ippPort();
    const qsizetype colon = host.lastIndexOf(':');
    // A colon marks a port only after a closing bracket or when it is the sole one: "[::1]:8631"
    // splits at index 5, while "[::1]" and "::1" keep their colons.
    if (colon > 0 && host.indexOf(']') < colon && (host.startsWith('[') || host.count(':') == 1)) {
        bool ok = false;
        const int port = host.mid(colon + 1).toInt(&ok);
        // An unreadable port leaves the ippPort() value, but the text after the colon is dropped
        // all the same.
        if (ok)
            name.port = port;
        host.truncate(colon);
    }
    if (host.startsWith('[') && host.endsWith(']'))
        host = host.mid(1, host.size() - 2);
    name.host = host;
    return name;
}

} // namespace office
