#include "printing/SampleFollower.h"

#include "files/ListFile.h"
#include "printing/Merge.h"
#include "util/Text.h"

#include <QFileInfo>

SampleFollower::SampleFollower(ISampleMaker& maker, ISampleView& view, QObject* parent)
    : QObject(parent), maker_(maker), view_(view) {
    rest_.setSingleShot(true);
    rest_.setTimerType(Qt::PreciseTimer); // never sooner than the rest
    rest_.setInterval(kSampleRest);
    connect(&rest_, &QTimer::timeout, this, [this] { Rested(); });
}

void SampleFollower::Start(const SampleInputs& inputs) {
    active_ = true;
    wanted_ = inputs;
    shown_.reset();
    stale_ = false;
    view_.ShowPerson(PersonOf(inputs.line));
    view_.ShowPreparing();
    Update();
}

void SampleFollower::Stop() {
    if (!active_)
        return;
    active_ = false;
    rest_.stop();
    making_.reset();
    shown_.reset();
    maker_.Release();
}

void SampleFollower::Follow(const SampleInputs& inputs) {
    if (!active_ || inputs == wanted_)
        return;
    wanted_ = inputs;
    view_.MarkOutdated(!UpToDate());
    rest_.start();
}

void SampleFollower::Refresh() {
    if (!active_)
        return;
    stale_ = true;
    view_.MarkOutdated(true);
    rest_.start();
}

void SampleFollower::Hold(bool held) {
    held_ = held;
    if (!held_ && active_ && !UpToDate())
        rest_.start();
}

void SampleFollower::Rested() {
    // A sample being made is answered first; the answer looks at what is wanted then.
    if (!making_)
        Update();
}

void SampleFollower::Update() {
    if (!active_ || held_)
        return;
    if (UpToDate()) {
        view_.MarkOutdated(false);
        return;
    }
    stale_ = false;
    const SampleInputs inputs = wanted_;
    const QString person = PersonOf(inputs.line);
    const bool note = IsNoteLine(inputs.line);
    view_.ShowPerson(note ? QString() : person);
    // What the print command would say before it asks anything of the office.
    const QString templatePath = TrimSpaces(inputs.templatePath);
    if (person.isEmpty())
        view_.ShowBlank();
    else if (note)
        view_.ShowMessage(QStringLiteral("Примечание: эта строка не печатается"));
    else if (templatePath.isEmpty())
        view_.ShowMessage(QStringLiteral("Файл документа-шаблона не задан !"));
    else if (!QFileInfo(templatePath).isFile())
        view_.ShowMessage(QStringLiteral("Файл документа-шаблона не найден !"));
    else {
        making_ = inputs;
        maker_.Make({templatePath, inputs.line}, this,
                    [this, inputs](const SampleResult& result) { Answered(inputs, result); });
        return;
    }
    shown_ = inputs;
    view_.MarkOutdated(false);
}

void SampleFollower::Answered(const SampleInputs& inputs, const SampleResult& result) {
    if (!active_ || !making_ || *making_ != inputs)
        return;
    making_.reset();
    // The cursor went on meanwhile: this one is not shown; the line it rests on is made instead.
    if (inputs != wanted_ || stale_) {
        if (!rest_.isActive())
            Update();
        return;
    }
    switch (result.kind) {
    case SampleResult::Page:
        view_.ShowPage(result.pdf, result.lacking);
        break;
    case SampleResult::NoMarker:
        view_.ShowMessage(MarkerNotFoundText(PersonOf(inputs.line), result.marker));
        break;
    case SampleResult::Failed:
        view_.ShowFailure(result.message);
        break;
    }
    shown_ = inputs;
    view_.MarkOutdated(false);
}
