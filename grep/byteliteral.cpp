#include "grep/byteliteral.h"

#include "grep/linefinder.h"

#include <atomic>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#include <immintrin.h>
#endif

namespace {

// How common a byte is in source code and text (higher is more common);
// only the order matters. The ASCII order was counted over C headers,
// Python sources and package documentation: "_", for one, is among the
// five most common bytes of source code, so a needle's rarer letters are
// looked for instead.
int textFrequency(unsigned char c)
{
    if (c >= 0x80 || c == 0)
        return 200;   // multibyte characters; zero bytes of UTF-16 text
    static const char byUse[] =
        " ets_nioarcld\npShfu/mE)(,T*ONgICLRkbyA.P0><\"1-:#vx'2wDM5F=9X;G3UB4j[]`86KH7V\t\\Yz{q}WJ&@|+QZ!$%?~^\r";
    const char *at = c ? std::strchr(byUse, c) : nullptr;
    return at ? 250 - int(at - byUse) * 2 : 10;   // other control bytes: rarer still
}

inline bool isAsciiLetter(unsigned char c)
{
    return (c | 0x20) >= 'a' && (c | 0x20) <= 'z';
}

inline unsigned char lowerAscii(unsigned char c)
{
    return isAsciiLetter(c) ? (c | 0x20) : c;
}

bool equalCaseless(const char *a, const char *lowered, int n)
{
    for (int i = 0; i < n; ++i) {
        if (lowerAscii(uchar(a[i])) != uchar(lowered[i]))
            return false;
    }
    return true;
}

// The first byte in [p, end) that is c in either case (c a lower-case letter).
const char *findEitherCase(const char *p, const char *end, unsigned char c)
{
#ifdef __SSE2__
    const __m128i bit = _mm_set1_epi8(0x20);
    const __m128i want = _mm_set1_epi8(char(c));
    for (; end - p >= 16; p += 16) {
        const __m128i v = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p)), bit);
        const int m = _mm_movemask_epi8(_mm_cmpeq_epi8(v, want));
        if (m)
            return p + __builtin_ctz(unsigned(m));
    }
#endif
    for (; p < end; ++p) {
        if ((uchar(*p) | 0x20) == c)
            return p;
    }
    return nullptr;
}

} // namespace

Needle::Needle(const QByteArray &b, bool caseless_) : bytes(b), caseless(caseless_)
{
    if (caseless) {
        for (char &c : bytes)
            c = char(lowerAscii(uchar(c)));
    }
    // Either case of a letter is looked for at once, so the lower case's
    // frequency stands for both. The two least likely bytes, at different
    // places, are looked for together.
    for (int i = 1; i < bytes.size(); ++i) {
        if (textFrequency(uchar(bytes[i])) < textFrequency(uchar(bytes[rare])))
            rare = i;
    }
    second = rare == 0 ? (bytes.size() > 1 ? 1 : 0) : 0;
    for (int i = 0; i < bytes.size(); ++i) {
        if (i != rare && textFrequency(uchar(bytes[i])) < textFrequency(uchar(bytes[second])))
            second = i;
    }
}

bool Needle::matchesAt(const char *start) const
{
    const int m = bytes.size();
    return caseless ? equalCaseless(start, bytes.constData(), m)
                    : std::memcmp(start, bytes.constData(), size_t(m)) == 0;
}

namespace {
std::atomic<bool> sse2Only{false};
}

void Needle::limitToSse2(bool limit)
{
    sse2Only.store(limit, std::memory_order_relaxed);
}

#ifdef __SSE2__
bool Needle::useAvx2()
{
    static const bool has = __builtin_cpu_supports("avx2");
    return has && !sse2Only.load(std::memory_order_relaxed);
}

// The loop below, thirty-two places at a time. Returns the match, or end
// when there is none; places too near the end for a full load are compared
// one by one.
__attribute__((target("avx2")))
const char *Needle::scanPairAvx2(const char *p, const char *end, const char *last) const
{
    const char *n = bytes.constData();
    const unsigned char b1 = uchar(n[rare]);
    const unsigned char b2 = uchar(n[second]);
    const __m256i want1 = _mm256_set1_epi8(char(b1));
    const __m256i want2 = _mm256_set1_epi8(char(b2));
    const __m256i bit1 = _mm256_set1_epi8(caseless && isAsciiLetter(b1) ? 0x20 : 0);
    const __m256i bit2 = _mm256_set1_epi8(caseless && isAsciiLetter(b2) ? 0x20 : 0);
    const int reach = qMax(rare, second) + 32;
    for (; end - p >= reach; p += 32) {
        const __m256i v1 = _mm256_or_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(p + rare)), bit1);
        const __m256i v2 = _mm256_or_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(p + second)), bit2);
        unsigned mask = unsigned(_mm256_movemask_epi8(
            _mm256_and_si256(_mm256_cmpeq_epi8(v1, want1), _mm256_cmpeq_epi8(v2, want2))));
        while (mask) {
            const char *start = p + __builtin_ctz(mask);
            if (start <= last && matchesAt(start))
                return start;
            mask &= mask - 1;
        }
    }
    for (; p <= last; ++p) {
        if (matchesAt(p))
            return p;
    }
    return end;
}
#endif

