#pragma once
// The main window ready for a print run over the recording office and answering boxes: its list,
// a template that exists and the pacing chosen.
#include "support/FakeBoxes.h"
#include "support/FormFixture.h"
#include "support/MergedNames.h"

#include "ui/widgets/Memo.h"
#include "ui/widgets/RadioGroup.h"

#include <QLineEdit>
#include <QString>

struct RunFixture : FormFixture {
    FakeBoxes boxes;
    TForm1& Prepare(const QString& list, int mode) {
        TForm1& f = Create();
        f.Edit1->setText(MakeTemplate());
        f.Memo1->SetText(list);
        f.RadioGroup1->SetItemIndex(mode);
        boxes.shown.clear();
        office.calls.clear();
        return f;
    }
};
