/*
 * Searches text line by line, forwards or backwards, and builds the replacement for a match. The
 * pattern from buildPattern goes to findForward or findBackward, which fetch lines through the
 * caller's lineAt and hand each to a helper for its first or last acceptable match, so no match
 * spans two lines. Positions where TextOps::splitsPair holds are refused as either end of a match.
 * The captures kept in a match are the kind of list expandReplacement takes its numbered
 * references from.
 */
#include "find/textfinder.h"

#include "textops/textchange.h"

namespace TextFinder {

namespace {

bool isAsciiDigit(QChar c)
{
    return c.unicode() >= '0' && c.unicode() <= '9';
}

// Reads the state left by re's latest search, so it has to run before re searches again.
Match makeMatch(const QRegExp &re, int line, int start)
{
    Match m;
    m.line = line;
    m.start = start;
    m.length = re.matchedLength();
    m.captures = re.capturedTexts();
    return m;
}

// First acceptable match in text at or after from.
bool firstInLine(QRegExp &re, const QString &text, int line, int from, bool allowEmptyAtFrom, Match &out)
{
    int pos = from;
    // pos may equal the size, so that an empty match at the line's end, as for "$", is still
    // found.
    while (pos <= text.size()) {
        if (TextOps::splitsPair(text, pos)) {
            ++pos;
            continue;
        }
        const int start = re.indexIn(text, pos);
        if (start < 0)
            return false;
        const int len = re.matchedLength();
        // An empty match right at from would be found again and again by a caller continuing from
        // the last match, unless it allows that.
        const bool repeatsEmpty = len == 0 && start == from && !allowEmptyAtFrom;
        if (repeatsEmpty || TextOps::splitsPair(text, start) || TextOps::splitsPair(text, start + len)) {
            pos = start + 1;
            continue;
        }
        out = makeMatch(re, line, start);
        return true;
    }
    return false;
}

// Last acceptable match in text that begins before `before` and ends at or
// before endLimit.
bool lastInLine(QRegExp &re, const QString &text, int line, int before, int endLimit, Match &out)
{
    // With before at 0 this gives -1 and the loop is skipped; lastIndexIn would count a negative
    // offset from the end.
    int pos = qMin(before - 1, text.size());
    while (pos >= 0) {
        if (TextOps::splitsPair(text, pos)) {
            --pos;
            continue;
        }
        const int start = re.lastIndexIn(text, pos);
        if (start < 0)
            return false;
        const int len = re.matchedLength();
        if (start + len > endLimit || TextOps::splitsPair(text, start) || TextOps::splitsPair(text, start + len)) {
            // Tries an earlier start: with endLimit 5, a match at 3 of length 4 ends at 7, so the
            // search goes on from 2.
            pos = start - 1;
            continue;
        }
        out = makeMatch(re, line, start);
        return true;
    }
    return false;
}

} // namespace

QRegExp buildPattern(const QString &text, const Options &options, bool *lineEnd)
{
    if (lineEnd)
        *lineEnd = false;
    if (text.isEmpty())
        return QRegExp();

    QString pattern;
    QString literal;   // pending run of literal text, escaped as a whole
    const auto flushLiteral = [&] {
        pattern += QRegExp::escape(literal);
        literal.clear();
    };
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\\') && i + 1 < text.size()) {
            const QChar next = text.at(i + 1);
            if (next == QLatin1Char('n')) {
                flushLiteral();
                // The searched lines carry no break, so a typed \n becomes the end-of-line anchor,
                // in plain mode too; lineEnd tells the caller.
                pattern += QLatin1Char('$');
                if (lineEnd)
                    *lineEnd = true;
                ++i;
                continue;
            }
            if (options.regexp) {
                // An escape pair stays whole, so "\\n" is a backslash and an n.
                pattern += c;
                pattern += next;
                ++i;
                continue;
            }
        }
        if (options.regexp)
            pattern += c;
        else
            literal += c;
    }
    flushLiteral();

    // The group puts both word boundaries around the whole of "a|b", and being non-capturing it
    // leaves the capture numbers unchanged.
    if (options.wholeWord)
        pattern = QLatin1String("\\b(?:") + pattern + QLatin1String(")\\b");
    return QRegExp(pattern, options.ignoreCase ? Qt::CaseInsensitive : Qt::CaseSensitive, QRegExp::RegExp);
}

