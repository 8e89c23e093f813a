#pragma once

#include "textops/textchange.h"

#include <QRegExp>
#include <QStringList>
#include <QVector>

namespace TextOps {

// Removes the caret's line with its line break; the caret goes to where the
// next line now starts.
EditResult deleteLine(const QString &text, int caret);
// Puts a copy of the caret's line above it; the caret stays on the lower copy.
EditResult copyLine(const QString &text, int caret);

// The run from the caret over characters of the class of the one at the
// caret, up to a space, "_", another class or the line end.
struct Keyword {
    int start = 0;
    int end = 0;
    QString text;
};
Keyword keywordAt(const QString &text, int caret);

// Which lines the line filter shows, and the way back from a shown row to
// its line.
struct LineFilter {
    QVector<bool> visible;      // per line
    QVector<int> shown;         // the visible lines, ascending
    int firstShownPosition = 0; // start of the first shown line; 0 when none
    int originalLine(int row) const { return shown.value(row, -1); }
    // Row of a line among the shown ones; -1 when it is hidden.
    int shownRow(int line) const;
    QString shownText(const QString &text) const;
};
// Lines holding a match of re.
LineFilter filterLines(const QString &text, const QRegExp &re);
// Releasing the filter: every line shown again.
LineFilter allLines(const QString &text);

// Tabs outside double-quoted literals become spaces up to the next multiple
// of tab (columns from 0). The caret goes to the start of its line.
EditResult tabsToSpaces(const QString &text, int caret, int tab);
// Runs of spaces outside literals that cover a tab stop become tabs, the
// text after them keeping its column.
EditResult spacesToTabs(const QString &text, int caret, int tab);

// Replaces every match of before, line by line. In before, "\n" (backslash
// and n) stands for the line end: with an empty after, the line break goes
// too. In after, "\n" and "\t" are a line feed and a tab, "$N" and "\N" the
// captures. count gives the number of replacements; the caret stays.
EditResult regexpReplace(const QString &text, int caret, const QString &before, const QString &after,
                         bool ignoreCase);
// after with "$N" and "\N" taken from re's last match; the longest number
// that names a capture wins, so "$10" is capture 10 when there is one.
QString expandCaptures(const QString &after, const QRegExp &re);

} // namespace TextOps
