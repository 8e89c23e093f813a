#include "grep/textencoding.h"

#include "grep/cp932codec.h"
#include "platform/filenames.h"
#include "platform/utf8.h"

#include <QByteArray>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

#include <algorithm>
#include <cstring>
#include <iterator>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

// One line per file detected: off unless a logging rule turns it on.
Q_LOGGING_CATEGORY(lcEncoding, "torbalo.encoding", QtInfoMsg)

namespace TextEncoding {

const char *const EncodingNames[EncodingCount] = {
    "Default", "Shift-JIS", "EUC-JP", "ISO 2022-JP", "UTF-8",
    "UTF-16BE", "UTF-16LE", "UTF-32BE", "UTF-32LE"};
const char *const LineBreakNames[LineBreakCount] = {"CR", "LF", "CRLF"};
const char *const LineBreakTexts[LineBreakCount] = {"\r", "\n", "\r\n"};

QTextCodec *codecForIndex(int index)
{
    if (index <= 0 || index >= EncodingCount)
        return Platform::textLocaleCodec();
    // Built once; the toolkit owns the codecs. Index 1 is our own cp932
    // codec so that every byte of a Windows Shift-JIS file survives.
    static QTextCodec *const codecs[EncodingCount] = {
        nullptr,
        new Cp932Codec,
        QTextCodec::codecForName(EncodingNames[2]),
        QTextCodec::codecForName(EncodingNames[3]),
        QTextCodec::codecForName(EncodingNames[4]),
        QTextCodec::codecForName(EncodingNames[5]),
        QTextCodec::codecForName(EncodingNames[6]),
        QTextCodec::codecForName(EncodingNames[7]),
        QTextCodec::codecForName(EncodingNames[8]),
    };
    return codecs[index] ? codecs[index] : Platform::textLocaleCodec();
}

bool decodesAsciiAsIs(Encoding encoding)
{
    if (encoding != Encoding::Utf8 && encoding != Encoding::ShiftJis && encoding != Encoding::EucJp)
        return false;
    static const auto asIs = [] {
        QVector<bool> same(EncodingCount, false);
        QByteArray bytes;
        QString chars;
        for (int b = 0; b < 0x80; ++b) {
            bytes += char(b);
            chars += QChar(b);
        }
        for (Encoding e : {Encoding::Utf8, Encoding::ShiftJis, Encoding::EucJp})
            same[toInt(e)] = codecFor(e)->toUnicode(bytes) == chars;
        return same;
    }();
    return asIs.at(toInt(encoding));
}

bool widenAscii(const char *begin, const char *end, QString &out)
{
    const int n = int(end - begin);
    out.resize(n);
    ushort *dst = reinterpret_cast<ushort *>(out.data());
    const char *p = begin;
#ifdef __SSE2__
    const __m128i zero = _mm_setzero_si128();
    for (; end - p >= 16; p += 16, dst += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        if (_mm_movemask_epi8(v) != 0)
            return false;
        _mm_storeu_si128(reinterpret_cast<__m128i *>(dst), _mm_unpacklo_epi8(v, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + 8), _mm_unpackhi_epi8(v, zero));
    }
#endif
    for (; p < end; ++p) {
        const uchar b = uchar(*p);
        if (b >= 0x80)
            return false;
        *dst++ = b;
    }
    return true;
}

void appendUtf8(QByteArray &out, const QChar *text, int size)
{
    const int start = out.size();
    out.resize(start + 3 * size);   // at most three bytes per UTF-16 unit
    uchar *dst = reinterpret_cast<uchar *>(out.data()) + start;
    const ushort *src = reinterpret_cast<const ushort *>(text);
    const ushort *const end = src + size;
    auto one = [&] {
        const ushort u = *src++;
        if (u < 0x80) {
            *dst++ = uchar(u);
        } else if (u < 0x800) {
            *dst++ = uchar(0xc0 | (u >> 6));
            *dst++ = uchar(0x80 | (u & 0x3f));
        } else if (!QChar::isSurrogate(u)) {
            *dst++ = uchar(0xe0 | (u >> 12));
            *dst++ = uchar(0x80 | ((u >> 6) & 0x3f));
            *dst++ = uchar(0x80 | (u & 0x3f));
        } else if (QChar::isHighSurrogate(u) && src < end && QChar::isLowSurrogate(*src)) {
            const uint c = QChar::surrogateToUcs4(u, *src++);
            *dst++ = uchar(0xf0 | (c >> 18));
            *dst++ = uchar(0x80 | ((c >> 12) & 0x3f));
            *dst++ = uchar(0x80 | ((c >> 6) & 0x3f));
            *dst++ = uchar(0x80 | (c & 0x3f));
        } else {
            *dst++ = '?';
        }
    };
#ifdef __SSE2__
    // Sixteen ASCII units at a time (most of a result's text); a run with
    // anything else goes unit by unit.
    const __m128i notAscii = _mm_set1_epi16(short(0xff80));
    while (end - src >= 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src + 8));
        const __m128i high = _mm_and_si128(_mm_or_si128(a, b), notAscii);
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(high, _mm_setzero_si128())) == 0xffff) {
            _mm_storeu_si128(reinterpret_cast<__m128i *>(dst), _mm_packus_epi16(a, b));
            src += 16;
            dst += 16;
            continue;
        }
        for (const ushort *const stop = src + 16; src < stop;)
            one();
    }
