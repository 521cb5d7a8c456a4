#pragma once
// What the office benchmarks check before they start: the office environment of the test
// scripts, and the template they merge.
#include <QCoreApplication>
#include <QFileInfo>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace bench {

// False, with the reason on stderr, outside scripts/with-office-env.sh (no PDF queue to print on).
inline bool InOfficeEnvironment() {
    if (!qEnvironmentVariableIsEmpty("VELMORA_TEST_PDF_DIR"))
        return true;
    std::fprintf(stderr, "run under scripts/with-office-env.sh\n");
    return false;
}

// The count given as argument `index` (at least `least`), else `fallback`.
inline int CountArgument(int argc, char** argv, int index, int least, int fallback) {
    return argc > index ? std::max(least, std::atoi(argv[index])) : fallback;
}

// The windows go to the offscreen platform unless one was chosen (call before the application).
inline void OffscreenUnlessChosen() {
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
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
