// When the office is started afresh, without the office: after so many jobs, or so much growth of
// its memory since its first job, counted from the office now running, and only between two names.
#include "office/Recycling.h"

#include <QtTest>

#include <vector>

using office::RecyclingRule;

namespace {

// Jobs printed one after the other, the office's memory at each job given by `memory`; the jobs
// at which it was asked are noted.
void PrintJobs(RecyclingRule& rule, int jobs, const std::function<std::int64_t(int job)>& memory,
               std::vector<int>* asked = nullptr) {
    for (int i = 0; i < jobs; ++i) {
        const int job = rule.Jobs() + 1;
        rule.Printed([&] {
            if (asked)
                asked->push_back(job);
            return memory(job);
        });
    }
}

const auto kFlat = [](int) { return std::int64_t(150'000); };

} // namespace

class TstOfficeRecycling : public QObject {
    Q_OBJECT
private slots:
    void afterSoManyJobs_data() {
        QTest::addColumn<int>("after");
        QTest::addColumn<int>("printed");
        QTest::addColumn<bool>("due");
        QTest::newRow("one job short") << 300 << 299 << false;
        QTest::newRow("the last job") << 300 << 300 << true;
        QTest::newRow("past it") << 300 << 301 << true;
        QTest::newRow("after every job") << 1 << 1 << true;
        QTest::newRow("no job yet") << 1 << 0 << false;
        QTest::newRow("never") << 0 << 5000 << false;
    }
    void afterSoManyJobs() {
        QFETCH(int, after);
        QFETCH(int, printed);
        QFETCH(bool, due);
        RecyclingRule rule(after, 0);
        PrintJobs(rule, printed, kFlat);
        QCOMPARE(rule.Due(false), due);
        QVERIFY(!rule.Due(true)); // never under a document still open
    }

    // The memory is looked at after the first job (its baseline) and every 25th; the office is due
    // once it has grown past the bound since the first job.
    void afterSoMuchGrowth_data() {
        QTest::addColumn<int>("printed");
        QTest::addColumn<int>("grownAt"); // from this job on the memory is 1001 KiB over the first job's
        QTest::addColumn<bool>("due");
        QTest::newRow("grown, looked at on the 25th job") << 25 << 2 << true;
        QTest::newRow("grown, not looked at yet") << 24 << 2 << false;
        QTest::newRow("grown on the 50th") << 50 << 50 << true;
        QTest::newRow("grown on the 51st, looked at on the 75th") << 74 << 51 << false;
        QTest::newRow("not grown") << 200 << 1000 << false;
    }
    void afterSoMuchGrowth() {
        QFETCH(int, printed);
        QFETCH(int, grownAt);
        QFETCH(bool, due);
        RecyclingRule rule(0, 1000);
        std::vector<int> asked;
        PrintJobs(rule, printed, [&](int job) { return std::int64_t(150'000 + (job >= grownAt ? 1001 : 0)); }, &asked);
        QCOMPARE(rule.Due(false), due);
        QVERIFY(!rule.Due(true));
        for (std::size_t i = 0; i < asked.size(); ++i)
            QCOMPARE(asked[i], i == 0 ? 1 : int(i) * office::kMemoryCheckEvery);
    }

    void growthUpToTheBoundIsNotDue() {
        RecyclingRule rule(0, 1000);
        PrintJobs(rule, 100, [](int job) { return std::int64_t(150'000 + (job > 1 ? 1000 : 0)); });
        QVERIFY(!rule.Due(false));
    }

    void memoryNotAskedWhenGrowthIsNoReason() {
        RecyclingRule rule(300, 0);
        std::vector<int> asked;
        PrintJobs(rule, 100, kFlat, &asked);
        QVERIFY(asked.empty());
        rule.Printed({}); // a memory that cannot be told counts the job all the same
        QCOMPARE(rule.Jobs(), 101);
    }

    // A fresh office is counted from its own start: its jobs alone, and its own first job's memory.
    void countedFromTheOfficeNowRunning() {
        RecyclingRule rule(300, 1000);
        PrintJobs(rule, 299, kFlat);
        rule.OfficeStarted();
        PrintJobs(rule, 1, kFlat);
        QVERIFY(!rule.Due(false));
        PrintJobs(rule, 298, kFlat);
        QVERIFY(!rule.Due(false));
        PrintJobs(rule, 1, kFlat);
        QVERIFY(rule.Due(false));

        // The last office had grown; the new one is much bigger from its start but does not grow.
        RecyclingRule growth(0, 1000);
        PrintJobs(growth, 25, [](int job) { return std::int64_t(job == 1 ? 100'000 : 102'000); });
        QVERIFY(growth.Due(false));
        growth.OfficeStarted();
        QVERIFY(!growth.Due(false));
        PrintJobs(growth, 100, [](int) { return std::int64_t(500'000); });
        QVERIFY(!growth.Due(false));
    }
};

QTEST_GUILESS_MAIN(TstOfficeRecycling)
#include "tst_officerecycling.moc"
