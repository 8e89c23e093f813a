#pragma once

#include <QRegExp>
#include <QString>
#include <QStringList>

#include <functional>

// Searching a text held as lines, without any widget: the find steps and the
// replace run of the editors use it on their documents, tests on plain lists.
namespace TextFinder {

struct Options {
    bool ignoreCase = true;
    bool wholeWord = false;
    bool regexp = false;   // false: every character of the text stands for itself
};

// A point between two UTF-16 units of a line.
struct Position {
    int line = 0;
    int column = 0;
};

struct Match {
    int line = -1;
    int start = 0;
    int length = 0;
    QStringList captures;   // of this match only; [0] is the whole match
    bool wrapped = false;   // found after passing the end (or the start) of the text
    bool isValid() const { return line >= 0; }
    int end() const { return start + length; }
};

using LineAt = std::function<QString(int)>;

// The typed text as a pattern. A typed "\n" anchors at a line end in both
// modes; without regexp the rest is escaped. Whole word wraps the pattern as
// \b(?:...)\b so an alternation stays inside the word bounds. *lineEnd tells
// whether "\n" was typed. An empty text gives an empty (invalid) pattern.
QRegExp buildPattern(const QString &text, const Options &options, bool *lineEnd = nullptr);

// The first match at or after from, line by line. An empty match exactly at
// from is taken only when allowEmptyAtFrom is set: a search that starts where
// the last empty match was must move on. With wrap, the search goes on from
// the first line up to from. A match never begins or ends inside a
// surrogate pair.
Match findForward(const QRegExp &pattern, const LineAt &lineAt, int lineCount, Position from,
                  bool allowEmptyAtFrom, bool wrap);

// The last match that begins before from and ends at or before it. With wrap,
// the search goes on from the last line down to from.
Match findBackward(const QRegExp &pattern, const LineAt &lineAt, int lineCount, Position from, bool wrap);

// The replacement for one match: "$n" (or "\n" with a digit n) stands for
// capture n of that match. The longest run of digits that names an existing
// capture is taken, so "$10" is capture 10 when there are ten; "$$" is one
// dollar sign; markers naming no capture stay as typed.
QString expandReplacement(const QString &replacement, const QStringList &captures);

// A typed replacement's "\n" becomes a line break and "\t" a tab.
QString unescapeReplacement(const QString &replacement);

} // namespace TextFinder
