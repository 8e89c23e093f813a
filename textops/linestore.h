#pragma once

#include <QString>
#include <QVector>

namespace TextOps {

// Lines kept in one string with the index of their starts: the results of a
// large search, held for a view until an editor's document takes them. A
// text document makes a block of each line as it comes, which costs several
// times what the search itself does.
//
// The lines are split where QTextCursor::insertText splits blocks (line
// feed, carriage return, CR LF, paragraph separator and Qt's frame marks),
// so line i of the store is block i of a document given text(0, n).
class LineStore
{
public:
    LineStore() = default;
    ~LineStore();
    LineStore(const LineStore &) = delete;
    LineStore &operator=(const LineStore &) = delete;

    void clear();
    // Lines as one text with line breaks between them; they follow the lines
    // held so far as new lines. Nothing happens for an empty list of lines,
    // but an empty text is one empty line.
    void appendLines(const QString &text);
    int lineCount() const { return m_starts.size(); }
    QString line(int i) const;
    // Lines [from, to) with the breaks they came with between them.
    QString text(int from, int to) const;
    // As QTextDocument::characterCount() of a document holding all lines.
    qint64 characterCount() const { return qint64(m_size) + 1 - m_crlfCount; }

private:
    int lineEnd(int i) const;
    void reserveFor(int more);

    // Lines and their breaks as given; m_starts[i] is where line i begins.
    // Not a QString: its pages are allocated by the platform layer, which
    // makes touching them for the first time cheap.
    QChar *m_text = nullptr;
    int m_size = 0;
    int m_capacity = 0;
    QVector<int> m_starts;
    int m_crlfCount = 0;   // a CR LF is one break in a document
};

} // namespace TextOps
