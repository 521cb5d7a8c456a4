#pragma once
// For the office tests that wait on a stopped office or a full queue: the bounds they shorten,
// and a greeting template in a folder that stands for the executable's.
#include "office/OfficeFixture.h"
#include "os/ExePath.h"
#include "support/Files.h"

#include <QString>
#include <QTest>
#include <QTemporaryDir>
#include <chrono>

// The display and the small print scheduler that scripts/with-office-env.sh starts.
inline bool OfficeWaitsEnvironment() {
    return !qEnvironmentVariableIsEmpty("VELMORA_TEST_SMALL_SERVER") && !qEnvironmentVariableIsEmpty("DISPLAY");
}

class OfficeWaitsFixture {
protected:
    QTemporaryDir dir_;
    QString template_;

    OfficeBounds Short() const {
        using namespace std::chrono_literals;
        OfficeBounds b;
        b.start = 5s;
        b.call = 4s;
        b.printerCheck = 2s;
        b.fullQueue = 30s;
        return b;
    }

    void WriteTemplate() {
        SetExecutablePathForTesting(dir_.path() + QStringLiteral("/velmora"));
        template_ = dir_.path() + QStringLiteral("/Поздравление.fodt");
        WriteBytes(template_, officetest::FlatOdf(QStringLiteral("<text:p>Дорогой @1!</text:p>")));
    }

    // From initTestCase: outside that environment the skip there skips the whole program.
    void Prepare() {
        if (!OfficeWaitsEnvironment())
            QSKIP("needs scripts/with-office-env.sh");
        WriteTemplate();
    }
};
