#pragma once
// A small valid PDF of one page for the tests that need a file as the office's export writes
// one: its page reads `text` (plain ASCII), its title is `title`; `padding` bytes of a comment
// that no compression makes much smaller give it weight.
#include <QByteArray>
#include <QProcess>
#include <QStringList>
#include <QString>
#include <QVector>

// A PDF file of `objects`, numbered from 1 in their order, the first one its catalog; `trailer`
// adds entries to the trailer (an /Info reference).
inline QByteArray PdfOfObjects(const QVector<QByteArray>& objects, const QByteArray& trailer = {}) {
    QByteArray pdf = "%PDF-1.4\n";
    QVector<qsizetype> offsets;
    for (int i = 0; i < objects.size(); ++i) {
        offsets << pdf.size();
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const qsizetype xref = pdf.size();
    pdf += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (qsizetype offset : offsets)
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R" + trailer + " >>\nstartxref\n" +
           QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

inline QByteArray SmallPdf(const QString& text, const QString& title = {}, int padding = 0) {
    QByteArray escaped;
    for (char c : text.toLatin1()) {
        if (c == '(' || c == ')' || c == '\\')
            escaped += '\\';
        escaped += c;
    }
    // The title as UTF-16 with its byte-order mark, written in hexadecimal.
    QByteArray titleHex = "FEFF";
    for (QChar c : title)
        titleHex += QByteArray::number(c.unicode(), 16).rightJustified(4, '0').toUpper();
    QByteArray content = "BT /F1 24 Tf 72 720 Td (" + escaped + ") Tj ET";
    if (padding > 0) {
        QByteArray noise(padding, '\0');
        quint32 x = 2463534242u;
        for (char& c : noise) {
            x ^= x << 13, x ^= x >> 17, x ^= x << 5;
            c = char(33 + x % 90); // printable, and no end of line
        }
        content += "\n%" + noise;
    }
    const QVector<QByteArray> objects{
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
        "/Resources << /Font << /F1 5 0 R >> >> >>",
        "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "\nendstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        "<< /Title <" + titleHex + "> >>",
    };
    return PdfOfObjects(objects, " /Info 6 0 R");
}

// The text of a PDF's pages as pdftotext reads it (keeping the layout), each trimmed.
inline QStringList PageTexts(const QString& pdf) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return {QStringLiteral("<pdftotext failed>")};
    QStringList pages = QString::fromUtf8(p.readAllStandardOutput()).split(u'\f');
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    for (QString& page : pages)
        page = page.trimmed();
    return pages;
}
