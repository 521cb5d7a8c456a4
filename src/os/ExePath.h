#pragma once
#include <QString>

// Full path of the running executable. Tests may pretend it lies elsewhere.
QString ExecutablePath();
void SetExecutablePathForTesting(const QString& path); // empty restores the real one
