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
    FileSearch file(*this, path, encoding);
    searchPiece(file, raw.constData(), raw.constData() + raw.size(), true);
}

bool BlockSearcher::searchesInPieces(TextEncoding::Encoding encoding, int &unitBytes, bool &bigEndian) const
{
    using TextEncoding::Encoding;
    if (m_request.multiLine())
        return false;
    bigEndian = encoding == Encoding::Utf16Be || encoding == Encoding::Utf32Be;
    switch (encoding) {
    case Encoding::ShiftJis:
    case Encoding::EucJp:
    case Encoding::Utf8:
        unitBytes = 1;
        return true;
    case Encoding::Utf16Be:
    case Encoding::Utf16Le:
        unitBytes = 2;
        return true;
    case Encoding::Utf32Be:
    case Encoding::Utf32Le:
        unitBytes = 4;
        return true;
    case Encoding::Default:     // the locale's codec may keep a state between lines
    case Encoding::Iso2022Jp:   // shift state from line to line
        break;
    }
    return false;
}

bool BlockSearcher::passPiece(FileSearch &file, const char *begin, const char *end) const
{
    using TextEncoding::Encoding;
    const Encoding encoding = file.m_encoding;
    if (encoding != Encoding::Utf8 && encoding != Encoding::ShiftJis && encoding != Encoding::EucJp)
        return false;
    if (m_literals.isEmpty() || m_matcher.literals().isEmpty())
        return false;
    const QByteArray piece = QByteArray::fromRawData(begin, int(end - begin));
    if (ByteLiterals::mayHold(encoding, piece, m_literals))
        return false;
    bool leads = false;
    const int lines = LineFinder::countLineBreaks(begin, end, encoding == Encoding::Utf8 ? &leads : nullptr);
    if (leads && ByteLiterals::holdsUtf8LineSeparator(begin, end))
        return false;   // its lines are counted by decoding it
    file.m_linesBefore += lines;
    return true;
}

void BlockSearcher::searchPiece(FileSearch &file, const char *begin, const char *end, bool atFileStart)
{
    if (file.m_ended)
        return;
    const QByteArray piece = QByteArray::fromRawData(begin, int(end - begin));
    // Multi-line reports need the lines after a hit and are made from the whole text.
    const int lines = !m_request.multiLine() && ByteLiterals::linesFromBytes(file.m_encoding, piece, m_literals)
        ? searchLinesFromBytes(file, begin, end, atFileStart)
        : searchDecoded(file, begin, end, atFileStart);
    file.m_linesBefore += lines;
}

