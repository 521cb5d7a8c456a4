// The settings file reader and writer on arbitrary file content.
// Input: the first byte is the length of a value to write, the next bytes that value,
// the rest the file's content.
#include "files/IniFile.h"
#include "util/Exceptions.h"
#include "util/Cp1251.h"
#include "util/Text.h"

#include <QByteArray>
#include <QFile>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

QString g_file;

void Put(const QByteArray& bytes) {
    QFile f(g_file);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        std::abort();
}

QByteArray Get() {
    QFile f(g_file);
    if (!f.open(QIODevice::ReadOnly))
        std::abort();
    return f.readAll();
}

void Check(bool ok) {
    if (!ok)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Memory-backed when there is one: every write is flushed to disk, which is slow on a real disk.
    char shm[] = "/dev/shm/velmora-fuzz-ini-XXXXXX";
    char tmp[] = "/tmp/velmora-fuzz-ini-XXXXXX";
    char* dir = ::mkdtemp(shm);
    if (!dir)
        dir = ::mkdtemp(tmp);
    if (!dir)
        std::abort();
    g_file = QString::fromLocal8Bit(dir) + QStringLiteral("/Velmora.ini");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const size_t valueSize = std::min<size_t>(data[0], size - 1);
    const QString value = DecodeCp1251(QByteArrayView(data + 1, qsizetype(valueSize)));
    const QByteArray content(reinterpret_cast<const char*>(data + 1 + valueSize), qsizetype(size - 1 - valueSize));
    Put(content);

    const QString mode = ReadIniValue(g_file, "DELAY", "Mode");
    ReadIniInteger(g_file, "DELAY", "Time");
    const QString etalon = ReadIniString(g_file, "ANY", "Etalon");
    Check(etalon.size() <= IniValueLimit);
    Check(etalon == TrimSpaces(etalon));

    try {
        WriteIniString(g_file, "ANY", "Etalon", value);
    } catch (const EIniFileException&) {
        // Only a line break in the value is refused here; the file must then be untouched.
        Check(value.contains(u'\r') || value.contains(u'\n'));
        Check(Get() == content);
        return 0;
    }
    Check(!value.contains(u'\r') && !value.contains(u'\n'));
    Check(ReadIniString(g_file, "ANY", "Etalon") == TrimSpaces(value));
    Check(ReadIniValue(g_file, "DELAY", "Mode") == mode); // other sections are not disturbed

    WriteIniInteger(g_file, "DELAY", "Mode", 1);
    Check(ReadIniInteger(g_file, "DELAY", "Mode") == 1);
    Check(ReadIniString(g_file, "ANY", "Etalon") == TrimSpaces(value));
    return 0;
}
