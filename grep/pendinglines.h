#pragma once

#include <QString>
#include <QVector>

#include <climits>

// Reported lines waiting for a reader, as compact as they can be held: the
// text of a short line is copied into one shared character buffer, so the
// searcher's own string is freed on its own thread and the reader frees one
// buffer per batch instead of a string per line (freeing another thread's
// memory line by line made both threads wait on the allocator's lock). A
// long line keeps its own string, so it is never copied.
class PendingLines
{
public:
    // index is a ReportKind, or -1 for a file line (text is the path).
    void add(const QString &text, int lineno, int column, int index);
    void add(QString &&text, int lineno, int column, int index);
    // Moves every line of other to the end, in order.
    void append(PendingLines &other);

    int size() const { return m_entries.size() - m_head; }
    bool isEmpty() const { return size() == 0; }
    void clear();
    void swap(PendingLines &other);

    // Appends the first n lines, formatted as result text, to out.
    void format(QVector<QString> &out, int n);
    // Appends up to n of the first lines to text, formatted and each ended by
    // a line feed; returns how many. A long line is only taken as the first
    // into an empty text, which it becomes without a copy. No further line is
    // taken once text holds maxChars characters.
    int formatText(QString &text, int n, int maxChars = INT_MAX);
    // Drops the first n lines.
    void removeFirst(int n);

    static constexpr int LongLine = 4096;
    // Buffers up to this many characters or entries keep their memory when
    // emptied, so that filling them again does not touch fresh pages.
    static constexpr int KeptChars = 4 * 1024 * 1024;
    static constexpr int KeptEntries = 64 * 1024;

private:
    struct Entry {
        QString own;       // a long line's text, else empty
        int offset = 0;    // a short line's text in m_chars
        int length = 0;
        int lineno = 0;
        int column = 0;
        int index = 0;
    };
    QString m_chars;
    QVector<Entry> m_entries;
    int m_head = 0;   // entries before it are taken; dropped once they are half
};
