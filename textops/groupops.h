#pragma once

#include "textops/textchange.h"

#include <QVector>

// Operations on every line of a group at the caret's column, or at the line ends.
namespace TextOps {

struct GroupRange {
    int caret = 0;      // on the group's first line; its column is the working column
    int groupEnd = 0;   // end of the group's last line
    int tab = 4;
    bool emptyLine = false;   // lines too short for the column are left alone
    // Lines to visit (the line filter's view); empty: every line.
    QVector<bool> visible;
};

EditResult groupInsertText(const QString &text, const GroupRange &g, const QString &insert);
// Numbers from start by step, one per line that reaches the column.
EditResult groupInsertNumbers(const QString &text, const GroupRange &g, qint64 start, qint64 step,
                              int digits, bool zeroSuppress);
EditResult groupDeleteWord(const QString &text, const GroupRange &g, bool next);
EditResult groupDeleteToLineEdge(const QString &text, const GroupRange &g, bool toEnd);
// Moves occurrences of align (at or after the column) to one column on every
// line; with repeat the further occurrences too, one column each.
EditResult groupAlignColumn(const QString &text, const GroupRange &g, const QString &align, bool repeat);
EditResult groupAppendAtLineEnd(const QString &text, const GroupRange &g, const QString &append);

// n in a field of digits characters, filled with "0" (the sign first) or
// with spaces; a longer number is not cut.
QString formatSequenceNumber(qint64 n, int digits, bool zeroSuppress);

} // namespace TextOps
