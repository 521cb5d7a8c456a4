// The list file's line break normalising, and the text and format the loader reads it as.
#include "files/ListFile.h"

#include <QByteArray>

#include <cstdint>
#include <cstdlib>

namespace {

void Check(bool ok) {
    if (!ok)
        std::abort();
}

// Whether every line break of the bytes is of one kind (CR LF, a lone CR or a lone LF).
bool OneKindOfBreak(QByteArrayView b) {
    int crlf = 0, cr = 0, lf = 0;
    for (qsizetype i = 0; i < b.size(); ++i) {
        if (b[i] == '\r' && i + 1 < b.size() && b[i + 1] == '\n') {
            ++crlf;
            ++i;
        } else if (b[i] == '\r') {
            ++cr;
        } else if (b[i] == '\n') {
            ++lf;
        }
    }
    return (crlf > 0) + (cr > 0) + (lf > 0) <= 1;
}

QByteArray WithoutBreaks(QByteArray b) {
    b.replace('\r', QByteArray());
    b.replace('\n', QByteArray());
    return b;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArrayView in(data, qsizetype(size));
    const QByteArray out = NormaliseLineBreaks(in);

    // Every break is CR LF, nothing else changed, and a second pass changes nothing.
    qsizetype breaksIn = 0;
    for (qsizetype i = 0; i < in.size(); ++i) {
        if (in[i] == '\r' || (in[i] == '\n' && (i == 0 || in[i - 1] != '\r')))
            ++breaksIn;
    }
    qsizetype breaksOut = 0;
    for (qsizetype i = 0; i < out.size(); ++i) {
        if (out[i] == '\r') {
            Check(i + 1 < out.size() && out[i + 1] == '\n');
            ++breaksOut;
        } else if (out[i] == '\n') {
            Check(i > 0 && out[i - 1] == '\r');
        }
    }
    Check(breaksIn == breaksOut);
    Check(WithoutBreaks(in.toByteArray()) == WithoutBreaks(out));
    Check(NormaliseLineBreaks(out) == out);

    // What loads, saved in the format it was read in, reads back as the same text and format; a
    // file without zero bytes and with one kind of break (not UTF-16) is saved back byte for byte.
    const ListText read = ReadListBytes(in);
    const QByteArray saved = ListFileBytes(read.text, read.format);
    const ListText again = ReadListBytes(saved);
    Check(again.text == read.text);
    Check(again.format.encoding == read.format.encoding || read.text.isEmpty());
    const bool utf16 = in.startsWith("\xFF\xFE") || in.startsWith("\xFE\xFF");
    if (read.zeroByteLine == 0 && !utf16 && OneKindOfBreak(in))
        Check(saved == in);
    return 0;
}
