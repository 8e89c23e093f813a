/*
 * Queues reported lines and hands them out from the front as finished result text. An entry either
 * points into the shared buffer by offset and length or, past LongLine, owns its string; a null
 * own string tells the two apart. A reader formats lines and then calls removeFirst() with the
 * number taken, because formatting leaves the entries queued yet may move their strings out. There
 * is no lock here, so callers must keep threads from using one object at once.
 */
#include "grep/pendinglines.h"

#include "grep/resulttext.h"

void PendingLines::add(const QString &text, int lineno, int column, int index)
{
    if (text.size() > LongLine) {
        // The copy selects the rvalue overload. Both overloads split at the same limit, so they
        // cannot call each other endlessly.
        add(QString(text), lineno, column, index);
        return;
    }
    Entry e;
    e.offset = m_chars.size();
    e.length = text.size();
    e.lineno = lineno;
    e.column = column;
    e.index = index;
    m_chars.append(text);
    m_entries.append(std::move(e));
}

void PendingLines::add(QString &&text, int lineno, int column, int index)
{
    if (text.size() <= LongLine) {
        add(static_cast<const QString &>(text), lineno, column, index);
        return;
    }
    Entry e;
    e.own = std::move(text);
    e.lineno = lineno;
    e.column = column;
    e.index = index;
    m_entries.append(std::move(e));
}

void PendingLines::append(PendingLines &other)
{
    if (isEmpty()) {
        swap(other);
        return;
    }
    const int shift = m_chars.size();
    m_chars.append(other.m_chars);
    // Grown geometrically: runs of lines are appended often.
    const int needed = m_entries.size() + other.size();
    if (needed > m_entries.capacity())
        m_entries.reserve(qMax(needed, 2 * m_entries.capacity()));
    for (int i = other.m_head; i < other.m_entries.size(); ++i) {
        Entry &e = other.m_entries[i];
        // Offsets counted from the start of other's buffer: with 100 characters already here,
        // offset 20 becomes 120.
        if (e.own.isNull())
            e.offset += shift;
        m_entries.append(std::move(e));
    }
    other.clear();
}

void PendingLines::clear()
{
    if (m_chars.capacity() > KeptChars)
        m_chars = QString();
    else
        m_chars.resize(0);
    if (m_entries.capacity() > KeptEntries)
        m_entries = QVector<Entry>();
    else
        m_entries.resize(0);
    m_head = 0;
}

void PendingLines::swap(PendingLines &other)
{
    m_chars.swap(other.m_chars);
    m_entries.swap(other.m_entries);
    std::swap(m_head, other.m_head);
}

void PendingLines::format(QVector<QString> &out, int n)
{
    n = qMin(n, size());
    out.reserve(out.size() + n);
    for (int i = 0; i < n; ++i) {
        Entry &e = m_entries[m_head + i];
        QString text = e.own.isNull() ? m_chars.mid(e.offset, e.length) : std::move(e.own);
        if (e.index < 0)
            out.append(ResultText::fileLine(text));
        else
            out.append(ResultText::reportLine(e.index, e.lineno, e.column, std::move(text)));
    }
}

int PendingLines::formatText(QString &text, int n, int maxChars)
{
    n = qMin(n, size());
    int done = 0;
    // The limit is tested before each line, so the last one may run past maxChars.
    for (; done < n && text.size() < maxChars; ++done) {
        Entry &e = m_entries[m_head + done];
        if (!e.own.isNull()) {
            // The result is 0 when a long line is first in the queue but text already holds
            // something; the caller has to empty text before it can be taken.
            if (done > 0 || !text.isEmpty())
                break;
            text = e.index < 0 ? ResultText::fileLine(e.own)
                               : ResultText::reportLine(e.index, e.lineno, e.column, std::move(e.own));
            text += QLatin1Char('\n');
            return 1;
        }
        if (e.index < 0)
            text += ResultText::fileLine(m_chars.mid(e.offset, e.length));
        else
            ResultText::appendReportLine(text, e.index, e.lineno, e.column, m_chars.constData() + e.offset, e.length);
        text += QLatin1Char('\n');
    }
    return done;
}

void PendingLines::removeFirst(int n)
{
    n = qMin(n, size());
    m_head += n;
    if (isEmpty()) {
        clear();
        return;
    }
    // Taken entries and their text are dropped once they are most of the
    // buffer, so taking a large buffer in small parts stays linear.
    if (m_head <= m_entries.size() / 2)
        return;
    // With 10 entries this is reached at a head of 6, not yet at 5.
    m_entries.remove(0, m_head);
    m_head = 0;
    // Text before the first remaining short line is no longer needed. If only long lines remain,
    // live keeps the full size and the whole buffer is dropped.
    int live = m_chars.size();
    for (const Entry &e : qAsConst(m_entries)) {
        if (e.own.isNull()) {
            live = e.offset;
            break;
        }
    }
    if (live > m_chars.size() / 2) {
        m_chars.remove(0, live);
        for (Entry &e : m_entries) {
            if (e.own.isNull())
                e.offset -= live;
        }
    }
}
