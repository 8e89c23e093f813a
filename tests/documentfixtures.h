#pragma once

// Byte fixtures of one text in every document encoding. The bytes are
// spelled out here (or serialised by hand for the Unicode forms), never made
// by the codecs under test.

#include "grep/textencoding.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QtTest>

namespace DocumentFixtures {

using TextEncoding::Encoding;
using TextEncoding::LineBreak;

inline bool hasBom(Encoding e)
{
    return e >= Encoding::Utf8;
}

// Units of a Unicode form, most significant byte first or last.
inline QByteArray unicodeBytes(const QString &text, Encoding e)
{
    QByteArray out;
    switch (e) {
    case Encoding::Utf8:
        return text.toUtf8();
    case Encoding::Utf16Be:
    case Encoding::Utf16Le:
        for (QChar c : text) {
            const char hi = char(c.unicode() >> 8), lo = char(c.unicode() & 0xFF);
            out.append(e == Encoding::Utf16Be ? hi : lo);
            out.append(e == Encoding::Utf16Be ? lo : hi);
        }
        return out;
    case Encoding::Utf32Be:
    case Encoding::Utf32Le:
        for (uint u : text.toUcs4()) {
            char b[4] = {char(u >> 24), char((u >> 16) & 0xFF), char((u >> 8) & 0xFF), char(u & 0xFF)};
            if (e == Encoding::Utf32Le)
                std::swap(b[0], b[3]), std::swap(b[1], b[2]);
            out.append(b, 4);
        }
        return out;
    default:
        return QByteArray();
    }
}

inline QByteArray bomBytes(Encoding e)
{
    return unicodeBytes(QString(QChar(0xFEFF)), e);
}

// The start of every line, in text and in the encoding's bytes.
struct LineStart {
    QString text;
    QByteArray bytes;
};

inline LineStart lineStart(Encoding e)
{
    switch (e) {
    case Encoding::ShiftJis:   // with an NEC special (circled one) and half-width kana
        return {QStringLiteral("Line 日本語テキスト①ｶﾅ\t end "),
                "Line " + QByteArray::fromHex("93fa967b8cea8365834c835883678740b6c5") + "\t end "};
    case Encoding::EucJp:
        return {QStringLiteral("Line 日本語テキストｶﾅ\t end "),
                "Line " + QByteArray::fromHex("c6fccbdcb8eca5c6a5ada5b9a5c88eb68ec5") + "\t end "};
    case Encoding::Iso2022Jp:
        return {QStringLiteral("Line 日本語テキスト end "),
                "Line " + QByteArray::fromHex("1b2442467c4b5c386c2546252d253925481b2842") + " end "};
    default: {
        // No-break space, line separator and a kanji beyond the BMP.
        const QString text = QStringLiteral("Line 日本語 \u00A0x\u2028y ") + QString::fromUcs4(U"\U00020B9F")
                             + QStringLiteral(" ｶﾅ end ");
        return {text, unicodeBytes(text, e)};
    }
    }
}

inline QByteArray asciiBytes(const QString &ascii, Encoding e)
{
    return e >= Encoding::Utf8 ? unicodeBytes(ascii, e) : ascii.toLatin1();
}

struct Fixture {
    QByteArray bytes;
    QString text;   // as the editor holds it: lines joined by "\n"
};

// Enough lines that every encoding is told apart from its sample alone.
inline Fixture make(Encoding e, LineBreak lb, bool bom, bool finalBreak, int lines = 150)
{
    const LineStart start = lineStart(e);
    const QString breakText = QLatin1String(TextEncoding::lineBreakText(lb));
    Fixture f;
    if (bom)
        f.bytes = bomBytes(e);
    for (int i = 0; i < lines; ++i) {
        if (i % 9 != 4) {   // every ninth line is empty
            const QString number = QString::number(i);
            f.text += start.text + number;
            f.bytes += start.bytes + asciiBytes(number, e);
        }
        if (i + 1 < lines || finalBreak) {
            f.text += QLatin1Char('\n');
            f.bytes += asciiBytes(breakText, e);
        }
    }
    return f;
}

// Rows encoding x BOM x line break x final line break, for a table test
// with the columns of addColumns().
inline void addColumns()
{
    QTest::addColumn<int>("encoding");
    QTest::addColumn<int>("lineBreak");
    QTest::addColumn<bool>("bom");
    QTest::addColumn<bool>("finalBreak");
}

inline void addRows()
{
    for (int e = 1; e < TextEncoding::EncodingCount; ++e) {
        for (int bom = 0; bom < (hasBom(Encoding(e)) ? 2 : 1); ++bom) {
            for (int lb = 0; lb < TextEncoding::LineBreakCount; ++lb) {
                for (int fin = 0; fin < 2; ++fin) {
                    const QByteArray name = QByteArray(TextEncoding::EncodingNames[e]) + (bom ? " bom " : " ")
                                            + TextEncoding::LineBreakNames[lb] + (fin ? "" : " unterminated");
                    QTest::newRow(name.constData()) << e << lb << bool(bom) << bool(fin);
                }
            }
        }
    }
}

inline void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY2(f.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
    QCOMPARE(f.write(bytes), qint64(bytes.size()));
}

inline QByteArray readBytes(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray("<unreadable>");
    return f.readAll();
}

} // namespace DocumentFixtures
