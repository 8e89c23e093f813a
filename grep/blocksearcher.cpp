#include "grep/blocksearcher.h"

#include "grep/hitreporter.h"
#include "grep/linefinder.h"
#include "grep/searchrequest.h"
#include "grep/textencoding.h"
#include "platform/platform.h"

#include <QTextCodec>
#include <QVarLengthArray>

#include <climits>

BlockSearcher::BlockSearcher(const SearchRequest &request, HitSink &sink)
    : m_request(request), m_sink(sink), m_matcher(request)
{
    for (const QString &l : m_matcher.literals())
        m_literals.append(ByteLiteral::fromText(l, m_matcher.literalsCaseless()));
    m_sameInAsciiCompatible = ByteLiterals::sameInAsciiCompatible(m_literals);
}

std::optional<TextEncoding::Encoding> BlockSearcher::screen(const QByteArray &raw, int sampleBytes,
                                                            const TextEncoding::DetectOptions &options) const
{
    // Most files of a search hold no literal at all; for them the guess,
    // which reads the whole sample, is skipped when it cannot change the answer.
    const bool byBytes = screensBytes(raw.constData(), sampleBytes);
    if (byBytes && !mayHoldBytes(raw.constData(), raw.constData() + raw.size()))
        return std::nullopt;
    const TextEncoding::Encoding encoding =
        TextEncoding::detectTextEncoding(raw.constData(), uint32_t(sampleBytes), options).encoding;
    // When the bytes told, the guess is one of the encodings they told for.
    if (!byBytes && !ByteLiterals::mayHold(encoding, raw, m_literals))
        return std::nullopt;
    return encoding;
}

bool BlockSearcher::screensBytes(const char *sample, int sampleBytes) const
{
    return m_sameInAsciiCompatible && ByteLiterals::asciiCompatibleSample(sample, sampleBytes);
}

bool BlockSearcher::mayHoldBytes(const char *begin, const char *end) const
{
    for (const ByteLiteral &l : m_literals) {
        if (l.utf8.find(begin, end))
            return true;
    }
    return false;
}

int BlockSearcher::literalBytes() const
{
    int longest = 0;
    for (const ByteLiteral &l : m_literals)
        longest = qMax(longest, l.utf8.bytes.size());
    return longest;
}

void BlockSearcher::search(const QString &path, const QByteArray &raw, TextEncoding::Encoding encoding)
{
    // Multi-line reports need the lines after a hit and are made from the whole text.
    if (!m_request.multiLine() && ByteLiterals::linesFromBytes(encoding, raw, m_literals))
        searchLinesFromBytes(path, raw, encoding);
    else
        searchDecoded(path, raw, encoding);
}

void BlockSearcher::searchLinesFromBytes(const QString &path, const QByteArray &raw, TextEncoding::Encoding encoding)
{
    using namespace LineFinder;
    QTextCodec *codec = TextEncoding::codecFor(encoding);
    HitReporter reporter(m_sink, path, m_request);
    const char *base = raw.constData();
    const char *end = base + raw.size();
    const char *from = base;       // a line start; nothing before it is left to match
    const char *counted = base;    // line k starts here
    int k = 1;
    while (from < end) {
        if (m_sink.searchAborted())
            return;
        // The first place any literal starts. One that starts before the
        // best so far but ends after it is still found: it holds no break,
        // so it lies on the same line, which is matched whole.
        const char *hit = nullptr;
        for (const ByteLiteral &l : qAsConst(m_literals)) {
            const char *h = l.utf8.find(from, hit ? hit : end);
            if (h && (!hit || h < hit))
                hit = h;
        }
        if (!hit)
            return;
        const char *lineStart = lineStartByte(from, hit);
        const char *next = nextLineByte(findLineBreakByte(hit, end), end);
        k += countLineBreaks(counted, lineStart);
        counted = lineStart;
        // Decoded as in the whole text: with its break, so that a broken
        // sequence before it turns out the same, and after the break before
        // it, so that only the file's own start is read as a byte order
        // mark. Both breaks are dropped again.
        const char *decodeFrom = lineStart == base ? base : lineStart - 1;
        QString line = codec->toUnicode(decodeFrom, int(next - decodeFrom));
        if (decodeFrom != lineStart)
            line.remove(0, 1);
        while (!line.isEmpty() && isLineBreak(line.at(line.size() - 1).unicode()))
            line.chop(1);
        int hitPos = -1;
        const bool matched = !line.isEmpty() && m_matcher.match(line, hitPos, m_replaced);
        if (!line.isEmpty() && m_matcher.lineTooComplex())
            m_sink.lineTooComplex(path, k);
        if (matched && !reporter.report(k, line, hitPos, m_replaced))
            return;
        from = next;
    }
}

void BlockSearcher::searchDecoded(const QString &path, const QByteArray &raw, TextEncoding::Encoding encoding)
{
    // Decoded in one piece: line breaks are found afterwards in the text, so
    // CR-only files and wide encodings split correctly. A BOM is dropped.
    QTextCodec *codec = TextEncoding::codecFor(encoding);
    const QString text = codec->toUnicode(raw.constData(), raw.size());
    const QChar *data = text.constData();
    const int size = text.size();
    HitReporter reporter(m_sink, path, m_request);

    // With a literal for every pattern, a line in which none of them occurs
    // cannot match: such lines are only counted, and the walk ends after the
    // last place one occurs. nextAt[p] is where literal p next
    // occurs at or after the current line's start (INT_MAX: nowhere).
    const bool jump = !m_matcher.literals().isEmpty();
    const int patterns = m_matcher.literals().size();
    QVarLengthArray<int, 8> nextAt(jump ? patterns : 0);
    for (int &at : nextAt)
        at = -1;   // looked up at the first line
    int nextHit = -1;

    LineFinder::LineCursor cursor(data, size);
    int start = 0;
    int end = 0;
    int k = 0;
    while (cursor.next(start, end)) {
        ++k;
        // Yielding per line costs a system call each; every 1024 lines keeps
        // other threads responsive just as well.
        if ((k & 1023) == 0)
            Platform::yieldThread();
        if (m_sink.searchAborted())
            return;
        if (jump) {
            if (nextHit < start) {
                nextHit = INT_MAX;
                for (int p = 0; p < patterns; ++p) {
                    if (nextAt[p] < start) {
                        const int at = m_matcher.literalIndexIn(p, data, size, start);
                        nextAt[p] = at < 0 ? INT_MAX : at;
                    }
                    nextHit = qMin(nextHit, nextAt[p]);
                }
            }
            if (nextHit == INT_MAX)
                return;
            if (nextHit >= end)
                continue;
        }
        const QString line(data + start, end - start);
        int hitPos = -1;
        // Counted, but an empty line is never reported.
        const bool hit = m_matcher.match(line, hitPos, m_replaced);
        if (m_matcher.lineTooComplex())
            m_sink.lineTooComplex(path, k);
        if (!hit || line.isEmpty())
            continue;
        if (!m_request.multiLine()) {
            if (!reporter.report(k, line, hitPos, m_replaced))
                return;
            continue;
        }
        LineFinder::LineCursor ahead = cursor;
        auto nextLine = [&](QString &out) {
            int s = 0;
            int e = 0;
            if (!ahead.next(s, e))
                return false;
            out = QString(data + s, e - s);
            return true;
        };
        if (!reporter.reportWithFollowing(k, line, hitPos, nextLine))
            return;
    }
}
