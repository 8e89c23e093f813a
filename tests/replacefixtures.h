#pragma once

// Files for byte-exact replace tests: every line break kind in turn, a
// byte-order mark or none, and untouched lines holding what a decode and
// encode of the whole file would not give back (escape sequences, vendor
// duplicates, invalid sequences, no-break spaces). The bytes are spelled out
// here, never made by the codecs under test.

#include "documentfixtures.h"

#include <QMap>
#include <QSet>
#include <QStringList>

namespace ReplaceFixtures {

using namespace DocumentFixtures;

struct Fixture {
    QByteArray original;
    QByteArray expected;   // after /foo/bar/ on every hit line
    QMap<int, QString> hits;   // line -> its text, as a search shows it
};

inline QString rowName(Encoding e, bool bom, bool finalBreak)
{
    return QLatin1String(TextEncoding::EncodingNames[int(e)]) + (bom ? QLatin1String(" bom") : QLatin1String(""))
           + (finalBreak ? QLatin1String("") : QLatin1String(" unterminated"));
}

// Rows encoding x BOM x final line break, columns "encoding", "bom", "finalBreak".
inline void addRows()
{
    QTest::addColumn<int>("encoding");
    QTest::addColumn<bool>("bom");
    QTest::addColumn<bool>("finalBreak");
    for (int e = 1; e < TextEncoding::EncodingCount; ++e) {
        for (int bom = 0; bom < (hasBom(Encoding(e)) ? 2 : 1); ++bom) {
            for (int fin = 0; fin < 2; ++fin)
                QTest::newRow(qPrintable(rowName(Encoding(e), bom, fin))) << e << bool(bom) << bool(fin);
        }
    }
}

inline Fixture make(Encoding e, bool bom, bool finalBreak)
{
    const bool unicode = e >= Encoding::Utf8;
    const LineStart start = lineStart(e);
    const QByteArray breaks[3] = {asciiBytes(QStringLiteral("\r\n"), e), asciiBytes(QStringLiteral("\n"), e),
                                  asciiBytes(QStringLiteral("\r"), e)};
    // Long enough that the last lines lie past the sample the encoding is
    // guessed from, where bytes no guess would accept can stand.
    const int count = 400;
    const QSet<int> hitLines{1, 3, 40, 75, 200, count};
    QMap<int, QByteArray> odd;
    const QByteArray jisLine = "jis \x1b$B$3$s\x1b(B end";
    if (unicode) {
        // U+3000 after a blank is four zero bytes in UTF-32, which the search
        // takes for a binary file even after a byte-order mark.
        const QString wide = (e != Encoding::Utf32Be && e != Encoding::Utf32Le) ? QStringLiteral(" \u3000") : QString();
        odd[2] = unicodeBytes(QStringLiteral("nbsp\u00a0here") + wide + QStringLiteral(" and\u2028separator"), e);
        odd[4] = unicodeBytes(QString::fromLatin1(jisLine), e);
        if (e == Encoding::Utf8)
            odd[390] = "bad \xff\xc0\xaf \xe3\x81 end";
        else if (e == Encoding::Utf16Be || e == Encoding::Utf16Le)
            odd[390] = asciiBytes(QStringLiteral("lone "), e) + unicodeBytes(QString(QChar(0xDC00)), e)
                       + asciiBytes(QStringLiteral(" end"), e);
        else
            odd[390] = asciiBytes(QStringLiteral("beyond "), e)
                       + QByteArray(e == Encoding::Utf32Be ? "\x00\x11\x00\x00" : "\x00\x00\x11\x00", 4);
    } else {
        odd[4] = jisLine;
        if (e == Encoding::ShiftJis) {
            // NEC and IBM copies of JIS characters, and single bytes Windows maps.
            odd[2] = "nec \x87\x90 ibm \xed\x40 single \xa0\x80\xfd end";
            odd[390] = "cut \x82";
        } else if (e == Encoding::EucJp) {
            odd[2] = "supplement \x8f\xb0\xa1 kana \x8e\xb6 end";
            odd[390] = "unassigned \xa9\xa1 \xff end";
        } else {
            odd[2] = "roman \x1b(J\\~\x1b(B kana \x1b(I12\x1b(B end";
            // Kanji left on across a break: the next line starts in it.
            odd[389] = "open \x1b$B$3$s";
            odd[390] = "$s\x1b(B closed";
        }
    }

    Fixture f;
    if (bom) {
        f.original = bomBytes(e);
        f.expected = bomBytes(e);
    }
    for (int i = 1; i <= count; ++i) {
        const QByteArray lineBreak = (i < count || finalBreak) ? breaks[i % 3] : QByteArray();
        if (odd.contains(i)) {
            f.original += odd.value(i) + lineBreak;
            f.expected += odd.value(i) + lineBreak;
            continue;
        }
        const QString number = QString::number(i);
        if (!hitLines.contains(i)) {
            const QByteArray bytes = start.bytes + asciiBytes(number, e) + lineBreak;
            f.original += bytes;
            f.expected += bytes;
            continue;
        }
        f.hits.insert(i, start.text + number + QStringLiteral(" foo"));
        f.original += start.bytes + asciiBytes(number + QStringLiteral(" foo"), e) + lineBreak;
        f.expected += start.bytes + asciiBytes(number + QStringLiteral(" bar"), e) + lineBreak;
    }
    return f;
}

// Where two byte strings part, for a failure message.
inline QString firstDifference(const QByteArray &got, const QByteArray &want)
{
    int at = 0;
    while (at < got.size() && at < want.size() && got.at(at) == want.at(at))
        ++at;
    return QStringLiteral("first difference at byte %1 of %2/%3: got %4, want %5")
        .arg(at)
        .arg(got.size())
        .arg(want.size())
        .arg(QString::fromLatin1(got.mid(at, 16).toHex()), QString::fromLatin1(want.mid(at, 16).toHex()));
}

} // namespace ReplaceFixtures
