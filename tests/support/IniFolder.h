#pragma once
// A temporary folder for each test of the settings file, and the file's path in it (not made).
#include <QScopedPointer>
#include <QString>
#include <QTemporaryDir>
#include <QTest>

struct IniFolder {
    QScopedPointer<QTemporaryDir> dir_;
    QString ini_;

    // From the test's init(): every test function starts without a file.
    void FreshIniFolder() {
        dir_.reset(new QTemporaryDir);
        QVERIFY(dir_->isValid());
        ini_ = dir_->filePath(QStringLiteral("Velmora.ini"));
    }
};
