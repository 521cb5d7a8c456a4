#pragma once
// A main window living in a temporary executable folder, with the recording office behind it and
// the recording sample maker behind its sample window.
#include "app/Form1.h"
#include "os/ExePath.h"
#include "support/FakeOffice.h"
#include "support/FakeSamples.h"
#include "support/Files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <memory>

struct FormFixture {
    QTemporaryDir dir;
    FakeOfficeLog office;
    FakeSamplesLog samples;
    std::unique_ptr<TForm1> form;

    QString ExeDir() const { return dir.path() + u'/'; }
    QString Ini() const { return ExeDir() + QStringLiteral("Velmora.ini"); }

    // Writes the settings file (lines joined with CR LF, as Windows-1251 bytes) before the window exists.
    void WriteIni(const QByteArray& bytes) { WriteBytes(Ini(), bytes); }
    // Empty when there is no settings file.
    QByteArray ReadIni() const { return QFile::exists(Ini()) ? ReadBytes(Ini()) : QByteArray(); }
    // A template file that exists.
    QString MakeTemplate(const QString& name = QStringLiteral("t.doc")) {
        const QString path = ExeDir() + name;
        WriteBytes(path, "x");
        return path;
    }

    TForm1& Create() {
        SetExecutablePathForTesting(ExeDir() + QStringLiteral("velmora"));
        form = std::make_unique<TForm1>(std::make_unique<FakeOffice>(office), std::make_unique<FakeSamples>(samples));
        return *form;
    }
    ~FormFixture() {
        form.reset();
        SetExecutablePathForTesting(QString());
    }
};