int BlockSearcher::searchLinesFromBytes(FileSearch &file, const char *base, const char *end, bool atFileStart)
{
    using namespace LineFinder;
    QTextCodec *codec = TextEncoding::codecFor(file.m_encoding);
    const bool asciiAsIs = TextEncoding::decodesAsciiAsIs(file.m_encoding);
    const QString &path = file.m_path;
    const char *from = base;       // a line start; nothing before it is left to match
    const char *counted = base;    // line k of the piece starts here
    int k = 1;
    // Where each literal next starts at or after from (end: nowhere after),
    // so that each is looked for once per place it occurs; asking again from
    // every hit of another literal would scan the rest of the file each time.
    QVarLengthArray<const char *, 8> nextAt(m_literals.size());
    for (const char *&at : nextAt)
        at = nullptr;   // not looked for yet
    while (from < end) {
        if (m_sink.searchAborted()) {
            file.m_ended = true;
            return 0;
        }
        // The first place any literal starts. It holds no break, so it lies
        // on one line, which is matched whole.
        const char *hit = end;
        for (int i = 0; i < nextAt.size(); ++i) {
            if (!nextAt[i] || nextAt[i] < from) {
                const char *h = m_literals.at(i).utf8.find(from, end);
                nextAt[i] = h ? h : end;
            }
            hit = qMin(hit, nextAt[i]);
        }
        if (hit == end)
            break;
        const char *lineStart = lineStartByte(from, hit);
        const char *next = nextLineByte(findLineBreakByte(hit, end), end);
        k += countLineBreaks(counted, lineStart);
        counted = lineStart;
        // An ASCII line is widened into the buffer of the line before: a
        // string made and freed per hit line cost more than the search. Any
        // other line is decoded as in the whole text: with its break, so that
        // a broken sequence before it turns out the same, and after the break
        // before it, so that only the file's own start is read as a byte
        // order mark (a line that starts with an ASCII byte decodes the same
        // without it). Both breaks are dropped again. A piece that does not
        // start the file has the break before it in the bytes before base.
        QString &line = m_line;
        if (!asciiAsIs || !TextEncoding::widenAscii(lineStart, next, line)) {
            const char *decodeFrom = (lineStart == base && atFileStart) || uchar(*lineStart) < 0x80 ? lineStart
                                                                                                  : lineStart - 1;
            line = codec->toUnicode(decodeFrom, int(next - decodeFrom));
            if (decodeFrom != lineStart)
                line.remove(0, 1);
        }
        while (!line.isEmpty() && isLineBreak(line.at(line.size() - 1).unicode()))
            line.chop(1);
        int hitPos = -1;
        const int lineno = file.m_linesBefore + k;
        const bool matched = !line.isEmpty() && m_matcher.match(line, hitPos, m_replaced);
        if (!line.isEmpty() && m_matcher.lineTooComplex())
            m_sink.lineTooComplex(path, lineno);
        if (matched && !file.m_reporter.report(lineno, line, hitPos, m_replaced)) {
            file.m_ended = true;
            return 0;
        }
        from = next;
    }
    if (m_line.capacity() > 4096)
        m_line = QString();   // a long line's memory is not kept
    return k - 1 + countLineBreaks(counted, end);
}

int BlockSearcher::searchDecoded(FileSearch &file, const char *begin, const char *end, bool atFileStart)
{
    // Decoded in one piece: line breaks are found afterwards in the text, so
    // CR-only files and wide encodings split correctly. A BOM is dropped. A
    // piece that does not start the file is decoded from the line feed
    // before it, which is then skipped, so that a U+FEFF at its start stays.
    QTextCodec *codec = TextEncoding::codecFor(file.m_encoding);
    int unit = 1;
    bool bigEndian = false;
    if (!atFileStart && !searchesInPieces(file.m_encoding, unit, bigEndian))
        unit = 1;
    const char *from = atFileStart ? begin : begin - unit;
    const QString text = codec->toUnicode(from, int(end - from));
    const QChar *data = text.constData();
    const int size = text.size();
    const QString &path = file.m_path;
    HitReporter &reporter = file.m_reporter;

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
    if (!atFileStart && size > 0)
        cursor.pos = 1;
    int start = 0;
    int stop = 0;
    int k = 0;
    // The rest of the piece is only counted.
    auto countRest = [&]() {
        while (cursor.next(start, stop))
            ++k;
        return k - 1;
    };
    while (cursor.next(start, stop)) {
        ++k;
        // Yielding per line costs a system call each; every 1024 lines keeps
        // other threads responsive just as well.
        if ((k & 1023) == 0)
            Platform::yieldThread();
        if (m_sink.searchAborted()) {
            file.m_ended = true;
            return 0;
        }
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
                return countRest();
            if (nextHit >= stop)
                continue;
        }
        const QString line(data + start, stop - start);
        int hitPos = -1;
        const int lineno = file.m_linesBefore + k;
        // Counted, but an empty line is never reported.
        const bool hit = m_matcher.match(line, hitPos, m_replaced);
        if (m_matcher.lineTooComplex())
            m_sink.lineTooComplex(path, lineno);
        if (!hit || line.isEmpty())
            continue;
        if (!m_request.multiLine()) {
            if (!reporter.report(lineno, line, hitPos, m_replaced)) {
                file.m_ended = true;
                return 0;
            }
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
        if (!reporter.reportWithFollowing(lineno, line, hitPos, nextLine)) {
            file.m_ended = true;
            return 0;
        }
    }
    return k - 1;
}