const char *Needle::find(const char *from, const char *end) const
{
    const int m = bytes.size();
    if (m == 0 || end - from < m)
        return m == 0 ? from : nullptr;
    const char *n = bytes.constData();
    const char *last = end - m;   // the last place the needle can start
    const char *p = from;
#ifdef __SSE2__
    if (m > 1 && useAvx2()) {
        p = scanPairAvx2(p, end, last);
        if (p != end)
            return p;
        return nullptr;
    }
    if (m > 1) {
        // Sixteen places at a time: a place is looked at closely only when
        // both chosen bytes are where the needle has them (a single byte,
        // even a rare one, such as "_" in source code, is often everywhere).
        const unsigned char b1 = uchar(n[rare]);
        const unsigned char b2 = uchar(n[second]);
        const bool fold1 = caseless && isAsciiLetter(b1);
        const bool fold2 = caseless && isAsciiLetter(b2);
        const __m128i want1 = _mm_set1_epi8(char(b1));
        const __m128i want2 = _mm_set1_epi8(char(b2));
        const __m128i bit1 = _mm_set1_epi8(fold1 ? 0x20 : 0);
        const __m128i bit2 = _mm_set1_epi8(fold2 ? 0x20 : 0);
        const int reach = qMax(rare, second) + 16;
        for (; end - p >= reach; p += 16) {
            const __m128i v1 = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p + rare)), bit1);
            const __m128i v2 = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p + second)), bit2);
            unsigned mask = unsigned(_mm_movemask_epi8(
                _mm_and_si128(_mm_cmpeq_epi8(v1, want1), _mm_cmpeq_epi8(v2, want2))));
            while (mask) {
                const char *start = p + __builtin_ctz(mask);
                if (start <= last && matchesAt(start))
                    return start;
                mask &= mask - 1;
            }
        }
    }
#endif
    if (caseless) {
        const unsigned char r = uchar(n[rare]);
        while (p <= last) {
            const char *hit = isAsciiLetter(r)
                ? findEitherCase(p + rare, last + rare + 1, r)
                : static_cast<const char *>(std::memchr(p + rare, r, size_t(last - p) + 1));
            if (!hit)
                return nullptr;
            const char *start = hit - rare;
            if (matchesAt(start))
                return start;
            p = start + 1;
        }
        return nullptr;
    }
    while (p <= last) {
        const void *hit = std::memchr(p + rare, n[rare], size_t(last - p) + 1);
        if (!hit)
            return nullptr;
        const char *start = static_cast<const char *>(hit) - rare;
        if (std::memcmp(start, n, size_t(m)) == 0)
            return start;
        p = start + 1;
    }
    return nullptr;
}

ByteLiteral ByteLiteral::fromText(const QString &l, bool caseless)
{
    ByteLiteral b;
    b.caseless = caseless;
    b.utf8 = Needle(l.toUtf8(), caseless);
    if (!caseless) {
        QByteArray be(2 * l.size(), Qt::Uninitialized);
        QByteArray le(2 * l.size(), Qt::Uninitialized);
        for (int i = 0; i < l.size(); ++i) {
            const ushort u = l.at(i).unicode();
            be[2 * i] = le[2 * i + 1] = char(u >> 8);
            be[2 * i + 1] = le[2 * i] = char(u & 0xff);
        }
        b.utf16be = Needle(be);
        b.utf16le = Needle(le);
    }
    // Printable ASCII except "\\" and "~" (which some Shift-JIS tables map
    // elsewhere) is the same byte in Shift-JIS and EUC-JP, and no other byte
    // sequence decodes to it.
    b.asciiSafe = true;
    b.utf8Safe = true;
    b.breakFree = true;
    for (const QChar c : l) {
        const ushort u = c.unicode();
        if (LineFinder::isLineBreak(u))
            b.breakFree = false;
        if (u < 0x20 || u > 0x7d || u == '\\')
            b.asciiSafe = false;
        if (u == 0xfffd || c.isSurrogate())
            b.utf8Safe = false;
    }
    return b;
}

bool ByteLiteral::occursIn(const QByteArray &bytes) const
{
    return utf8.find(bytes.constData(), bytes.constData() + bytes.size()) != nullptr;
}

