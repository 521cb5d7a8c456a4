// What the print run sees of the main window.
#include "app/Form1.h"

#include "files/RunPlaceStore.h"

#include "ui/widgets/Gauge.h"
#include "ui/widgets/ListBox.h"
#include "ui/widgets/Memo.h"
#include "ui/widgets/RadioGroup.h"
#include "ui/widgets/Timer.h"

#include <QCheckBox>
#include <QLineEdit>

int TForm1::ListLineCount() const { return Memo1->LinesCount(); }

QStringList TForm1::ListLines() const {
    QStringList lines;
    const int count = Memo1->LinesCount();
    lines.reserve(count);
    for (int i = 0; i < count; ++i)
        lines << Memo1->Line(i);
    return lines;
}

QString TForm1::TemplateText() const { return Edit1->text(); }

MergeOptions TForm1::CurrentMergeOptions() const {
    return {Edit1->text(), TemporaryDocumentPath(), CheckBox1->isChecked(),
            CheckBox2->isChecked()};
}

QString TForm1::TemporaryDocumentPath() const {
    return tempDocument_ ? tempDocument_->Path() : folders.tempDir + office::TemporaryDocumentName(1);
}

int TForm1::PacingChoice() const { return RadioGroup1->ItemIndex(); }

void TForm1::SetTemplateFileName(const QString& path) { TemplateFileName = path; }
void TForm1::SetTimerEnabled(bool enabled) { Timer1->SetEnabled(enabled); }
bool TForm1::TimerEnabled() const { return Timer1->Enabled(); }
int TForm1::TimerInterval() const { return Timer1->Interval(); }
void TForm1::StartTimerFor(int milliseconds) { Timer1->StartFor(milliseconds); }
bool TForm1::IsTimerDone() const { return TimerDone; }
void TForm1::SetTimerDone(bool done) { TimerDone = done; }

void TForm1::ShowProgress() { Gauge1->show(); }
void TForm1::SetProgress(int percent) { Gauge1->SetProgress(percent); }
void TForm1::HideProgress() { Gauge1->hide(); }

void TForm1::ShowRunList(const QStringList& lines) {
    ListBox1->SetItems(lines);
    ListBox1->show();
    ListBox1->raise();
}

int TForm1::RunListCount() const { return ListBox1->ItemCount(); }
QString TForm1::RunListItem(int index) const { return ListBox1->Item(index); }
void TForm1::HighlightRunItem(int index) {
    ListBox1->SetItemIndex(index);
    FollowRun(index);
}

void TForm1::HideRunList() {
    ListBox1->hide();
    FollowCursor(); // the run is over: back to the line under the cursor
}

RunPlace TForm1::KeptPlace(const QString& list) const { return {list, RunPlaceStore(SettingsPath()).PlaceOf(list)}; }

bool TForm1::KeepPlace(const RunPlace& place) {
    if (!places_)
        places_ = std::make_unique<RunPlaceStore>(SettingsPath());
    return places_->Keep(place.list, place.line);
}

QString TForm1::PlaceFileName() const { return SettingsPath(); }

void TForm1::ForgetFinishedPlace() {
    if (!places_)
        places_ = std::make_unique<RunPlaceStore>(SettingsPath());
    places_->ForgetFinished();
}

QString TForm1::ChosenPrinter() const { return PrinterName; }

std::optional<std::pair<int, int>> TForm1::SelectedLines() const { return Memo1->SelectedLines(); }
