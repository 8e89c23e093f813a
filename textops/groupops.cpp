/*
 * Each group edit hands runGroup a small function, and runGroup calls it for the visited lines
 * from the caret's line down to the line of groupEnd. It turns the caret's display column into a
 * position inside each line, gathers the changes the function asks for, and works out where the
 * caret and the group end move to. The text itself is left alone: the result lists changes in
 * positions of the old text, top to bottom.
 */
#include "textops/groupops.h"

#include <functional>

namespace TextOps {

namespace {

struct GroupLine {
    int index;       // line number
    int start;       // position of the line in the text
    QString text;
    ColumnHit hit;   // where the working column lands
};

QString withoutBreaks(QString s)
{
    s.remove(QLatin1Char('\r'));
    s.remove(QLatin1Char('\n'));
    s.remove(QChar(0x2029));
    return s;
}

// Runs edit on every visited line of the group and collects its changes
// (positions relative to the line).
EditResult runGroup(const QString &text, const GroupRange &g, bool moveCaretAtInsert,
                    const std::function<void(const GroupLine &, int column, QVector<TextChange> &)> &edit)
{
    EditResult r;
    r.caret = r.anchor = g.caret;
    r.groupEnd = g.groupEnd;
    const QVector<int> starts = lineStarts(text);
    const int first = lineOf(starts, qBound(0, g.caret, text.size()));
    const int last = qMax(first, lineOf(starts, qBound(0, g.groupEnd, text.size())));
    const int column = displayColumn(text.mid(starts.at(first), lineLength(text, starts, first)),
                                     g.caret - starts.at(first), g.tab);
    for (int i = first; i <= last; ++i) {
        // Lines past the end of visible count as shown, so a filter shorter than the text hides
        // nothing there.
        if (!g.visible.isEmpty() && i < g.visible.size() && !g.visible.at(i))
            continue;
        GroupLine line{i, starts.at(i), text.mid(starts.at(i), lineLength(text, starts, i)), {}};
        line.hit = columnHit(line.text, column, g.tab);
        QVector<TextChange> local;
        edit(line, column, local);
        for (TextChange &c : local) {
            // An empty range, such as a word deletion at the line end, is dropped here, so the
            // edit functions need not test for it.
            if (c.removed == 0 && c.inserted.isEmpty())
                continue;
            c.start += line.start;
            r.changes.append(c);
        }
    }
    // The changes all lie on lines of the group, so its end moves by the whole sum, while the
    // caret is mapped change by change.
    int delta = 0;
    for (const TextChange &c : r.changes)
        delta += c.inserted.size() - c.removed;
    r.caret = r.anchor = mapPosition(g.caret, r.changes, moveCaretAtInsert);
    r.groupEnd = g.groupEnd + delta;
    return r;
}

// Spaces from the end of a short line up to the column.
QString padding(const GroupLine &line, int column)
{
    return line.hit.isShort(column) ? QString(column - line.hit.column, QLatin1Char(' ')) : QString();
}

} // namespace

QString formatSequenceNumber(qint64 n, int digits, bool zeroSuppress)
{
    const QString plain = QString::number(n);
    // For a negative number only the digits are padded, in a field one shorter. Taking them from
    // the string avoids negating n, which would overflow for the smallest qint64.
    if (zeroSuppress || n >= 0)
        return plain.rightJustified(digits, zeroSuppress ? QLatin1Char(' ') : QLatin1Char('0'));
    // The sign goes before the zeros: -05, not 0-5.
    return QLatin1Char('-') + plain.mid(1).rightJustified(digits - 1, QLatin1Char('0'));
}

EditResult groupInsertText(const QString &text, const GroupRange &g, const QString &insert)
{
    const QString s = withoutBreaks(insert);
    // Without this an empty string would still pad the short lines with spaces. The run that
    // changes nothing fills in the caret and the group end.
    if (s.isEmpty())
        return runGroup(text, g, true, [](const GroupLine &, int, QVector<TextChange> &) {});
    return runGroup(text, g, true, [&](const GroupLine &line, int column, QVector<TextChange> &out) {
        if (line.hit.isShort(column) && g.emptyLine)
            return;
        out.append({line.hit.pos, 0, padding(line, column) + s});
    });
}

EditResult groupInsertNumbers(const QString &text, const GroupRange &g, qint64 start, qint64 step,
                              int digits, bool zeroSuppress)
{
    // n moves on only when a line takes a number: from 10 by 5, with the second of three lines too
    // short, the lines get 10, nothing and 15.
    qint64 n = start;
    return runGroup(text, g, true, [&](const GroupLine &line, int column, QVector<TextChange> &out) {
        if (step == 0 || line.hit.isShort(column))
            return;
        out.append({line.hit.pos, 0, formatSequenceNumber(n, digits, zeroSuppress)});
        n += step;
    });
}

EditResult groupDeleteWord(const QString &text, const GroupRange &g, bool next)
{
    return runGroup(text, g, true, [&](const GroupLine &line, int column, QVector<TextChange> &out) {
        if (line.hit.isShort(column))
            return;
        const int p = line.hit.pos;
        const int from = next ? p : wordLeftStart(line.text, p);
        const int to = next ? wordRightEnd(line.text, p) : p;
        out.append({from, to - from, QString()});
    });
}

EditResult groupDeleteToLineEdge(const QString &text, const GroupRange &g, bool toEnd)
{
    return runGroup(text, g, true, [&](const GroupLine &line, int column, QVector<TextChange> &out) {
        if (line.hit.isShort(column))
            return;
        if (toEnd)
            out.append({line.hit.pos, line.text.size() - line.hit.pos, QString()});
        else
            out.append({0, line.hit.pos, QString()});
    });
}

EditResult groupAppendAtLineEnd(const QString &text, const GroupRange &g, const QString &append)
{
    const QString s = withoutBreaks(append);
    // false keeps a caret at the end of its line in front of the appended text. The column plays
    // no part, so short lines get the text too.
    return runGroup(text, g, false, [&](const GroupLine &line, int, QVector<TextChange> &out) {
        if (!s.isEmpty())
            out.append({line.text.size(), 0, s});
    });
}

// Each round takes the next occurrence on the lines that still have one and pads them to the
// rightmost of these columns. With "a=1" and "abc=2" the signs stand in columns 2 and 4, so the
// first line becomes "a  =1".
EditResult groupAlignColumn(const QString &text, const GroupRange &g, const QString &align, bool repeat)
{
    const QString needle = withoutBreaks(align);
    // Per line: its text as rebuilt so far and where the next search starts.
    struct Work {
        QString original;
        QString text;
        int from = 0;
        int occurrence = -1;      // index in text of this round's occurrence
        int column = 0;           // its display column
        bool done = false;
    };
    QVector<Work> lines;

    // First pass: collect the visited lines.
    runGroup(text, g, true, [&](const GroupLine &line, int column, QVector<TextChange> &) {
        Work w;
        w.original = w.text = line.text;
        w.from = line.hit.isShort(column) ? line.text.size() + 1 : line.hit.pos;
        // An empty needle would be found at the same place in each round, and with repeat the loop
        // would not end.
        w.done = needle.isEmpty() || line.hit.isShort(column);
        lines.append(w);
    });

    for (;;) {
        int target = 0;
        bool any = false;
        for (Work &w : lines) {
            w.occurrence = -1;
            if (w.done)
                continue;
            const int at = w.text.indexOf(needle, w.from);
            if (at < 0) {
                w.done = true;
                continue;
            }
            w.occurrence = at;
            w.column = displayColumn(w.text, at, g.tab);
            target = qMax(target, w.column);
            any = true;
        }
        if (!any)
            break;
        for (Work &w : lines) {
            if (w.occurrence < 0)
                continue;
            const int pad = target - w.column;
            if (pad > 0)
                w.text.insert(w.occurrence, QString(pad, QLatin1Char(' ')));
            // The next search starts behind the spaces and the occurrence, so each round leaves
            // less text to search and the loop ends.
            w.from = w.occurrence + qMax(pad, 0) + needle.size();
            if (!repeat)
                w.done = true;
        }
    }

    // Second pass: one change per rebuilt line.
    int k = 0;
    return runGroup(text, g, true, [&](const GroupLine &, int, QVector<TextChange> &out) {
        // Both passes get the same text and range and so visit the same lines in the same order,
        // which lets k pair them with lines.
        const Work &w = lines.at(k++);
        TextChange c;
        if (minimalChange(0, w.original, w.text, &c))
            out.append(c);
    });
}

} // namespace TextOps
