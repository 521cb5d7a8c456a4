// The list file's line break normalising, and the text and encoding the loader reads it as.
#include "files/ListFile.h"

#include <QByteArray>

#include <cstdint>
#include <cstdlib>

namespace {

void Check(bool ok) {
    if (!ok)
        std::abort();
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

    // What loads, in the encoding it was read in, is saved back as the normalised bytes before
    // the first zero byte.
    const qsizetype zero = in.indexOf('\0');
    ListEncoding encoding = ListEncoding::Windows1251;
    const QString text = ListFileText(in, &encoding);
    Check(ListFileBytes(text, encoding) == NormaliseLineBreaks(zero < 0 ? in : in.first(zero)));
    return 0;
}
