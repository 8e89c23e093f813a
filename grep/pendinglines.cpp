#include "grep/pendinglines.h"

#include "grep/resulttext.h"

void PendingLines::add(const QString &text, int lineno, int column, int index)
{
    if (text.size() > LongLine) {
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
    m_entries.reserve(m_entries.size() + other.m_entries.size());
    for (Entry &e : other.m_entries) {
        if (e.own.isNull())
            e.offset += shift;
        m_entries.append(std::move(e));
    }
    other.clear();
}

void PendingLines::clear()
{
    m_chars.clear();
    m_entries.clear();
}

void PendingLines::swap(PendingLines &other)
{
    m_chars.swap(other.m_chars);
    m_entries.swap(other.m_entries);
}

void PendingLines::format(QVector<QString> &out, int n)
{
    n = qMin(n, m_entries.size());
    out.reserve(out.size() + n);
    for (int i = 0; i < n; ++i) {
        Entry &e = m_entries[i];
        QString text = e.own.isNull() ? m_chars.mid(e.offset, e.length) : std::move(e.own);
        if (e.index < 0)
            out.append(ResultText::fileLine(text));
        else
            out.append(ResultText::reportLine(e.index, e.lineno, e.column, std::move(text)));
    }
}

void PendingLines::removeFirst(int n)
{
    n = qMin(n, m_entries.size());
    m_entries.remove(0, n);
    if (m_entries.isEmpty()) {
        m_chars.clear();
        return;
    }
    // Text of lines already taken is dropped once it is most of the buffer.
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
