#pragma once

#include <QString>
#include <QStringList>

// What is checked before a search starts, the same for the window and
// torbalo-grep.
namespace SearchCheck {

// The path mask as the search reads it: a path naming a folder means every
// file in that folder ("/src" is "/src/*.*").
QString effectivePathMask(const QString &pathmask);

// Why a path mask names nothing that could be searched (a missing or
// unreadable folder or list file), or an empty string.
QString pathMaskProblem(const QString &pathmask);

// The folder entries ("folder/masks") of a "@" list file, which are searched
// only with sub-folders: one note per entry left out, naming it.
QStringList listFolderNotes(const QString &pathmask, bool subdir);

// Drops the patterns that are no valid expression, with their replacements;
// one note per dropped pattern, naming it.
QStringList dropInvalidPatterns(QStringList &searchlist, QStringList &replacelist);

} // namespace SearchCheck
