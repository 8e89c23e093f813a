/*
 * Converts between CP932 bytes and UTF-16 by table lookup. The constructor fills the single-byte
 * table first, then takes the double-byte pairs from iconv; afterwards the conversions only read
 * the tables and keep nothing between calls but what the caller's state holds. Decoding picks a
 * table by the class of each byte, while encoding uses one reverse table for both code lengths. In
 * the tables 0 means unmapped, so U+0000 needs its own handling.
 */
#include "grep/cp932codec.h"

#include <QtGlobal>

#include <iconv.h>

namespace {

constexpr int LeadCount = 60;   // 0x81-0x9F and 0xE0-0xFC
// Trails run from 0x40 to 0xFC, 189 columns; the one for 0x7F is no trail byte and stays 0.
constexpr int TrailCount = 0xFD - 0x40;

inline bool isLead(uchar b)
{
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

inline bool isTrail(uchar b)
{
    return b >= 0x40 && b <= 0xFC && b != 0x7F;
}

inline int leadIndex(uchar b)
{
    // Closes the gap between the two lead ranges: 0x9F gives 30, 0xE0 gives 31 and 0xFC gives 59,
    // the last row.
    return b <= 0x9F ? b - 0x81 : b - 0xE0 + 31;
}

// Runs one short conversion; returns the number of bytes written or -1.
int convertOnce(iconv_t cd, const char *in, size_t inLen, char *out, size_t outLen)
{
    // Puts the descriptor back in its initial state, so a failed conversion cannot affect the next
    // one.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char *inPtr = const_cast<char *>(in);
    char *outPtr = out;
    size_t inLeft = inLen;
    size_t outLeft = outLen;
    if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == size_t(-1) || inLeft != 0)
        return -1;
    return int(outLen - outLeft);
}

} // namespace

Cp932Codec::Cp932Codec()
    : m_double(LeadCount * TrailCount, 0), m_fromUnicode(0x10000, 0)
{
    for (int b = 0; b < 0x80; ++b)
        m_single[b] = ushort(b);
    for (int b = 0x80; b < 0x100; ++b)
        m_single[b] = 0;
    // Half-width katakana lie in one run: 0xA1 gives U+FF61 and 0xDF gives U+FF9F.
    for (int b = 0xA1; b <= 0xDF; ++b)
        m_single[b] = ushort(0xFF61 + b - 0xA1);
    // Windows' best-fit entries for the bytes cp932 leaves undefined.
    m_single[0x80] = 0x0080;
    m_single[0xA0] = 0xF8F0;
    m_single[0xFD] = 0xF8F1;
    m_single[0xFE] = 0xF8F2;
    m_single[0xFF] = 0xF8F3;
    // Must run before buildFromIconv(), which leaves filled entries alone, so a character with a
    // single-byte code keeps it.
    for (int b = 1; b < 0x100; ++b) {
        if (m_single[b] != 0)
            m_fromUnicode[m_single[b]] = ushort(b);
    }
    buildFromIconv();
}

void Cp932Codec::buildFromIconv()
{
    iconv_t dec = iconv_open("UTF-16LE", "CP932");
    iconv_t enc = iconv_open("CP932", "UTF-16LE");
    if (dec == iconv_t(-1) || enc == iconv_t(-1)) {
        qWarning("Cp932Codec: the C library offers no CP932 conversion");
        if (dec != iconv_t(-1))
            iconv_close(dec);
        if (enc != iconv_t(-1))
            iconv_close(enc);
        // The single-byte tables still work; every double-byte entry stays 0 and m_hasTables stays
        // false.
        return;
    }
    for (int lead = 0x81; lead <= 0xFC; ++lead) {
        if (!isLead(uchar(lead)))
            continue;
        for (int trail = 0x40; trail <= 0xFC; ++trail) {
            if (!isTrail(uchar(trail)))
                continue;
            const char in[2] = {char(lead), char(trail)};
            char out[8];
            // Only pairs that give exactly one UTF-16 unit fit the table; others stay unmapped.
            if (convertOnce(dec, in, 2, out, sizeof out) != 2)
                continue;
            const ushort u = ushort(uchar(out[0]) | (uchar(out[1]) << 8));
            if (u == 0 || (u >= 0xD800 && u <= 0xDFFF))
                continue;
            // For example, 0x82 0xA0 gives U+3042, stored at 1 * 189 + 96 = 285.
            m_double[leadIndex(uchar(lead)) * TrailCount + trail - 0x40] = u;
            if (m_fromUnicode[u] != 0)
                continue;
            // Duplicated characters encode to the code the library prefers.
            char back[4];
            if (convertOnce(enc, out, 2, back, sizeof back) == 2)
                m_fromUnicode[u] = ushort((uchar(back[0]) << 8) | uchar(back[1]));
        }
    }
    iconv_close(dec);
    iconv_close(enc);
    m_hasTables = true;
}