#endif
    while (src < end)
        one();
    out.resize(int(dst - reinterpret_cast<uchar *>(out.data())));
}

void initJapaneseCodecs()
{
    const QByteArray map = qgetenv("UNICODEMAP_JP");
    if (map.isEmpty())
        qputenv("UNICODEMAP_JP", QByteArrayLiteral("cp932"));
    else if (!map.contains("cp932"))
        qputenv("UNICODEMAP_JP", map + ",cp932");
    // Register the cp932 codec before anything looks "Shift-JIS" up by name,
    // or the toolkit would cache its own converter under that name.
    codecFor(Encoding::ShiftJis);
}

} // namespace TextEncoding

namespace {

// Inclusive ranges of code points a text file is expected to hold.
struct CodeRange {
    uint32_t from;
    uint32_t to;
};

constexpr CodeRange ListedRanges[] = {
    {0x0000, 0x083F},   {0x0900, 0x1AAF},   {0x1B00, 0x1BBF},   {0x1C00, 0x1C7F},
    {0x1CD0, 0x2FDF},   {0x2FF0, 0xA9DF},   {0xAA00, 0xAADF},   {0xABC0, 0x101FF},
    {0x1027F, 0x102DF}, {0x10300, 0x1034F}, {0x10380, 0x103DF}, {0x10400, 0x104AF},
    {0x10800, 0x1085F}, {0x108FF, 0x1093F}, {0x10A00, 0x10A7F}, {0x10AFF, 0x10B7F},
    {0x10BFF, 0x10C4F}, {0x10E5F, 0x10E7F}, {0x1107F, 0x110CF}, {0x11FFF, 0x1247F},
    {0x12FFF, 0x1342F}, {0x1D000, 0x1D24F}, {0x1D300, 0x1D37F}, {0x1D400, 0x1D7FF},
    {0x1F000, 0x1F09F}, {0x1F0FF, 0x1F2FF}, {0x20000, 0x2A6DF}, {0x2A700, 0x2B73F},
    {0x2F800, 0x2FA1F}, {0xE0000, 0xE007F}, {0xE0100, 0xE01EF}, {0xF0000, 0x10FFFF},
};

// Score of the UTF-16 trial: byte order given by the offset of the low byte.
bool utf16Trial(const uchar *p, uint32_t length, int lowOffset)
{
    const uint32_t units = length / 2;
    uint32_t score = 0;
    uint32_t penalty = 0;
    bool previousLowZero = false;
    for (uint32_t k = 0; k < units; ++k) {
        const uchar low = p[2 * k + lowOffset];
        const uchar high = p[2 * k + 1 - lowOffset];
        const uint32_t u = low + 256u * high;
        if (u == 0 || isUnlistedCodePoint(u))
            return false;
        if (u < 0x80) {
            score += 4;
        } else if (low >= 0x20 && low <= 0x7F && high >= 0x20 && high <= 0x7F) {
            score += 2;
            penalty += 1;
        } else if (u >= 0xD800 && u <= 0xDBFF) {
            penalty += 1;
        } else {
            score += 1;
        }
        if (low == 0 && previousLowZero)
            penalty += 1;
        previousLowZero = low == 0;
    }
    // Unsigned on purpose: the comparison is the detector's documented rule.
    return score - penalty > units;
}

bool utf32Trial(const uchar *p, uint32_t length, bool bigEndian)
{
    const uint32_t units = length / 4;
    uint32_t sum = 0;
    for (uint32_t k = 0; k < units; ++k) {
        const uchar *q = p + 4 * k;
        const uint32_t u = bigEndian
            ? (uint32_t(q[0]) << 24 | uint32_t(q[1]) << 16 | uint32_t(q[2]) << 8 | q[3])
            : (uint32_t(q[3]) << 24 | uint32_t(q[2]) << 16 | uint32_t(q[1]) << 8 | q[0]);
        if (isUnlistedCodePoint(u))
            return false;
        sum += u < 0x80 ? 4 : 1;
    }
    return sum > units;
}

// Structural UTF-8 check: overlong forms pass, and so does a sequence cut
// off by the end of the sample (the sample is only a prefix of the file).
//
// Read left to right, a lead byte of 0xC0-0xFD announces 1 to 5 bytes of
// 0x80-0xBF; any other use of those bytes, or a byte 0xFE or 0xFF, fails.
// The same holds when every byte is looked at on its own: byte j must be a
// continuation byte exactly when one of the five bytes before it is a lead
// whose sequence reaches j (a lead at j - k with at least k followers) and
// none of them may be 0xFE or 0xFF. That form needs no state, so sixteen
// bytes are checked at a time.
inline int followers(uchar b)
{
    return b < 0xC0 ? 0 : b < 0xE0 ? 1 : b < 0xF0 ? 2 : b < 0xF8 ? 3 : b < 0xFC ? 4 : 5;
}

inline bool byteFits(const uchar *p, uint32_t j)
{
    const uchar b = p[j];
    if (b >= 0xFE)
        return false;
    bool reached = false;
    for (uint32_t k = 1; k <= 5 && k <= j; ++k)
        reached |= followers(p[j - k]) >= int(k);
    return reached == ((b & 0xC0) == 0x80);
}

bool looksLikeUtf8(const uchar *p, uint32_t length)
{
    uint32_t j = 0;
    // The first bytes have fewer than five before them.
    for (; j < length && j < 16; ++j) {
        if (!byteFits(p, j))
            return false;
    }
#ifdef __SSE2__
    // x >= t for unsigned bytes: max(x, t) == x.
    const auto atLeast = [](__m128i x, __m128i t) { return _mm_cmpeq_epi8(_mm_max_epu8(x, t), x); };
    const __m128i lead1 = _mm_set1_epi8(char(0xC0));
    const __m128i lead2 = _mm_set1_epi8(char(0xE0));
    const __m128i lead3 = _mm_set1_epi8(char(0xF0));
    const __m128i lead4 = _mm_set1_epi8(char(0xF8));
    const __m128i lead5 = _mm_set1_epi8(char(0xFC));
    const __m128i topTwo = _mm_set1_epi8(char(0xC0));
    const __m128i follow = _mm_set1_epi8(char(0x80));
    const __m128i never = _mm_set1_epi8(char(0xFE));
    __m128i bad = _mm_setzero_si128();
    for (; length - j >= 16; j += 16) {
        const uchar *q = p + j;
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(q));
        __m128i reached = atLeast(_mm_loadu_si128(reinterpret_cast<const __m128i *>(q - 1)), lead1);
        reached = _mm_or_si128(reached, atLeast(_mm_loadu_si128(reinterpret_cast<const __m128i *>(q - 2)), lead2));
        reached = _mm_or_si128(reached, atLeast(_mm_loadu_si128(reinterpret_cast<const __m128i *>(q - 3)), lead3));
        reached = _mm_or_si128(reached, atLeast(_mm_loadu_si128(reinterpret_cast<const __m128i *>(q - 4)), lead4));
        reached = _mm_or_si128(reached, atLeast(_mm_loadu_si128(reinterpret_cast<const __m128i *>(q - 5)), lead5));
        const __m128i isFollow = _mm_cmpeq_epi8(_mm_and_si128(v, topTwo), follow);
        bad = _mm_or_si128(bad, _mm_or_si128(_mm_xor_si128(reached, isFollow), atLeast(v, never)));
        if ((j & 1023) == 0 && _mm_movemask_epi8(bad) != 0)
            return false;   // not UTF-8: most such samples show it early
    }
    if (_mm_movemask_epi8(bad) != 0)
        return false;
#endif
    for (; j < length; ++j) {
        if (!byteFits(p, j))
            return false;
    }
    return true;
}