bool ByteLiteral::occursAtEvenIn(const QByteArray &bytes, const Needle &unit)
{
    // A UTF-16 text holds the literal only where its code units start at an
    // even byte offset (a BOM is two bytes, so it keeps the parity).
    const char *base = bytes.constData();
    const char *end = base + bytes.size();
    for (const char *from = base; from < end;) {
        const char *hit = unit.find(from, end);
        if (!hit)
            return false;
        if ((hit - base) % 2 == 0)
            return true;
        from = hit + 1;
    }
    return false;
}

namespace ByteLiterals {

namespace {

inline bool separatorAt(const char *p, const char *end)
{
    if (end - p < 3)
        return false;
    const uchar a = uchar(p[0]), b = uchar(p[1]), c = uchar(p[2]);
    return (a == 0xE2 && b == 0x80 && c == 0xA9)                    // U+2029
        || (a == 0xEF && b == 0xB7 && (c == 0x90 || c == 0x91));   // U+FDD0, U+FDD1
}

} // namespace

// One pass for the three UTF-8 characters that end a line besides CR and LF;
// most files hold neither of their lead bytes and are passed over at once.
bool holdsUtf8LineSeparator(const char *p, const char *end)
{
#ifdef __SSE2__
    const __m128i e2 = _mm_set1_epi8(char(0xE2));
    const __m128i ef = _mm_set1_epi8(char(0xEF));
    for (; end - p >= 16; p += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        unsigned mask = unsigned(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, e2), _mm_cmpeq_epi8(v, ef))));
        while (mask) {
            if (separatorAt(p + __builtin_ctz(mask), end))
                return true;
            mask &= mask - 1;
        }
    }
#endif
    for (; p < end; ++p) {
        if (separatorAt(p, end))
            return true;
    }
    return false;
}

bool mayHold(TextEncoding::Encoding encoding, const QByteArray &raw, const QVector<ByteLiteral> &literals)
{
    // In UTF-8, Shift-JIS, EUC-JP and UTF-16 a literal can only be in the
    // text if its bytes are in the file. The UTF-16 codecs pass code units
    // through unchanged (only a leading BOM is dropped).
    using TextEncoding::Encoding;
    const bool utf8 = encoding == Encoding::Utf8;
    const bool ascii = encoding == Encoding::ShiftJis || encoding == Encoding::EucJp;
    const bool utf16be = encoding == Encoding::Utf16Be;
    const bool utf16le = encoding == Encoding::Utf16Le;
    if (literals.isEmpty() || !(utf8 || ascii || utf16be || utf16le))
        return true;
    for (const ByteLiteral &l : literals) {
        if (ascii ? !l.asciiSafe : !l.utf8Safe)
            return true;   // cannot be ruled out by bytes
        if (utf8 || ascii) {
            if (l.occursIn(raw))
                return true;
        } else if (l.caseless) {
            return true;   // caseless needles are byte-wide
        } else if (ByteLiteral::occursAtEvenIn(raw, utf16be ? l.utf16be : l.utf16le)) {
            return true;
        }
    }
    return false;
}

bool asciiCompatibleSample(const char *data, int sampleBytes)
{
    if (sampleBytes <= 0)
        return true;   // nothing to guess from: taken as Shift-JIS
    const uchar first = uchar(data[0]);
    if (sampleBytes >= 2 && (first == 0xFE || first == 0xFF))
        return false;
    return !std::memchr(data, 0, size_t(sampleBytes)) && !std::memchr(data, 0x1B, size_t(sampleBytes));
}

bool sameInAsciiCompatible(const QVector<ByteLiteral> &literals)
{
    if (literals.isEmpty())
        return false;
    for (const ByteLiteral &l : literals) {
        if (!l.asciiSafe || !l.utf8Safe)
            return false;
    }
    return true;
}

// In UTF-8, Shift-JIS and EUC-JP a CR or LF byte is always a line break of
// its own, decoding stops cleanly after it and starts afresh at the next
// byte, so a line decoded on its own (with its break) is exactly that line
// of the whole file's text. UTF-8 has three more characters that end a line
// (U+2029, U+FDD0, U+FDD1); a file holding one is decoded whole.
bool linesFromBytes(TextEncoding::Encoding encoding, const QByteArray &raw, const QVector<ByteLiteral> &literals)
{
    using TextEncoding::Encoding;
    const bool utf8 = encoding == Encoding::Utf8;
    const bool ascii = encoding == Encoding::ShiftJis || encoding == Encoding::EucJp;
    if (literals.isEmpty() || !(utf8 || ascii))
        return false;
    for (const ByteLiteral &l : literals) {
        if ((ascii ? !l.asciiSafe : !l.utf8Safe) || !l.breakFree)
            return false;
    }
    return !utf8 || !holdsUtf8LineSeparator(raw.constData(), raw.constData() + raw.size());
}

} // namespace ByteLiterals