QByteArray Cp932Codec::name() const
{
    return QByteArrayLiteral("Shift-JIS");
}

QList<QByteArray> Cp932Codec::aliases() const
{
    return {QByteArrayLiteral("Shift_JIS"), QByteArrayLiteral("SJIS"),
            QByteArrayLiteral("MS_Kanji"), QByteArrayLiteral("cp932"),
            QByteArrayLiteral("Windows-31J"), QByteArrayLiteral("windows-932"),
            QByteArrayLiteral("MS932")};
}

int Cp932Codec::mibEnum() const
{
    return 2024; // Windows-31J
}

QString Cp932Codec::convertToUnicode(const char *in, int length, ConverterState *state) const
{
    const ushort replacement = (state && (state->flags & ConvertInvalidToNull)) ? 0 : 0xFFFD;
    const uchar *p = reinterpret_cast<const uchar *>(in);
    int invalid = 0;
    QString out;
    // Each byte yields at most one character; the extra one is for a carried lead byte that turns
    // out to have no trail.
    out.resize(length + 1);
    QChar *o = out.data();
    int i = 0;

    // A lead byte at the end of the previous chunk waits in the state.
    uchar lead = 0;
    if (state && state->remainingChars > 0)
        lead = uchar(state->state_data[0]);
    // With an empty chunk the carried lead byte stays pending and is stored again below.
    if (lead && length > 0) {
        if (isTrail(p[0])) {
            const ushort u = m_double[leadIndex(lead) * TrailCount + p[0] - 0x40];
            invalid += u == 0;
            *o++ = QChar(u ? u : replacement);
            // The first byte was used up as the trail. In the other branch i stays 0, so that byte
            // is decoded on its own.
            i = 1;
        } else {
            *o++ = QChar(replacement);
            ++invalid;
        }
        lead = 0;
    }

    for (; i < length; ++i) {
        const uchar b = p[i];
        if (b < 0x80) {
            *o++ = QChar(b);
            continue;
        }
        // The bytes from 0x80 up that are not leads all have an entry in m_single, so no check for
        // 0 is needed.
        if (!isLead(b)) {
            *o++ = QChar(m_single[b]);
            continue;
        }
        if (i + 1 == length) {
            lead = b;
            break;
        }
        const uchar t = p[i + 1];
        if (isTrail(t)) {
            // An unmapped but well-formed pair uses up both bytes and counts as one invalid
            // character.
            const ushort u = m_double[leadIndex(b) * TrailCount + t - 0x40];
            invalid += u == 0;
            *o++ = QChar(u ? u : replacement);
            ++i;
        } else {
            // A lead byte without its trail byte; t starts afresh.
            *o++ = QChar(replacement);
            ++invalid;
        }
    }

    // With a state, a final lead byte waits for the next chunk and is not counted as invalid;
    // without one no chunk can follow, so it becomes a replacement.
    if (state) {
        state->remainingChars = lead ? 1 : 0;
        state->state_data[0] = lead;
        state->invalidChars += invalid;
    } else if (lead) {
        *o++ = QChar(replacement);
    }
    out.truncate(int(o - out.constData()));
    return out;
}

QByteArray Cp932Codec::convertFromUnicode(const QChar *in, int length, ConverterState *state) const
{
    const char replacement = (state && (state->flags & ConvertInvalidToNull)) ? 0 : '?';
    int invalid = 0;
    QByteArray out;
    // No UTF-16 unit takes more than two bytes.
    out.resize(length * 2);
    char *o = out.data();
    for (int i = 0; i < length; ++i) {
        const ushort u = in[i].unicode();
        const ushort code = m_fromUnicode[u];
        // Tested before code, because U+0000 also has a 0 entry and would otherwise come out as a
        // replacement.
        if (u == 0) {
            *o++ = 0;
        } else if (code == 0) {
            // One replacement per code point, also for a surrogate pair.
            if (QChar::isHighSurrogate(u) && i + 1 < length && in[i + 1].isLowSurrogate())
                ++i;
            *o++ = replacement;
            ++invalid;
        } else if (code < 0x100) {
            *o++ = char(code);
        } else {
            *o++ = char(code >> 8);
            *o++ = char(code & 0xFF);
        }
    }
    if (state)
        state->invalidChars += invalid;
    out.truncate(int(o - out.constData()));
    return out;
}
