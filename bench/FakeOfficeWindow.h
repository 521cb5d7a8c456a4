#pragma once
// The main window for the benchmarks that need no office: shown, in a temporary executable folder,
// with the recording office and answering boxes behind it and a template file in place.
#include "app/Form1.h"
#include "os/ExePath.h"
#include "support/FakeBoxes.h"
#include "support/FakeOffice.h"

#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>

#include <memory>

struct FakeOfficeWindow {
    QTemporaryDir dir;
    FakeOfficeLog log;
    FakeBoxes boxes;
    std::unique_ptr<TForm1> form;

    FakeOfficeWindow() {
        SetExecutablePathForTesting(dir.path() + QStringLiteral("/velmora"));
        form = std::make_unique<TForm1>(std::make_unique<FakeOffice>(log));
        form->show();
        QFile tpl(dir.path() + QStringLiteral("/t.doc"));
        tpl.open(QIODevice::WriteOnly);
        tpl.write("x");
        tpl.close();
        form->Edit1->setText(tpl.fileName());
    }
};
