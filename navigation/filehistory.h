#pragma once

#include <QString>
#include <QStringList>

// The file-position history: one entry per file, the file name followed by
// "." and its line (7 digits) and column (4 digits), oldest first.
namespace FileHistory {

QString entry(const QString &file, int line, int column);

// The file's entry, or an empty string when the history has none.
QString find(const QStringList &history, const QString &file);

// Line (from 1) and display column (from 1) of a caret.
struct Position {
    int line = 0;
    int column = 0;
    bool isValid() const { return line > 0; }
};

// Where the file's entry left the caret; invalid when the history has no
// usable entry for it.
Position position(const QStringList &history, const QString &file);

// Replaces the file's entry by one for line and column, now the newest;
// the oldest entries go so that at most limit remain (at least the new one).
void record(QStringList &history, const QString &file, int line, int column, int limit);

} // namespace FileHistory
