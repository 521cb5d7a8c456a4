#pragma once
// What the office benchmarks check before they start: the office environment of the test
// scripts, and the template they merge.
#include <QCoreApplication>
#include <QFileInfo>
#include <QString>

#include <cstdio>

namespace bench {

// False, with the reason on stderr, outside scripts/with-office-env.sh (no PDF queue to print on).
inline bool InOfficeEnvironment() {
    if (!qEnvironmentVariableIsEmpty("VELMORA_TEST_PDF_DIR"))
        return true;
    std::fprintf(stderr, "run under scripts/with-office-env.sh\n");
    return false;
}

// The template named by argument `index`, else the build's Velmora.doc; empty, with the reason on
// stderr, when it is no file. Call once the application exists.
inline QString TemplateArgument(int argc, char** argv, int index) {
    const QString path = argc > index ? QString::fromLocal8Bit(argv[index])
                                      : QCoreApplication::applicationDirPath() + QStringLiteral("/../Velmora.doc");
    if (QFileInfo(path).isFile())
        return path;
    std::fprintf(stderr, "no template at %s\n", qPrintable(path));
    return {};
}

} // namespace bench
