#pragma once

#include "grep/wildcardmatcher.h"

#include <QSharedPointer>
#include <QString>
#include <QStringList>
#include <QVector>

// Which files and folders a walk takes: the path mask split into a folder and
// file-name masks, and the exclusion lists of the settings.
namespace FileFilter {

// File-name masks of one walk, compiled once. Immutable once built, so every
// walker thread may match with it without a lock.
struct MaskSet {
    QStringList masks;                 // as written, after "^" and "*.*" handling
    QVector<WildcardMatcher> matchers;
    bool negate = false;               // take the files no mask matches
    bool any = false;                  // list-file entries before any folder entry
    bool takes(const QString &name) const;
};
using MaskSetPtr = QSharedPointer<const MaskSet>;

// Splits a path mask into its folder (ending in "/") and mask text. When no
// folder is found, folder is empty and maskText is left unchanged.
void splitPathMask(const QString &pathmask, QString &folder, QString &maskText);

// Mask list and negate flag of a mask text ("^" negates, "*.*" also admits
// names without a dot).
MaskSet buildMaskSet(const QString &maskText);
MaskSetPtr compileMaskSet(const QString &maskText);
// Takes every file (list-file entries before the first folder entry).
MaskSetPtr anyFile();

// A file name holding a non-empty entry is excluded (case-sensitive), and
// so is one of the program's own temporary files.
bool fileExcluded(const QStringList &excludeFiles, const QString &name);
// A folder is skipped when its name (its path in list-file mode, with or
// without the final "/") is an entry.
bool folderExcluded(const QStringList &excludeDirs, const QString &nameOrPath, bool listMode);

} // namespace FileFilter
