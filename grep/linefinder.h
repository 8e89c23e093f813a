#pragma once

#include <QChar>

// Finding lines, in decoded text and in a file's bytes. Lines end where a
// text document starts a new block, so that the engine's line k is the
// editor's line k: LF, CR, CRLF, U+2029 and the frame marks U+FDD0/U+FDD1.
// U+2028 stays inside its line, as in the editor.
namespace LineFinder {

inline bool isLineBreak(ushort c)
{
    if (c > '\r' && c < 0x2029)
        return false;
    return c == '\n' || c == '\r' || c == 0x2029 || c == 0xFDD0 || c == 0xFDD1;
}

// Index of the first line break at or after from, or size.
int findLineBreak(const QChar *data, int from, int size);

// Walks the lines of a decoded text; a CR LF pair ends one line.
struct LineCursor {
    const QChar *data;
    int size;
    int pos = 0;
    bool done = false;

    LineCursor(const QChar *d, int n) : data(d), size(n) {}
    // The next line as [start, end), without its break; false after the last.
    bool next(int &start, int &end);
};

// In the bytes of an encoding where CR and LF bytes are always line breaks
// (UTF-8, Shift-JIS, EUC-JP):
// line breaks in [p, end), a CR LF pair counted once (end never splits one);
// utf8Leads, when given, is set if a byte 0xE2 or 0xEF occurs, the lead
// bytes of the UTF-8 characters that also end a line (see
// ByteLiterals::holdsUtf8LineSeparator), found in the same pass;
int countLineBreaks(const char *p, const char *end, bool *utf8Leads = nullptr);
// the first CR or LF in [p, end), or end;
const char *findLineBreakByte(const char *p, const char *end);
// the start of the line holding at, not before from;
const char *lineStartByte(const char *from, const char *at);
// the start of the line after the one ending at lineEnd (past its break).
const char *nextLineByte(const char *lineEnd, const char *end);

} // namespace LineFinder