// Strict UTF-8 (no overlong forms, surrogates or code points above
// U+10FFFF) that holds at least one multi-byte sequence. Japanese text in
// EUC-JP or Shift-JIS fails within a few characters: their kana lead bytes
// are never UTF-8 lead bytes. A sequence cut off by the end of the sample
// counts only when the sample may be the start of a longer file.
bool multiByteUtf8(const uchar *p, uint32_t length, bool prefix)
{
    bool multiByte = false;
    uint32_t i = 0;
    while (i < length) {
        // Runs of ASCII eight bytes at a time.
        if (length - i >= 8) {
            uint64_t word;
            std::memcpy(&word, p + i, 8);
            if ((word & 0x8080808080808080ull) == 0) {
                i += 8;
                continue;
            }
        }
        const int len = Utf8::sequenceAt(p + i, length - i);
        if (len == -1)
            return prefix && multiByte;
        if (len == 0)
            return false;
        multiByte = multiByte || len > 1;
        i += uint32_t(len);
    }
    return multiByte;
}

// Reads the first min(size, sampleSize) bytes; false when the read fails.
bool readSample(QFile &file, int sampleSize, QByteArray &sample)
{
    const qint64 want = qMin(file.size(), qint64(qMax(0, sampleSize)));
    sample.resize(int(qMax<qint64>(want, 0)));
    qint64 got = 0;
    while (got < want) {
        const qint64 n = file.read(sample.data() + got, want - got);
        if (n < 0)
            return false;
        if (n == 0)
            break; // the file shrank since its size was read
        got += n;
    }
    sample.truncate(int(got));
    return true;
}

