/*
 * Checks a search's path mask and patterns before they are used and words what is wrong as text
 * for the user. An empty string or list means there is nothing to report. A mask starting with "@"
 * names a list file and is checked as a file; other masks are first completed by
 * effectivePathMask() and then judged by their folder.
 */
#include "grep/searchcheck.h"

#include "grep/filefilter.h"
#include "grep/resulttext.h"

#include <QFileInfo>
#include <QRegExp>
#include <QSettings>

namespace SearchCheck {

QString effectivePathMask(const QString &pathmask)
{
    if (pathmask.isEmpty() || pathmask.startsWith(QLatin1Char('@')) || !QFileInfo(pathmask).isDir())
        return pathmask;
    QString folder = pathmask;
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    return folder + (folder.endsWith(QLatin1Char('/')) ? QStringLiteral("*.*") : QStringLiteral("/*.*"));
}

QString pathMaskProblem(const QString &pathmask)
{
    if (pathmask.startsWith(QLatin1Char('@'))) {
        const QString list = pathmask.mid(1);
        const QFileInfo info(list);
        if (!info.isFile())
            return QStringLiteral("リストファイルが見つかりません: %1").arg(list);
        if (!info.isReadable())
            return QStringLiteral("リストファイルを読めません: %1").arg(list);
        return QString();
    }
    QString folder, maskText;
    FileFilter::splitPathMask(effectivePathMask(pathmask), folder, maskText);
    const QFileInfo info(folder.isEmpty() ? QStringLiteral(".") : folder);
    if (!info.isDir())
        return QStringLiteral("フォルダが見つかりません: %1").arg(folder.isEmpty() ? pathmask : folder);
    // On Unix a folder needs read permission to list its names and execute permission to reach the
    // entries.
    if (!info.isReadable() || !info.isExecutable())
        return QStringLiteral("フォルダを読めません: %1").arg(folder);
    return QString();
}

QStringList listFolderNotes(const QString &pathmask, bool subdir)
{
    QStringList notes;
    if (subdir || !pathmask.startsWith(QLatin1Char('@')))
        return notes;
    // Read as the walk reads it: an entry with "*" is a folder and its masks.
    const QSettings list(pathmask.mid(1), QSettings::IniFormat);
    const QStringList entries = list.value(QStringLiteral("files")).toStringList();
    for (const QString &entry : entries) {
        if (entry.contains(QLatin1Char('*')))
            notes << ResultText::listFolderSkippedText(entry);
    }
    return notes;
}

QStringList dropInvalidPatterns(QStringList &searchlist, QStringList &replacelist)
{
    QStringList notes;
    // Backwards, so a removal shifts only entries already checked; prepending puts the notes back
    // in pattern order.
    for (int i = searchlist.size() - 1; i >= 0; --i) {
        if (QRegExp(searchlist.at(i)).isValid())
            continue;
        notes.prepend(ResultText::invalidPatternText(searchlist.at(i)));
        searchlist.removeAt(i);
        // The lists are paired by index, so both lose the same entry: dropping "(" from "a", "(",
        // "b" moves "b" and its replacement to index 1. The replacement list may be shorter.
        if (i < replacelist.size())
            replacelist.removeAt(i);
    }
    return notes;
}

} // namespace SearchCheck
