#pragma once

#include "grep/textencoding.h"

#include <QByteArray>
#include <QString>
#include <QVector>

// A text every hit line must hold, looked for in a file's bytes before the
// file is decoded: a file (or a line) without it cannot match.
//
// Bytes to look for: the search looks for the two bytes of the needle least
// likely in text, both at once, and compares around each place they are
// found. A caseless needle holds ASCII only and matches either case of its
// letters.
struct Needle {
    QByteArray bytes;
    int rare = 0;              // index of the least likely byte
    int second = 0;            // index of the next least likely one
    bool caseless = false;

    explicit Needle(const QByteArray &b = QByteArray(), bool caseless = false);
    const char *find(const char *from, const char *end) const;
    // Keeps find() to the sixteen-byte scan even where the processor has a
    // wider one, so that tests reach both.
    static void limitToSse2(bool limit);

private:
    bool matchesAt(const char *start) const;
#ifdef __SSE2__
    static bool useAvx2();
    const char *scanPairAvx2(const char *p, const char *end, const char *last) const;
#endif
};

struct ByteLiteral {
    Needle utf8;               // the literal's bytes in a UTF-8 file
    Needle utf16be;            // ... and in UTF-16 files (case-sensitive only)
    Needle utf16le;
    bool caseless = false;
    bool utf8Safe = false;     // no U+FFFD or surrogate, which bad bytes could yield
    bool asciiSafe = false;    // the same bytes in Shift-JIS and EUC-JP
    bool breakFree = false;    // holds no character that ends a line

    // caseless: a literal of ASCII characters whose case variants are all ASCII.
    static ByteLiteral fromText(const QString &literal, bool caseless);

    bool occursIn(const QByteArray &bytes) const;
    static bool occursAtEvenIn(const QByteArray &bytes, const Needle &unit);
};

namespace ByteLiterals {

// False when no literal can occur in a file of this encoding with
// these bytes; true when one may, or when bytes cannot tell.
bool mayHold(TextEncoding::Encoding encoding, const QByteArray &raw, const QVector<ByteLiteral> &literals);

// True when every line a literal can be on may be found in the bytes and
// decoded alone (see BlockSearcher).
bool linesFromBytes(TextEncoding::Encoding encoding, const QByteArray &raw, const QVector<ByteLiteral> &literals);

// True when the encoding guessed from these leading bytes can only be UTF-8,
// Shift-JIS or EUC-JP: no zero byte (UTF-16 and UTF-32), no escape
// (ISO-2022-JP) and no UTF-16 byte-order mark.
bool asciiCompatibleSample(const char *data, int sampleBytes);

// True when mayHold() gives the same answer for UTF-8, Shift-JIS and EUC-JP,
// so that it can be asked before the encoding is known.
bool sameInAsciiCompatible(const QVector<ByteLiteral> &literals);

// Whether UTF-8 bytes hold U+2029, U+FDD0 or U+FDD1.
bool holdsUtf8LineSeparator(const char *begin, const char *end);

} // namespace ByteLiterals
