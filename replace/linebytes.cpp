/*
 * Finds lines directly in a file's bytes and swaps the content of chosen ones, so that the rest
 * can be copied untouched. scanTo() works lazily: it continues from m_scanPos and adds offsets to
 * m_lines only as far as the line asked for, with breakAt() deciding where a line stops.
 * Replacement texts collect in m_changed, and assemble() joins their encoded forms with the
 * original bytes between them. A line has to be found through hasLine() or lineText() before its
 * replacement is assembled, because assemble() looks offsets up without scanning.
 */
#include "replace/linebytes.h"

#include "grep/linefinder.h"
#include "grep/textencoding.h"

using TextEncoding::Encoding;

LineBytes::LineBytes(const QByteArray &bytes, const DocumentProperties &properties)
    : m_bytes(bytes), m_properties(properties)
{
    switch (properties.encoding) {
    case Encoding::Utf16Be:
    case Encoding::Utf16Le:
        m_unit = 2;
        break;
    case Encoding::Utf32Be:
    case Encoding::Utf32Le:
        m_unit = 4;
        break;
    default:
        m_unit = 1;
        break;
    }
    m_bigEndian = properties.encoding == Encoding::Utf16Be || properties.encoding == Encoding::Utf32Be;
    // The locale's codec (never guessed, but a stored document may name it) is UTF-8 here.
    m_utf8 = properties.encoding == Encoding::Utf8
             || (properties.encoding == Encoding::Default && TextEncoding::codecFor(Encoding::Default)->mibEnum() == 106);
    m_iso2022 = properties.encoding == Encoding::Iso2022Jp;
    // The mark is skipped only when the bytes really start with it. Since assemble() copies from
    // offset 0, it still reaches the output.
    if (properties.bom) {
        const QByteArray mark = DocumentFile::byteOrderMark(properties.encoding);
        if (!mark.isEmpty() && bytes.startsWith(mark))
            m_scanPos = mark.size();
    }
}

uint LineBytes::unitAt(int pos) const
{
    const uchar *p = reinterpret_cast<const uchar *>(m_bytes.constData()) + pos;
    if (m_unit == 2)
        return m_bigEndian ? (uint(p[0]) << 8 | p[1]) : (uint(p[1]) << 8 | p[0]);
    return m_bigEndian ? (uint(p[0]) << 24 | uint(p[1]) << 16 | uint(p[2]) << 8 | p[3])
                       : (uint(p[3]) << 24 | uint(p[2]) << 16 | uint(p[1]) << 8 | p[0]);
}

int LineBytes::breakAt(int pos) const
{
    const int size = m_bytes.size();
    if (m_unit == 1) {
        const uchar *p = reinterpret_cast<const uchar *>(m_bytes.constData()) + pos;
        if (*p == '\n')
            return 1;
        if (*p == '\r')
            return (pos + 1 < size && p[1] == '\n') ? 2 : 1;
        // U+2029 is E2 80 A9, U+FDD0 and U+FDD1 are EF B7 90 and EF B7 91.
        if (m_utf8 && pos + 2 < size
            && ((p[0] == 0xE2 && p[1] == 0x80 && p[2] == 0xA9)
                || (p[0] == 0xEF && p[1] == 0xB7 && (p[2] == 0x90 || p[2] == 0x91))))
            return 3;
        return 0;
    }
    // Whole units are compared, since a 0A byte may be half of another character, as in U+0A41.
    // For CR LF in UTF-16LE, 0D 00 0A 00 at pos 0 of 4 bytes passes 0 + 2 * 2 <= 4 and gives 4; a
    // lone CR at the end gives 2.
    const uint u = unitAt(pos);
    if (u == '\r')
        return (pos + 2 * m_unit <= size && unitAt(pos + m_unit) == '\n') ? 2 * m_unit : m_unit;
    return (u == '\n' || u == 0x2029 || u == 0xFDD0 || u == 0xFDD1) ? m_unit : 0;
}

void LineBytes::scanTo(int n)
{
    const int size = m_bytes.size();
    const char *data = m_bytes.constData();
    while (m_lines.size() < n && !m_scanDone) {
        Line line;
        line.start = m_scanPos;
        line.startsInAscii = m_ascii;
        int pos = m_scanPos;
        int breakLength = 0;
        // A partial unit at the end belongs to the last line.
        for (; pos + m_unit <= size; pos += m_unit) {
            if (m_unit == 1) {
                const char c = data[pos];
                if (c == '\x1B' && m_iso2022) {
                    // ESC ( B returns to ASCII; every other escape leaves it.
                    m_ascii = pos + 2 < size && data[pos + 1] == '(' && data[pos + 2] == 'B';
                    continue;
                }
                // Every break starts with one of these bytes.
                if (c != '\n' && c != '\r' && !(m_utf8 && (uchar(c) == 0xE2 || uchar(c) == 0xEF)))
                    continue;
            }
            breakLength = breakAt(pos);
            if (breakLength > 0)
                break;
        }
        if (breakLength == 0) {
            line.end = size;
            m_scanDone = true;
        } else {
            line.end = pos;
            m_scanPos = pos + breakLength;
        }
        m_lines.append(line);
    }
}

bool LineBytes::hasLine(int n)
{
    if (n < 1)
        return false;
    scanTo(n);
    return n <= m_lines.size();
}

QString LineBytes::lineText(int n, bool *faithful)
{
    scanTo(n);
    Q_ASSERT(n >= 1 && n <= m_lines.size());
    const Line &line = m_lines.at(n - 1);
    DocumentProperties properties = m_properties;
    properties.bom = false;   // a mark inside the file is a character
    bool same = true;
    const QString text = DocumentFile::decode(
        QByteArray::fromRawData(m_bytes.constData() + line.start, line.end - line.start), properties, &same);
    if (faithful)
        *faithful = same && line.startsInAscii;
    return text;
}

void LineBytes::setLineText(int n, const QString &text)
{
    Q_ASSERT(hasLine(n));
    Q_ASSERT(!holdsLineBreak(text));
    m_changed.insert(n, text);
}

LineBytes::Result LineBytes::assemble() const
{
    Result result;
    DocumentProperties properties = m_properties;
    properties.bom = false;
    properties.lineBreak = TextEncoding::LineBreak::LF;   // the text holds no break to convert
    QByteArray &out = result.bytes;
    out.reserve(m_bytes.size() + 64);
    int pos = 0;
    for (auto it = m_changed.constBegin(); it != m_changed.constEnd(); ++it) {
        const Line &line = m_lines.at(it.key() - 1);
        out.append(m_bytes.constData() + pos, line.start - pos);
        const DocumentFile::Encoded encoded = DocumentFile::encode(it.value(), properties);
        // encode() sees a single line, so the number it reports is not the file's; the key is, and
        // the first one met is the lowest.
        if (encoded.firstUnrepresentableLine > 0 && result.unrepresentableLine == 0)
            result.unrepresentableLine = it.key();
        out += encoded.bytes;
        pos = line.end;
    }
    out.append(m_bytes.constData() + pos, m_bytes.size() - pos);
    return result;
}

bool LineBytes::holdsLineBreak(const QString &text)
{
    for (const QChar c : text) {
        if (LineFinder::isLineBreak(c.unicode()))
            return true;
    }
    return false;
}
