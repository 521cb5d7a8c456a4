// The server's print queues: the one every job goes to (chosen, else the print service's
// default), checked at the print command, and the list the window shows, asked without waiting.
#include "office/LibreOfficeServer.h"

#include "office/Module.h"
#include "office/OfficeCall.h"
#include "office/Printers.h"

#include <QCoreApplication>
#include <QPointer>

#include <mutex>

namespace office {

// Whether answers of the print server may still be handed to the window: not once the server is gone.
struct LibreOfficeServer::Answers {
    std::mutex mutex;
    bool wanted = true;
};

std::shared_ptr<LibreOfficeServer::Answers> LibreOfficeServer::NewAnswers() { return std::make_shared<Answers>(); }

void LibreOfficeServer::StopAnswers() noexcept {
    {
        std::lock_guard lock(answers_->mutex);
        answers_->wanted = false;
    }
    // A question still out ends within its bound; closing does not wait for it here.
    queuesWorker_.Abandon();
}

void LibreOfficeServer::ChoosePrinter(const QString& queue) {
    chosenPrinter_ = queue;
    printer_.clear();
}

void LibreOfficeServer::CheckPrinter() {
    const auto check = bounds_.printerCheck;
    // On the print service's own worker, not the office's: a service that does not answer is no
    // reason to end the office. Connecting and three questions, each within the service's own
    // bound, which comes first.
    const auto wait = 4 * check + std::chrono::milliseconds(2000);
    // The user sees that the print service is waited for, and may give it up.
    VisibleWait visible({WaitSubject::PrintService});
    const std::optional<PrintQueues> queues = queuesWorker_.Call<PrintQueues>(
        [check](WorkerObjects&) { return OfficeModule().Queues(check); }, std::chrono::steady_clock::now() + wait);
    if (!queues && visible.Ended())
        Raise(Failure::SchedulerWaitEnded);
    if (!queues)
        Raise(Failure::SchedulerNoAnswer, {.bound = check});
    printer_ = ResolveQueue(*queues, chosenPrinter_);
}

void LibreOfficeServer::AskQueues(QObject* receiver,
                                  std::function<void(const std::optional<PrintQueues>&)> answered) {
    const auto check = bounds_.printerCheck;
    // Handed back through the application, which outlives the server, to the receiver if it is still there.
    auto deliver = [answers = answers_, target = QPointer<QObject>(receiver),
                    answered = std::move(answered)](std::optional<PrintQueues> queues) {
        std::lock_guard lock(answers->mutex);
        if (!answers->wanted || !QCoreApplication::instance())
            return;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [answers, target, answered, queues = std::move(queues)] {
                if (answers->wanted && target)
                    answered(queues);
            },
            Qt::QueuedConnection);
    };
    queuesWorker_.Post(
        [deliver = std::move(deliver), check](WorkerObjects&) {
            std::optional<PrintQueues> queues;
            try {
                queues = OfficeModule().Queues(check);
            } catch (...) {
                // Nothing to show: the list stays as it was.
            }
            deliver(std::move(queues));
        });
}

} // namespace office
