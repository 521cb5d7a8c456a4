/*
 * Supplies the main function of a test program, so that its tests run under the same prepared
 * application as the program.
 */
#pragma once
// Test entry point with the program's own application object (its error handler, font and style).
#include "app/Program.h"
#include "ui/Application.h"

#include <QtTest>

// The test object is declared after the application and so destroyed before it. Quitting on the
// last closed window is off because tests close windows and still need event loops afterwards.
#define VELMORA_TEST_MAIN(TestClass)                                                                             \
    int main(int argc, char** argv) {                                                                            \
        TApplication app(argc, argv);                                                                            \
        PrepareApplication(app);                                                                                 \
        app.setQuitOnLastWindowClosed(false);                                                                    \
        TestClass test;                                                                                          \
        return QTest::qExec(&test, argc, argv);                                                                  \
    }
