#pragma once

#include <QString>

#include <functional>

// Reads the result text back: which file and position a results line leads to.
namespace ResultNavigation {

// Where a results line leads. An empty path: nowhere (not a result line, or
// one edited beyond recognition).
struct Target {
    QString path;
    int line = 0;      // 0: the file from its start
    int column = 1;
    bool isValid() const { return !path.isEmpty(); }
};

// File lines ("::" + path), hit lines and continuation lines (both start
// with a blank) are what the preview follows; everything else is left alone.
bool isResultLine(const QString &line);
bool isFileLine(const QString &line);

// Line number and column of a hit line ("  " + number ":" column ":" text).
// False for continuation lines and anything else; column is at least 1.
bool readHitPosition(const QString &line, int *lineno, int *column);

// The target of results line index: a file line leads to its file's start;
// a hit line to its position in the file named by the nearest file line
// above; a continuation line to the hit line it follows. lineAt(i) gives
// results line i for 0 <= i <= index.
Target locate(const std::function<QString(int)> &lineAt, int index);

// The status text of a preview: the path and "  ---- line:column".
QString statusText(const Target &target);

} // namespace ResultNavigation
