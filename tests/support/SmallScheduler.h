#pragma once
// The small print scheduler of the office tests (scripts/with-office-env.sh): a queue that holds
// at most three jobs, to be filled, watched and emptied.
#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTest>

// Points the program (and an office it starts from now on) at another print scheduler.
class SchedulerSwitch {
public:
    explicit SchedulerSwitch(const QByteArray& server) : old_(qgetenv("CUPS_SERVER")) { qputenv("CUPS_SERVER", server); }
    ~SchedulerSwitch() { qputenv("CUPS_SERVER", old_); }

private:
    QByteArray old_;
};

inline bool RunSmall(const QStringList& args, QString* out = nullptr) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("CUPS_SERVER"), qEnvironmentVariable("VELMORA_TEST_SMALL_SERVER"));
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(args.first(), args.mid(1));
    if (!p.waitForFinished(30000))
        return false;
    if (out)
        *out = QString::fromLocal8Bit(p.readAll());
    return p.exitCode() == 0;
}

// Job ids of the small scheduler's queue that have not finished.
inline QStringList SmallJobs() {
    QString out;
    RunSmall({QStringLiteral("lpstat"), QStringLiteral("-o")}, &out);
    QStringList ids;
    for (const QString& line : out.split('\n', Qt::SkipEmptyParts))
        ids << line.section(' ', 0, 0);
    return ids;
}

// Fills the small scheduler up to its limit with held jobs.
inline void FillSmallQueue() {
    const QString queue = qEnvironmentVariable("VELMORA_TEST_QUEUE");
    while (SmallJobs().size() < 3)
        QVERIFY(RunSmall({QStringLiteral("lp"), QStringLiteral("-d"), queue, QStringLiteral("-H"),
                          QStringLiteral("indefinite"), QStringLiteral("/etc/hostname")}));
}

inline void EmptySmallQueue() { RunSmall({QStringLiteral("cancel"), QStringLiteral("-a")}); }