// Only regular files are read: opening a named pipe would block for good.
bool openRegularFile(QFile &file)
{
    const QFileInfo info(file.fileName());
    if (info.exists() && !info.isFile())
        return false;
    return file.open(QIODevice::ReadOnly);
}

// What the detector needs to know about the bytes of a sample. It once kept
// a histogram of all 256 byte values; every file's sample passes through
// here, and these few facts are gathered much faster.
struct SampleStats {
    uint32_t lf = 0;
    uint32_t cr = 0;
    bool highBytes = false;      // a byte of 0x80 or above
    bool escape = false;         // 0x1B
    bool zero = false;           // 0x00
    bool occurs80orFD = false;   // 0x80, 0xFD, 0xFE or 0xFF
    bool outsideEuc = false;     // a byte of 0x7F-0xA0 other than 0x8E and 0x8F
};

inline void addByte(SampleStats &st, uchar b)
{
    st.lf += b == 0x0A;
    st.cr += b == 0x0D;
    st.escape |= b == 0x1B;
    st.zero |= b == 0x00;
    if (b >= 0x7F) {
        st.highBytes |= b >= 0x80;
        st.occurs80orFD |= b == 0x80 || b >= 0xFD;
        st.outsideEuc |= b <= 0xA0 && b != 0x8E && b != 0x8F;
    }
}

