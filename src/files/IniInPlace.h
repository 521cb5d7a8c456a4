#pragma once
// A settings value written over and over, at every name of a print run: once the file holds the
// key with a value of the same length, a write puts just those bytes in place, without the
// whole-file replace; otherwise it writes as WriteIniString does.
#include <QString>

#include <optional>
#include <sys/types.h>
#include <time.h>

class IniValueInPlace {
public:
    IniValueInPlace(QString file, QString section, QString key)
        : file_(std::move(file)), section_(std::move(section)), key_(std::move(key)) {}

    // `value` is plain text without blanks at its ends or quotes around it. Raises
    // EIniFileException when the file cannot be written.
    void Write(const QString& value);

private:
    bool WriteInPlace(const QByteArray& bytes);

    QString file_, section_, key_;
    // Where the value was found, and the file as it was after our last write there: when it is
    // still that file, nothing needs to be read again.
    struct Spot {
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = 0;
        timespec modified{};
        qsizetype offset = 0;
        qsizetype length = 0;
    };
    std::optional<Spot> spot_;
};
