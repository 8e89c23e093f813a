/*
 * Text handed to appendLines is copied to the end of one large buffer, and a scan of it records
 * where each line begins. line and text then cut copies out of the buffer by these starts, with
 * lineEnd taking off the break. clear gives the memory back and leaves an empty store that can be
 * filled again.
 */
#include "textops/linestore.h"

#include "platform/platform.h"

#include <cstring>
#include <climits>
#include <new>

namespace TextOps {

namespace {

// Where QTextCursor::insertText starts a new block.
bool breaksBlock(QChar ch)
{
    switch (ch.unicode()) {
    case '\n':
    case '\r':
    case 0x2029:   // QChar::ParagraphSeparator
    case 0xfdd0:   // QTextBeginningOfFrame
    case 0xfdd1:   // QTextEndOfFrame
        return true;
    default:
        return false;
    }
}

} // namespace

LineStore::~LineStore()
{
    clear();
}

void LineStore::reserveFor(int more)
{
    if (qint64(m_size) + more <= m_capacity)
        return;
    qint64 capacity = qMax<qint64>(m_capacity, 1024 * 1024);
    // The size doubles from 1,048,576 characters and is worked out in 64 bits, so it cannot
    // overflow. The step after 1,073,741,824 passes INT_MAX, so a larger need throws before the
    // store has changed.
    while (capacity < qint64(m_size) + more)
        capacity *= 2;
    if (capacity > INT_MAX)
        throw std::bad_alloc();
    void *grown = Platform::growLargeBuffer(m_text, size_t(m_capacity) * sizeof(QChar), size_t(capacity) * sizeof(QChar));
    if (!grown)
        throw std::bad_alloc();
    m_text = static_cast<QChar *>(grown);
    m_capacity = int(capacity);
}

void LineStore::clear()
{
    Platform::freeLargeBuffer(m_text, size_t(m_capacity) * sizeof(QChar));
    m_text = nullptr;
    m_size = 0;
    m_capacity = 0;
    m_starts = QVector<int>();
    m_crlfCount = 0;
}

void LineStore::appendLines(const QString &text)
{
    // A paragraph separator between the runs: a line feed after a run that
    // ends in a carriage return would make one break of the two.
    reserveFor(text.size() + 1);
    // m_starts and not m_size tells whether lines are held, since a first empty line has no
    // characters.
    if (!m_starts.isEmpty())
        m_text[m_size++] = QChar(QChar::ParagraphSeparator);
    const int base = m_size;
    m_starts.append(base);
    memcpy(static_cast<void *>(m_text + m_size), text.constData(), size_t(text.size()) * sizeof(QChar));
    m_size += text.size();
    const QChar *p = text.constData();
    const int n = text.size();
    for (int i = 0; i < n; ++i) {
        if (p[i].unicode() > '\r' && p[i].unicode() < 0x2029)
            continue;
        if (!breaksBlock(p[i]))
            continue;
        // CR LF is one break: "a\r\nb" in an empty store gives the starts 0 and 3.
        if (p[i] == QLatin1Char('\r') && i + 1 < n && p[i + 1] == QLatin1Char('\n')) {
            ++i;
            ++m_crlfCount;
        }
        m_starts.append(base + i + 1);
    }
}

int LineStore::lineEnd(int i) const
{
    if (i + 1 >= m_starts.size())
        return m_size;
    int end = m_starts.at(i + 1) - 1;
    // The test against the line's start keeps end - 1 from reaching before the buffer when the
    // first line is empty.
    if (end > m_starts.at(i) && m_text[end] == QLatin1Char('\n') && m_text[end - 1] == QLatin1Char('\r'))
        --end;
    return end;
}

QString LineStore::line(int i) const
{
    if (i < 0 || i >= m_starts.size())
        return QString();
    return QString(m_text + m_starts.at(i), lineEnd(i) - m_starts.at(i));
}

QString LineStore::text(int from, int to) const
{
    from = qMax(0, from);
    to = qMin(to, m_starts.size());
    if (from >= to)
        return QString();
    return QString(m_text + m_starts.at(from), lineEnd(to - 1) - m_starts.at(from));
}

} // namespace TextOps