Match findForward(const QRegExp &pattern, const LineAt &lineAt, int lineCount, Position from,
                  bool allowEmptyAtFrom, bool wrap)
{
    Match m;
    if (lineCount <= 0 || pattern.isEmpty() || !pattern.isValid())
        return m;
    // Searching stores its result in the QRegExp, so a copy is used and the caller's pattern stays
    // untouched.
    QRegExp re(pattern);
    from.line = qBound(0, from.line, lineCount - 1);
    from.column = qMax(0, from.column);

    for (int line = from.line; line < lineCount; ++line) {
        const bool first = line == from.line;
        if (firstInLine(re, lineAt(line), line, first ? from.column : 0, first ? allowEmptyAtFrom : true, m))
            return m;
    }
    if (!wrap)
        return Match();
    for (int line = 0; line <= from.line; ++line) {
        if (firstInLine(re, lineAt(line), line, 0, true, m)) {
            // The first pass already covered what lies after from.column. A match exactly there
            // still counts, so a lone empty match refused above comes back as wrapped.
            if (line == from.line && m.start > from.column)
                break;
            m.wrapped = true;
            return m;
        }
    }
    return Match();
}

Match findBackward(const QRegExp &pattern, const LineAt &lineAt, int lineCount, Position from, bool wrap)
{
    Match m;
    if (lineCount <= 0 || pattern.isEmpty() || !pattern.isValid())
        return m;
    QRegExp re(pattern);
    from.line = qBound(0, from.line, lineCount - 1);
    from.column = qMax(0, from.column);

    for (int line = from.line; line >= 0; --line) {
        const QString text = lineAt(line);
        const bool first = line == from.line;
        // On the starting line a match must end by from.column; on other lines size + 1 lets an
        // empty match at the end count.
        const int before = first ? from.column : text.size() + 1;
        const int endLimit = first ? from.column : text.size();
        if (lastInLine(re, text, line, before, endLimit, m))
            return m;
    }
    if (!wrap)
        return Match();
    // The starting line is searched again in full, for matches that reach past from.column or sit
    // on it.
    for (int line = lineCount - 1; line >= from.line; --line) {
        const QString text = lineAt(line);
        if (lastInLine(re, text, line, text.size() + 1, text.size(), m)) {
            m.wrapped = true;
            return m;
        }
    }
    return Match();
}

QString expandReplacement(const QString &replacement, const QStringList &captures)
{
    // Capture 0 is the whole match. An empty list gives -1, and then no number is accepted.
    const int lastCapture = captures.size() - 1;
    QString out;
    out.reserve(replacement.size());
    for (int i = 0; i < replacement.size(); ++i) {
        const QChar c = replacement.at(i);
        const bool marker = c == QLatin1Char('$') || c == QLatin1Char('\\');
        if (marker && i + 1 < replacement.size()) {
            if (c == QLatin1Char('$') && replacement.at(i + 1) == QLatin1Char('$')) {
                out += c;
                ++i;
                continue;
            }
            int best = -1;
            int bestEnd = i;
            int value = 0;
            // Takes the longest number that names a capture: with lastCapture 3, "$12" accepts 1,
            // stops at 12, and yields capture 1 followed by "2".
            for (int j = i + 1; j < replacement.size() && isAsciiDigit(replacement.at(j)); ++j) {
                value = value * 10 + (replacement.at(j).unicode() - '0');
                if (value > lastCapture)
                    break;
                best = value;
                bestEnd = j;
            }
            if (best >= 0) {
                out += captures.at(best);
                i = bestEnd;
                continue;
            }
        }
        // A marker with no usable number after it is copied as it stands.
        out += c;
    }
    return out;
}

QString unescapeReplacement(const QString &replacement)
{
    QString out = replacement;
    out.replace(QLatin1String("\\n"), QLatin1String("\n"));
    out.replace(QLatin1String("\\t"), QLatin1String("\t"));
    return out;
}

} // namespace TextFinder
