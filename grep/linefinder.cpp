/*
 * Finds line ends by scanning blocks with SSE2 where it is available and finishing the rest one
 * unit at a time; without SSE2 the scalar loops do all the work and give the same results. Decoded
 * text goes through findLineBreak, which LineCursor calls once per line. The byte functions work
 * on raw pointers and know only CR and LF, so countLineBreaks can also report lead bytes that hint
 * at further breaks.
 */
#include "grep/linefinder.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace LineFinder {

int findLineBreak(const QChar *data, int from, int size)
{
    int i = from;
#ifdef __SSE2__
    // Eight code units at a time; most lines are longer than that.
    const __m128i lf = _mm_set1_epi16('\n');
    const __m128i cr = _mm_set1_epi16('\r');
    const __m128i ps = _mm_set1_epi16(short(0x2029));
    const __m128i f0 = _mm_set1_epi16(short(0xFDD0));
    const __m128i f1 = _mm_set1_epi16(short(0xFDD1));
    for (; size - i >= 8; i += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + i));
        const __m128i hit = _mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi16(v, lf), _mm_cmpeq_epi16(v, cr)),
            _mm_or_si128(_mm_cmpeq_epi16(v, ps),
                         _mm_or_si128(_mm_cmpeq_epi16(v, f0), _mm_cmpeq_epi16(v, f1))));
        const int mask = _mm_movemask_epi8(hit);
        // The mask has two bits per code unit: a break in unit 3 sets bits 6 and 7, so the lowest
        // set bit, 6, halves to 3.
        if (mask != 0)
            return i + __builtin_ctz(unsigned(mask)) / 2;
    }
#endif
    while (i < size && !isLineBreak(data[i].unicode()))
        ++i;
    return i;
}

bool LineCursor::next(int &start, int &end)
{
    if (done)
        return false;
    start = pos;
    int i = findLineBreak(data, pos, size);
    end = i;
    if (i == size) {
        // Reaching the end still yields a line, perhaps an empty one: "a\n" gives [0,1) and then
        // [2,2), and an empty text gives one empty line.
        done = true;
    } else {
        if (data[i] == QLatin1Char('\r') && i + 1 < size && data[i + 1] == QLatin1Char('\n'))
            ++i;
        pos = i + 1;
    }
    return true;
}

namespace {

template <bool Leads>
int countBreaks(const char *p, const char *end, bool &leadSeen)
{
    int n = 0;
#ifdef __SSE2__
    // Per byte lane: +1 for LF, +1 for CR, -1 for a CR followed by LF, so a
    // lane gains at most 1 per step; the lanes are summed before they overflow.
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i e2 = _mm_set1_epi8(char(0xE2));
    const __m128i ef = _mm_set1_epi8(char(0xEF));
    const __m128i zero = _mm_setzero_si128();
    __m128i lanes = zero;
    __m128i leads = zero;
    int steps = 0;
    auto sumLanes = [&] {
        const __m128i sums = _mm_sad_epu8(lanes, zero);
        n += _mm_cvtsi128_si32(sums) + _mm_cvtsi128_si32(_mm_srli_si128(sums, 8));
        lanes = zero;
        steps = 0;
    };
    // More than 16 bytes must remain, not just 16, because the load at p + 1 reads p[16].
    for (; end - p > 16; p += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        const __m128i after = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 1));
        const __m128i crs = _mm_cmpeq_epi8(v, cr);
        lanes = _mm_sub_epi8(lanes, _mm_cmpeq_epi8(v, lf));
        lanes = _mm_sub_epi8(lanes, crs);
        // A compare yields -1 per match, so subtracting counts up and adding takes back. For CR LF
        // the CR's lane nets 0 and the LF counts 1, even when the LF is the first byte of the next
        // block or of the scalar tail.
        lanes = _mm_add_epi8(lanes, _mm_and_si128(crs, _mm_cmpeq_epi8(after, lf)));
        if (Leads)
            leads = _mm_or_si128(leads, _mm_or_si128(_mm_cmpeq_epi8(v, e2), _mm_cmpeq_epi8(v, ef)));
        // A byte lane holds at most 255, so it is emptied into n after that many steps.
        if (++steps == 255)
            sumLanes();
    }
    sumLanes();
    if (Leads && _mm_movemask_epi8(leads) != 0)
        leadSeen = true;
#endif
    for (; p < end; ++p) {
        if (*p == '\n') {
            ++n;
        } else if (*p == '\r') {
            ++n;
            if (p + 1 < end && p[1] == '\n')
                ++p;
        } else if (Leads && (uchar(*p) == 0xE2 || uchar(*p) == 0xEF)) {
            leadSeen = true;
        }
    }
    return n;
}

} // namespace

int countLineBreaks(const char *p, const char *end, bool *utf8Leads)
{
    bool unused = false;
    if (!utf8Leads)
        return countBreaks<false>(p, end, unused);
    *utf8Leads = false;
    return countBreaks<true>(p, end, *utf8Leads);
}

const char *findLineBreakByte(const char *p, const char *end)
{
#ifdef __SSE2__
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i cr = _mm_set1_epi8('\r');
    // Nothing is read past the block here, so exactly 16 bytes are enough.
    for (; end - p >= 16; p += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        const int m = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(v, cr)));
        if (m)
            return p + __builtin_ctz(unsigned(m));
    }
#endif
    while (p < end && *p != '\n' && *p != '\r')
        ++p;
    return p;
}

const char *lineStartByte(const char *from, const char *at)
{
    // The bound is tested first, so at[-1] is never read before from.
    while (at > from && at[-1] != '\n' && at[-1] != '\r')
        --at;
    return at;
}

const char *nextLineByte(const char *lineEnd, const char *end)
{
    if (lineEnd >= end)
        return end;
    // In "a\r\nb" a lineEnd of 1 leads to 3; a lone CR or LF is stepped over by one byte.
    return lineEnd + ((*lineEnd == '\r' && lineEnd + 1 < end && lineEnd[1] == '\n') ? 2 : 1);
}

} // namespace LineFinder