SampleStats sampleStats(const uchar *p, uint32_t length)
{
    SampleStats st;
    uint32_t i = 0;
#ifdef __SSE2__
    // Sixteen bytes at a time: line breaks are counted in byte lanes (summed
    // before a lane can overflow), the rest are flags gathered with OR.
    const __m128i lfByte = _mm_set1_epi8(0x0A);
    const __m128i crByte = _mm_set1_epi8(0x0D);
    const __m128i escByte = _mm_set1_epi8(0x1B);
    const __m128i zeroes = _mm_setzero_si128();
    const __m128i b80 = _mm_set1_epi8(char(0x80));
    const __m128i bFD = _mm_set1_epi8(char(0xFD));
    const __m128i b7F = _mm_set1_epi8(0x7F);
    const __m128i span = _mm_set1_epi8(0xA0 - 0x7F);
    const __m128i b8E = _mm_set1_epi8(char(0x8E));
    const __m128i b8F = _mm_set1_epi8(char(0x8F));
    __m128i high = zeroes, esc = zeroes, zero = zeroes, rare = zeroes, outside = zeroes;
    uint64_t lf = 0;
    uint64_t cr = 0;
    while (length - i >= 16) {
        __m128i lfLanes = zeroes;
        __m128i crLanes = zeroes;
        for (int round = 0; round < 255 && length - i >= 16; ++round, i += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i));
            lfLanes = _mm_sub_epi8(lfLanes, _mm_cmpeq_epi8(v, lfByte));
            crLanes = _mm_sub_epi8(crLanes, _mm_cmpeq_epi8(v, crByte));
            high = _mm_or_si128(high, v);
            esc = _mm_or_si128(esc, _mm_cmpeq_epi8(v, escByte));
            zero = _mm_or_si128(zero, _mm_cmpeq_epi8(v, zeroes));
            // v >= 0xFD unsigned: max(v, 0xFD) == v.
            rare = _mm_or_si128(rare, _mm_or_si128(_mm_cmpeq_epi8(v, b80),
                                                   _mm_cmpeq_epi8(_mm_max_epu8(v, bFD), v)));
            // 0x7F <= v <= 0xA0: v - 0x7F (wrapping) is at most 0x21.
            const __m128i d = _mm_sub_epi8(v, b7F);
            const __m128i inSpan = _mm_cmpeq_epi8(_mm_min_epu8(d, span), d);
            const __m128i shift = _mm_or_si128(_mm_cmpeq_epi8(v, b8E), _mm_cmpeq_epi8(v, b8F));
            outside = _mm_or_si128(outside, _mm_andnot_si128(shift, inSpan));
        }
        const __m128i lfSum = _mm_sad_epu8(lfLanes, zeroes);
        const __m128i crSum = _mm_sad_epu8(crLanes, zeroes);
        lf += uint64_t(_mm_cvtsi128_si32(lfSum)) + uint64_t(_mm_cvtsi128_si32(_mm_srli_si128(lfSum, 8)));
        cr += uint64_t(_mm_cvtsi128_si32(crSum)) + uint64_t(_mm_cvtsi128_si32(_mm_srli_si128(crSum, 8)));
    }
    st.lf = uint32_t(lf);
    st.cr = uint32_t(cr);
    st.highBytes = _mm_movemask_epi8(high) != 0;
    st.escape = _mm_movemask_epi8(esc) != 0;
    st.zero = _mm_movemask_epi8(zero) != 0;
    st.occurs80orFD = _mm_movemask_epi8(rare) != 0;
    st.outsideEuc = _mm_movemask_epi8(outside) != 0;
#endif
    for (; i < length; ++i)
        addByte(st, p[i]);
    return st;
}

// What the zero bytes of a sample say about UTF-16 without BOM.
struct Utf16Shape {
    bool plausible = false;   // worth the UTF-16 trials
    bool bigEndianFirst = false;
};

