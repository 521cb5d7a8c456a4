/*
 * Checks that ErrorBoxText adds a full stop to a message without one.
 */
#include "platform/Application.h"
#include <QtTest>
class TstSmoke : public QObject { Q_OBJECT private slots: void fullStop(); };
void TstSmoke::fullStop() { QCOMPARE(ErrorBoxText("abc"), QString("abc.")); }
QTEST_MAIN(TstSmoke)
#include "tst_smoke.moc"
