#pragma once
// A main window living in a temporary executable folder, with the recording office behind it and
// the recording sample maker behind its sample window. Its user's home is a folder inside it too,
// so that what the window keeps for its user (a list kept at a signal, the documents folder) never
// reaches the real one.
#include "app/Form1.h"
#include "os/ExePath.h"
#include "os/Folders.h"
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
    QString Home() const { return dir.path() + QStringLiteral("/home/"); }
    // Where the window keeps a list at an end nobody could be asked about.
    QString StateDir() const { return Home() + QStringLiteral(".local/state/velmora/"); }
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
        QDir().mkpath(Home());
        FolderEnvironment env = FolderEnvironment::FromProcess();
        env.home = dir.path() + QStringLiteral("/home");
        env.configHome = env.dataHome = env.cacheHome = env.stateHome = QString();
        SetFolderEnvironmentForTesting(&env);
        SetExecutablePathForTesting(ExeDir() + QStringLiteral("velmora"));
        form = std::make_unique<TForm1>(std::make_unique<FakeOffice>(office), std::make_unique<FakeSamples>(samples));
        return *form;
    }
    ~FormFixture() {
        form.reset();
        SetExecutablePathForTesting(QString());
        SetFolderEnvironmentForTesting(nullptr);
    }
};
