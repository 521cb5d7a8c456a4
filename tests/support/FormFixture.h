#pragma once
// A main window living in a temporary executable folder, with the recording office behind it.
#include "app/Form1.h"
#include "platform/ExePath.h"
#include "support/FakeOffice.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <memory>

struct FormFixture {
    QTemporaryDir dir;
    FakeOfficeLog office;
    std::unique_ptr<TForm1> form;

    QString ExeDir() const { return dir.path() + u'/'; }
    QString Ini() const { return ExeDir() + QStringLiteral("Velmora.ini"); }

    // Writes the settings file (lines joined with CR LF, as Windows-1251 bytes) before the window exists.
    void WriteIni(const QByteArray& bytes) {
        QFile f(Ini());
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
    }
    QByteArray ReadIni() const {
        QFile f(Ini());
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return f.readAll();
    }
    // A template file that exists.
    QString MakeTemplate(const QString& name = QStringLiteral("t.doc")) {
        const QString path = ExeDir() + name;
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write("x");
        return path;
    }

    TForm1& Create() {
        SetExecutablePathForTesting(ExeDir() + QStringLiteral("velmora"));
        form = std::make_unique<TForm1>(std::make_unique<FakeOffice>(office));
        return *form;
    }
    ~FormFixture() {
        form.reset();
        SetExecutablePathForTesting(QString());
    }
};