// Text in UTF-16 has a zero in the high byte of every ASCII character, line
// breaks included, so a real UTF-16 sample holds a fair number of zeros; one
// stray zero in eight-bit text is no such evidence, though it can tip the
// trials' score (which rates pairs of ASCII bytes as plausible characters).
//
// The byte order is told by the line breaks: units U+000A and U+000D in one
// order are U+0A00 and U+0D00 in the other. Otherwise a big-endian text that
// holds a character such as U+3000 or U+4E00 (which reads as ASCII in the
// other order and scores high) passed the little-endian trial first.
Utf16Shape utf16Shape(const uchar *p, uint32_t length, bool highBytes)
{
    uint64_t even = 0;
    uint64_t odd = 0;
    uint64_t breaksLe = 0;
    uint64_t breaksBe = 0;
    for (uint32_t i = 0; i + 1 < length; i += 2) {
        const uchar a = p[i];
        const uchar b = p[i + 1];
        even += a == 0;
        odd += b == 0;
        breaksLe += b == 0 && (a == 0x0A || a == 0x0D);
        breaksBe += a == 0 && (b == 0x0A || b == 0x0D);
    }
    Utf16Shape shape;
    shape.bigEndianFirst = breaksBe > breaksLe;
    const uint64_t units = length / 2;
    const uint64_t major = qMax(even, odd);
    const uint64_t minor = qMin(even, odd);
    if (!highBytes) {
        // Seven-bit apart from its zeros: as UTF-16 that is ASCII text (other
        // characters bring high bytes), with a zero in about every other
        // byte, all on the same side.
        shape.plausible = major * 4 >= units && minor * 4 <= major;
    } else {
        // Japanese text in UTF-16 has few zeros, and on both sides: line
        // breaks and ASCII on one, the ideographic space U+3000 and kanji
        // such as U+4E00 on the other. A single zero decides only in a sample
        // so short that it is a sizeable share of it.
        shape.plausible = major * 16 >= units || (major >= 2 && major * 1024 >= units);
    }
    return shape;
}

} // namespace

bool isUnlistedCodePoint(uint32_t codePoint)
{
    const auto it = std::upper_bound(std::begin(ListedRanges), std::end(ListedRanges), codePoint,
                                     [](uint32_t v, const CodeRange &r) { return v < r.from; });
    if (it == std::begin(ListedRanges))
        return true;
    return codePoint > std::prev(it)->to;
}

