#pragma once

#include <QString>
#include <QTextCodec>

#include <cstdint>

// Encoding index: 0 "Default" (locale codec) .. 8 "UTF-32LE".
// Line-break code: 0 "CR", 1 "LF", 2 "CRLF".
namespace TextEncoding {

constexpr int EncodingCount = 9;
constexpr int LineBreakCount = 3;

extern const char *const EncodingNames[EncodingCount];
extern const char *const LineBreakNames[LineBreakCount];
extern const char *const LineBreakTexts[LineBreakCount];

// Special results of the two front ends.
constexpr int TooLarge = -1;
constexpr int Binary = -2;

// The codec for an encoding index; index 0 (and anything out of range)
// gives the locale's codec.
// Index 1 is a cp932 codec (NEC and IBM extensions, every byte kept), also
// registered under "Shift-JIS" and the cp932 aliases. Safe from any thread.
QTextCodec *codecForIndex(int index);

// Call first thing in main(): sets UNICODEMAP_JP to "cp932" when empty or
// unset, appends ",cp932" when it lacks "cp932", and registers the cp932
// codec before anything can look "Shift-JIS" up by name.
void initJapaneseCodecs();

} // namespace TextEncoding

// Guesses encoding (1..8), dominant line break and BOM from a sample.
int detectTextEncoding(const char *data, uint32_t length, int &lineBreak, bool &bom);
bool isUnlistedCodePoint(uint32_t codePoint);

// Search-engine front end: -1 too large, -2 binary, 0 unreadable, else 1..8.
int sniffFileEncoding(const QString &path, int &lineBreak);
// Document front end: -2 binary, else an encoding index (new-file defaults
// when the file cannot be read). The caller sets bom to false first.
int detectDocumentEncoding(const QString &path, int &lineBreak, bool &bom);
