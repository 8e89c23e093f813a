#pragma once

#include <QString>
#include <QTextCodec>

#include <cstdint>
#include <optional>

namespace TextEncoding {

// The numbers are stored in settings, documents and logs: never renumber.
enum class Encoding : int {
    Default = 0,   // no explicit codec: the locale's
    ShiftJis = 1,
    EucJp = 2,
    Iso2022Jp = 3,
    Utf8 = 4,
    Utf16Be = 5,
    Utf16Le = 6,
    Utf32Be = 7,
    Utf32Le = 8,
};

enum class LineBreak : int {
    CR = 0,
    LF = 1,
    CRLF = 2,
};

constexpr int EncodingCount = 9;
constexpr int LineBreakCount = 3;

// Indexed by the numbers above.
extern const char *const EncodingNames[EncodingCount];
extern const char *const LineBreakNames[LineBreakCount];
extern const char *const LineBreakTexts[LineBreakCount];

constexpr int toInt(Encoding encoding) { return static_cast<int>(encoding); }
constexpr int toInt(LineBreak lineBreak) { return static_cast<int>(lineBreak); }
constexpr bool isEncodingIndex(int index) { return index >= 0 && index < EncodingCount; }
constexpr bool isLineBreakCode(int code) { return code >= 0 && code < LineBreakCount; }
// A stored number outside the table reads as Default / CRLF.
constexpr Encoding encodingFromInt(int index)
{
    return isEncodingIndex(index) ? static_cast<Encoding>(index) : Encoding::Default;
}
constexpr LineBreak lineBreakFromInt(int code)
{
    return isLineBreakCode(code) ? static_cast<LineBreak>(code) : LineBreak::CRLF;
}

inline const char *encodingName(Encoding encoding)
{
    return EncodingNames[toInt(encodingFromInt(toInt(encoding)))];
}
inline const char *lineBreakName(LineBreak lineBreak)
{
    return LineBreakNames[toInt(lineBreakFromInt(toInt(lineBreak)))];
}
inline const char *lineBreakText(LineBreak lineBreak)
{
    return LineBreakTexts[toInt(lineBreakFromInt(toInt(lineBreak)))];
}

// The codec for an encoding index; index 0 (and anything out of range)
// gives the locale's codec.
// Index 1 is a cp932 codec (NEC and IBM extensions, every byte kept), also
// registered under "Shift-JIS" and the cp932 aliases. Safe from any thread.
QTextCodec *codecForIndex(int index);
inline QTextCodec *codecFor(Encoding encoding) { return codecForIndex(toInt(encoding)); }

// Call first thing in main(): sets UNICODEMAP_JP to "cp932" when empty or
// unset, appends ",cp932" when it lacks "cp932", and registers the cp932
// codec before anything can look "Shift-JIS" up by name.
void initJapaneseCodecs();

// Whether encoding's codec decodes every byte below 0x80 to the same
// character, alone and in any run of such bytes (UTF-8, Shift-JIS, EUC-JP;
// not ISO-2022-JP, whose escapes are such bytes). Checked once per codec.
bool decodesAsciiAsIs(Encoding encoding);
// The bytes widened into out, reusing its memory, when they are all below
// 0x80; false otherwise (out is then unspecified).
bool widenAscii(const char *begin, const char *end, QString &out);

// Appends text as UTF-8 to out, byte for byte what QString::toUtf8() gives
// (a surrogate without its partner becomes '?'), into out's own memory.
void appendUtf8(QByteArray &out, const QChar *text, int size);

// The settings that steer a guess. The caller reads them from its settings
// record; the defaults are the program's own.
struct DetectOptions {
    // Bytes read from the start of a file to guess from (codechksize).
    int sampleSize = 8192;
    // A sample with high bytes, no LF line breaks and none of 0x80, 0xFD-0xFF
    // is taken as Shift-JIS untested while it is no longer than this
    // (newfile/detectsize).
    int detectSize = 2048;
};

// What a document that cannot be read opens as (newfile/codeset, newfile/lb,
// newfile/bom).
struct DocumentDefaults {
    Encoding encoding = Encoding::ShiftJis;
    LineBreak lineBreak = LineBreak::CRLF;
    bool bom = false;
};

struct Detection {
    Encoding encoding = Encoding::ShiftJis;
    LineBreak lineBreak = LineBreak::CRLF;
    bool bom = false;   // the sample starts with a byte-order mark
};

// Guesses encoding (never Default), dominant line break and BOM from the
// first bytes of a file.
Detection detectTextEncoding(const char *data, uint32_t length,
                             const DetectOptions &options = DetectOptions());

// True when data is valid UTF-8 (strictly: no overlong forms or surrogates)
// holding at least one multi-byte character. A guess never beats such bytes,
// and a file of them is written in another encoding only when the user chose it.
bool isMultiByteUtf8(const char *data, qint64 size);

// The binary rule for a file's sample, the same for searching, documents and
// replacing: four zero bytes in a row, unless the sample starts with a UTF-32
// byte-order mark (UTF-32 text holds four zeros wherever a character such as
// U+3000 follows an ASCII one).
bool looksBinary(const char *data, qint64 size);

// For opening a document: reads the first options.sampleSize bytes of the
// file and guesses from them. No value for a binary file (looksBinary()); the
// defaults when the file cannot be read.
std::optional<Detection> detectDocumentEncoding(const QString &path,
                                                const DetectOptions &options = DetectOptions(),
                                                const DocumentDefaults &defaults = DocumentDefaults());

} // namespace TextEncoding

// The same guess with the stored numbers: returns the encoding index (1..8)
// and writes the line-break code and the BOM flag.
int detectTextEncoding(const char *data, uint32_t length, int &lineBreak, bool &bom,
                       const TextEncoding::DetectOptions &options = TextEncoding::DetectOptions());

// True when the code point lies outside every block a text file is expected
// to use; such a unit ends a UTF-16 or UTF-32 trial.
bool isUnlistedCodePoint(uint32_t codePoint);