namespace TextEncoding {

Detection detectTextEncoding(const char *data, uint32_t length, const DetectOptions &options)
{
    Detection found;   // Shift-JIS, CRLF, no BOM
    if (length <= 4 || !data)
        return found;
    const uchar *p = reinterpret_cast<const uchar *>(data);

    const SampleStats st = sampleStats(p, length);
    const bool highBytes = st.highBytes;

    // Compared in 64 bits so that no count can wrap.
    const uint64_t lf = st.lf;
    const uint64_t cr = st.cr;
    if (cr > 2 * lf)
        found.lineBreak = LineBreak::CR;
    else if (lf > 2 * cr)
        found.lineBreak = LineBreak::LF;
    else
        found.lineBreak = LineBreak::CRLF;

    const auto withBom = [&found](Encoding encoding) {
        found.encoding = encoding;
        found.bom = true;
        return found;
    };
    if (p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF)
        return withBom(Encoding::Utf8);
    if (p[0] == 0x00 && p[1] == 0x00 && p[2] == 0xFE && p[3] == 0xFF)
        return withBom(Encoding::Utf32Be);
    if (p[0] == 0xFF && p[1] == 0xFE && p[2] == 0x00 && p[3] == 0x00)
        return withBom(Encoding::Utf32Le);
    if (p[0] == 0xFE && p[1] == 0xFF)
        return withBom(Encoding::Utf16Be);
    if (p[0] == 0xFF && p[1] == 0xFE)
        return withBom(Encoding::Utf16Le);

    const auto guess = [&found](Encoding encoding) {
        found.encoding = encoding;
        return found;
    };
    if (!highBytes && st.escape)
        return guess(Encoding::Iso2022Jp);

    if (st.zero) {
        const Utf16Shape shape = utf16Shape(p, length, highBytes);
        if (shape.plausible) {
            const int first = shape.bigEndianFirst ? 1 : 0;   // offset of the low byte
            for (int lowOffset : {first, 1 - first}) {
                if (utf16Trial(p, length, lowOffset))
                    return guess(lowOffset == 0 ? Encoding::Utf16Le : Encoding::Utf16Be);
            }
        }
        if (utf32Trial(p, length, false))
            return guess(Encoding::Utf32Le);
        if (utf32Trial(p, length, true))
            return guess(Encoding::Utf32Be);
    }

    // Valid UTF-8 with multi-byte characters is UTF-8, whatever the line
    // breaks or the bytes it uses: the rules below would take a Latin or
    // typographic character such as "\xC2\xA9" for EUC-JP.
    if (highBytes && multiByteUtf8(p, length, int64_t(length) >= int64_t(options.sampleSize)))
        return guess(Encoding::Utf8);

    const bool lfBreaks = found.lineBreak == LineBreak::LF;
    if (!highBytes)
        return guess(lfBreaks ? Encoding::Utf8 : Encoding::ShiftJis);

    const bool worthTesting = int64_t(length) > int64_t(options.detectSize) || lfBreaks || st.occurs80orFD;
    if (!worthTesting)
        return guess(Encoding::ShiftJis);

    // EUC-JP uses no byte of 0x7F-0x8D or 0x90-0xA0 (0x8E and 0x8F are its
    // single-shift bytes); Shift-JIS and UTF-8 text almost always does.
    if (!st.outsideEuc)
        return guess(Encoding::EucJp);

    if (looksLikeUtf8(p, length))
        return guess(Encoding::Utf8);
    // Not UTF-8, whatever the line break: Shift-JIS files with LF are common.
    return guess(Encoding::ShiftJis);
}

std::optional<Detection> detectDocumentEncoding(const QString &path, const DetectOptions &options,
                                                const DocumentDefaults &defaults)
{
    QFile file(path);
    QByteArray sample;
    if (!openRegularFile(file) || !readSample(file, options.sampleSize, sample)) {
        Detection fallback;
        fallback.encoding = defaults.encoding;
        fallback.lineBreak = defaults.lineBreak;
        fallback.bom = defaults.bom;
        return fallback;
    }
    file.close();
    if (looksBinary(sample.constData(), sample.size()))
        return std::nullopt;
    const Detection found = detectTextEncoding(sample.constData(), uint32_t(sample.size()), options);
    qCDebug(lcEncoding) << "AutoDetection" << toInt(found.encoding) << "BOM=" << found.bom;
    return found;
}

bool isMultiByteUtf8(const char *data, qint64 size)
{
    return data && size > 0 && size <= qint64(UINT32_MAX)
           && multiByteUtf8(reinterpret_cast<const uchar *>(data), uint32_t(size), false);
}

bool looksBinary(const char *data, qint64 size)
{
    if (size >= 4 && (std::memcmp(data, "\x00\x00\xFE\xFF", 4) == 0
                      || std::memcmp(data, "\xFF\xFE\x00\x00", 4) == 0))
        return false;
    // Text seldom holds a zero byte at all, so memchr skips over it much
    // faster than a search for all four.
    const char *end = data + size;
    for (const char *p = data; end - p >= 4;) {
        p = static_cast<const char *>(std::memchr(p, 0, size_t(end - p - 3)));
        if (!p)
            return false;
        if (p[1] == 0 && p[2] == 0 && p[3] == 0)
            return true;
        ++p;
    }
    return false;
}

} // namespace TextEncoding

int detectTextEncoding(const char *data, uint32_t length, int &lineBreak, bool &bom,
                       const TextEncoding::DetectOptions &options)
{
    const TextEncoding::Detection found = TextEncoding::detectTextEncoding(data, length, options);
    lineBreak = TextEncoding::toInt(found.lineBreak);
    bom = found.bom;
    return TextEncoding::toInt(found.encoding);
}
