/*
 * Edits and views that work on whole lines, plus the lookup of the keyword at the caret. The
 * functions cut the text at its line feeds with lineStarts and treat the lines one at a time; only
 * the regular expression replacement may join several into one block. The edits return changes in
 * positions of the old text, in ascending order, as applyChanges and mapPosition need them. The
 * filter functions return line numbers instead.
 */
#include "textops/lineops.h"

#include <algorithm>

namespace TextOps {

namespace {

QString lineAt(const QString &text, const QVector<int> &starts, int i)
{
    return text.mid(starts.at(i), lineLength(text, starts, i));
}

// Rewrites every line by convert and keeps the changed ones; the caret goes
// to the start of its line.
template <typename Convert>
EditResult rewriteLines(const QString &text, int caret, Convert convert)
{
    EditResult r;
    const QVector<int> starts = lineStarts(text);
    for (int i = 0; i < starts.size(); ++i) {
        const QString line = lineAt(text, starts, i);
        TextChange c;
        // minimalChange leaves out equal lines and narrows the others to the part that differs.
        if (minimalChange(starts.at(i), line, convert(line), &c))
            r.changes.append(c);
    }
    const int line = lineOf(starts, qBound(0, caret, text.size()));
    r.caret = r.anchor = mapPosition(starts.at(line), r.changes, false);
    return r;
}

// Columns count from 0 here, so a tab fills up to the next multiple: with tab 4, a tab after "ab"
// starts at column 2 and becomes two spaces. A tab between double quotes is kept but still moves
// the column, or later tabs would get the wrong width. The quote state starts afresh on each line.
QString tabsToSpacesLine(const QString &line, int tab)
{
    if (!line.contains(QLatin1Char('\t')))
        return line;
    QString out;
    out.reserve(line.size() + 16);
    int col = 0;
    bool literal = false;
    for (const QChar ch : line) {
        if (ch == QLatin1Char('"'))
            literal = !literal;
        if (ch == QLatin1Char('\t')) {
            const int w = tab - col % tab;
            col += w;
            if (!literal) {
                out += QString(w, QLatin1Char(' '));
                continue;
            }
        } else {
            col += charWidth(ch, 0, tab);
        }
        out += ch;
    }
    return out;
}

// A run of j spaces starting at column s becomes j / tab tabs and a rest. The first tab only
// reaches the next stop, so the s % tab cells it falls short by are added to the rest. With tab 4,
// six spaces from column 0 give one tab and two spaces.
QString spacesToTabsLine(const QString &line, int tab)
{
    if (!line.contains(QLatin1String("  ")))
        return line;
    QString out;
    out.reserve(line.size());
    const int n = line.size();
    int col = 0;
    bool literal = false;
    int i = 0;
    while (i < n) {
        const QChar ch = line.at(i);
        if (ch == QLatin1Char(' ') && !literal) {
            const int s = col;
            int j = 0;
            while (i + j < n && line.at(i + j) == QLatin1Char(' '))
                ++j;
            const int k = j / tab;
            if (j >= 2 && k >= 1) {
                const int u = j % tab + s % tab;
                // A rest of exactly tab cells is one more tab: with tab 4, six spaces from column
                // 2 end at column 8, which two tabs reach too.
                if (u == tab)
                    out += QString(k + 1, QLatin1Char('\t'));
                else
                    out += QString(k, QLatin1Char('\t')) + QString(u, QLatin1Char(' '));
            } else {
                out += QString(j, QLatin1Char(' '));
            }
            col = s + j;
            i += j;
            continue;
        }
        if (ch == QLatin1Char('"'))
            literal = !literal;
        col += ch == QLatin1Char('\t') ? tab - col % tab : charWidth(ch, 0, tab);
        out += ch;
        ++i;
    }
    return out;
}

} // namespace

EditResult deleteLine(const QString &text, int caret)
{
    EditResult r;
    const QVector<int> starts = lineStarts(text);
    const int i = lineOf(starts, qBound(0, caret, text.size()));
    const bool hasBreak = i + 1 < starts.size();
    // The last line has no break of its own: it is emptied and the break before it stays, so
    // "a\nb" with the caret on b becomes "a\n".
    const int len = lineLength(text, starts, i) + (hasBreak ? 1 : 0);
    if (len > 0)
        r.changes.append({starts.at(i), len, QString()});
    r.caret = r.anchor = starts.at(i);
    return r;
}

EditResult copyLine(const QString &text, int caret)
{
    EditResult r;
    const QVector<int> starts = lineStarts(text);
    const int i = lineOf(starts, qBound(0, caret, text.size()));
    r.changes.append({starts.at(i), 0, lineAt(text, starts, i) + QLatin1Char('\n')});
    // true moves a caret at the very start of the line past the inserted copy as well.
    r.caret = r.anchor = mapPosition(caret, r.changes, true);
    return r;
}

Keyword keywordAt(const QString &text, int caret)
{
    Keyword k;
    const QVector<int> starts = lineStarts(text);
    const int p = qBound(0, caret, text.size());
    const int i = lineOf(starts, p);
    const QString line = lineAt(text, starts, i);
    const int pos = p - starts.at(i);
    int end = pos;
    if (pos < line.size()) {
        const int cls = classAt(line, pos);
        while (end < line.size()) {
            const QChar ch = line.at(end);
            if (ch == QLatin1Char(' ') || ch == QLatin1Char('_'))
                break;
            // Passing the run's class lets a prolonged sound mark or a hyphen go on with the run
            // it follows, where charClass allows it. At a space or "_" under the caret the loop
            // stops at once and the keyword is empty.
            if (end > pos && charClass(ch, cls) != cls)
                break;
            ++end;
        }
    }
    k.start = p;
    k.end = starts.at(i) + end;
    k.text = line.mid(pos, end - pos);
    return k;
}

int LineFilter::shownRow(int line) const
{
    const auto it = std::lower_bound(shown.begin(), shown.end(), line);
    return (it != shown.end() && *it == line) ? int(it - shown.begin()) : -1;
}

QString LineFilter::shownText(const QString &text) const
{
    const QVector<int> starts = lineStarts(text);
    QStringList rows;
    rows.reserve(shown.size());
    for (int line : shown) {
        // Lines past the end of a shorter text are skipped. Being the last in shown, they leave
        // the rows before them in place.
        if (line < starts.size())
            rows.append(lineAt(text, starts, line));
    }
    return rows.join(QLatin1Char('\n'));
}

LineFilter filterLines(const QString &text, const QRegExp &pattern)
{
    LineFilter f;
    QRegExp re(pattern);
    const QVector<int> starts = lineStarts(text);
    f.visible.resize(starts.size());
    bool first = true;
    for (int i = 0; i < starts.size(); ++i) {
        const bool match = re.indexIn(lineAt(text, starts, i)) >= 0;
        f.visible[i] = match;
        if (!match)
            continue;
        f.shown.append(i);
        if (first)
            f.firstShownPosition = starts.at(i);
        first = false;
    }
    return f;
}

LineFilter allLines(const QString &text)
{
    LineFilter f;
    const int n = lineStarts(text).size();
    f.visible.fill(true, n);
    f.shown.reserve(n);
    for (int i = 0; i < n; ++i)
        f.shown.append(i);
    return f;
}

EditResult tabsToSpaces(const QString &text, int caret, int tab)
{
    // The column arithmetic divides by tab, so zero must not get through.
    if (tab <= 0)
        tab = 1;
    return rewriteLines(text, caret, [tab](const QString &line) { return tabsToSpacesLine(line, tab); });
}

EditResult spacesToTabs(const QString &text, int caret, int tab)
{
    if (tab <= 0)
        tab = 1;
    return rewriteLines(text, caret, [tab](const QString &line) { return spacesToTabsLine(line, tab); });
}

QString expandCaptures(const QString &after, const QRegExp &re)
{
    const int captures = re.captureCount();
    QString out;
    out.reserve(after.size());
    const int n = after.size();
    for (int i = 0; i < n; ++i) {
        const QChar ch = after.at(i);
        if ((ch == QLatin1Char('$') || ch == QLatin1Char('\\')) && i + 1 < n && after.at(i + 1).isDigit()
            && after.at(i + 1) != QLatin1Char('0')) {
            // The longest run of digits that still names a capture.
            int number = 0;
            int used = 0;
            int value = 0;
            // At most nine digits are read, which keeps value within int. With one capture, "$12"
            // is capture 1 followed by a 2, and "$3" stays as it stands.
            for (int j = i + 1; j < n && after.at(j).isDigit() && j - i <= 9; ++j) {
                value = value * 10 + after.at(j).digitValue();
                if (value > captures)
                    break;
                number = value;
                used = j - i;
            }
            if (used > 0) {
                out += re.cap(number);
                i += used;
                continue;
            }
        }
        out += ch;
    }
    return out;
}

EditResult regexpReplace(const QString &text, int caret, const QString &before, const QString &after,
                         bool ignoreCase)
{
    EditResult r;
    r.caret = r.anchor = qBound(0, caret, text.size());
    QString pattern = before;
    const bool joinLines = pattern.contains(QLatin1String("\\n"));
    pattern.replace(QLatin1String("\\n"), QLatin1String("$"));
    QRegExp re(pattern, ignoreCase ? Qt::CaseInsensitive : Qt::CaseSensitive, QRegExp::RegExp);
    if (pattern.isEmpty() || !re.isValid())
        return r;
    QString replacement = after;
    // This happens before the captures are filled in, so a backslash and n in captured text stay
    // two characters.
    replacement.replace(QLatin1String("\\n"), QLatin1String("\n"));
    replacement.replace(QLatin1String("\\t"), QLatin1String("\t"));

    const QVector<int> starts = lineStarts(text);
    const int lines = starts.size();
    int li = 0;
    while (li < lines) {
        const int first = li;
        QString block = lineAt(text, starts, li);
        bool changed = false;
        int offset = 0;
        while (offset <= block.size()) {
            // "^" stands for the start of block, not of the search: replacing "^a" by "b" turns
            // "aaa" into "baa".
            const int idx = re.indexIn(block, offset, QRegExp::CaretAtZero);
            if (idx < 0)
                break;
            const int len = re.matchedLength();
            // A match that begins or ends between the halves of a surrogate
            // pair would replace half a character.
            if (splitsPair(block, idx) || splitsPair(block, idx + len)) {
                offset = idx + 1;
                continue;
            }
            bool joined = false;
            int next;
            if (!replacement.isEmpty()) {
                const QString rep = expandCaptures(replacement, re);
                block.replace(idx, len, rep);
                next = idx + rep.size();
            } else {
                block.remove(idx, len);
                next = idx;
                // Only a match at the line end takes the line break with it.
                if (joinLines && idx == block.size() && li + 1 < lines) {
                    // The next line joins the block and the search goes on at the seam. With the
                    // text "a;\nb;\nc", before ";\n" and an empty after, the block ends as "abc"
                    // after two replacements.
                    ++li;
                    block += lineAt(text, starts, li);
                    joined = true;
                }
            }
            changed = true;
            ++r.count;
            // An empty match would be found again at the same place, so the search steps over one
            // whole character, or past the end of block to finish. After a join it stays, as the
            // next line's text now begins there.
            if (len == 0 && !joined)
                next += next < block.size() ? unitsAt(block, next) : 1;
            offset = next;
        }
        if (changed) {
            const int from = starts.at(first);
            // old reaches over all the joined lines with the breaks between them, which block no
            // longer has.
            const QString old = text.mid(from, starts.at(li) + lineLength(text, starts, li) - from);
            TextChange c;
            if (minimalChange(from, old, block, &c))
                r.changes.append(c);
        }
        ++li;
    }
    // The caret stays where it was, as far as the text still reaches.
    const QString result = applyChanges(text, r.changes);
    r.caret = r.anchor = notInsidePair(result, qMin(r.caret, result.size()));
    return r;
}

} // namespace TextOps
