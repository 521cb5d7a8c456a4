#pragma once
// A temporary folder and an editor of the program's own for each test of the list file.
#include "ui/widgets/Memo.h"

#include <QScopedPointer>
#include <QString>
#include <QTemporaryDir>
#include <QTest>

struct ListFolder {
    QScopedPointer<QTemporaryDir> dir_;
    QScopedPointer<TMemo> memo_;
    QString path(const QString& name) const { return dir_->filePath(name); }

    // From the test's init(): a new folder and an empty editor for every test function.
    void FreshListFolder() {
        dir_.reset(new QTemporaryDir);
        QVERIFY(dir_->isValid());
        memo_.reset(new TMemo);
    }
};
