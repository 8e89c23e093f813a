#pragma once

#include "document/documentfile.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QVector>

// A file's bytes seen as lines, for rewriting a few lines and nothing else.
//
// Decoding a whole file and encoding it again is not byte-exact: mixed line
// breaks become one kind, bytes that decode to the same character as others
// (cp932 duplicates, invalid sequences) come back different, and an
// ISO-2022-JP file may choose other escapes. So the file stays bytes: lines
// are found in the bytes themselves, only the lines that are rewritten are
// decoded and encoded, and every other byte (byte-order mark, line breaks,
// untouched lines) is copied as it was read.
//
// Lines end where the engine and the editor end them: LF, CR, CR LF, and in
// the Unicode encodings also U+2029, U+FDD0 and U+FDD1. In Shift-JIS, EUC-JP
// and ISO-2022-JP no byte of a multi-byte character is CR or LF, so the bytes
// split where the decoded text would.
class LineBytes
{
public:
    // bytes: the whole file. With properties.bom the encoding's mark at the
    // start is kept before the first line.
    LineBytes(const QByteArray &bytes, const DocumentProperties &properties);

    // Whether the file has line n (from 1). The text after the last line
    // break is a line, also when empty.
    bool hasLine(int n);

    // The text of line n (which must exist), without its break. faithful
    // becomes false when it does not encode back to the bytes it came from,
    // or (ISO-2022-JP) when the line does not start in ASCII, so that it
    // cannot be decoded on its own.
    QString lineText(int n, bool *faithful);

    // Line n (which must exist) becomes text, its break unchanged. text must
    // not hold a line break.
    void setLineText(int n, const QString &text);
    bool isChanged() const { return !m_changed.isEmpty(); }

    struct Result {
        QByteArray bytes;
        // The first rewritten line the encoding cannot hold, or 0.
        int unrepresentableLine = 0;
    };
    // The file with the rewritten lines encoded and everything else as read.
    Result assemble() const;

    // True when text holds a character that ends a line.
    static bool holdsLineBreak(const QString &text);

private:
    struct Line {
        int start = 0;   // byte offsets; end is where the break starts
        int end = 0;
        bool startsInAscii = true;   // ISO-2022-JP: no escape to another set still in force
    };

    // Finds lines until line n is known or the bytes end.
    void scanTo(int n);
    uint unitAt(int pos) const;
    // Length in bytes of the line break at pos, or 0.
    int breakAt(int pos) const;

    QByteArray m_bytes;
    DocumentProperties m_properties;
    int m_unit = 1;          // bytes per code unit: 1, 2 or 4
    bool m_bigEndian = false;
    bool m_utf8 = false;     // U+2029 and U+FDD0/1 are lines breaks in the bytes too
    bool m_iso2022 = false;
    QVector<Line> m_lines;
    int m_scanPos = 0;       // where the next line starts
    bool m_scanDone = false;
    bool m_ascii = true;     // ISO-2022-JP state at m_scanPos
    QMap<int, QString> m_changed;   // line -> new text, in line order
};
