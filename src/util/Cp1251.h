#pragma once
// Windows-1251, the code page of every file the program reads or writes.
// Our own table: all 256 bytes map to distinct characters and back (0x98, undefined in the
// code page, maps to U+0098), so bytes survive a decode/encode round trip unchanged.
#include <QByteArray>
#include <QByteArrayView>
#include <QChar>
#include <QString>
#include <QStringView>

QString DecodeCp1251(QByteArrayView bytes);

// Returns the bytes, or an empty array when a character has no byte in the code page;
// firstBad (if given) is then set to that character's index, else to -1.
QByteArray EncodeCp1251(QStringView text, qsizetype* firstBad = nullptr);

bool IsCp1251(QChar c);
