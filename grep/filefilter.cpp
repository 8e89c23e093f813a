/*
 * Decides which files and folders a walk takes. A path mask is split into folder and mask text,
 * the text is compiled into a shared set of matchers, and that set is asked about each name. The
 * exclusion checks are separate from the masks and compare plain text, without wildcards.
 */
#include "grep/filefilter.h"

#include "platform/temporaryfiles.h"

namespace FileFilter {

bool MaskSet::takes(const QString &name) const
{
    if (any)
        return true;
    // A set without matchers takes nothing, even when negate is set.
    if (matchers.isEmpty())
        return false;
    bool hit = false;
    for (const WildcardMatcher &m : matchers) {
        if (m.matches(name)) {
            hit = true;
            break;
        }
    }
    return negate ? !hit : hit;
}

void splitPathMask(const QString &pathmask, QString &folder, QString &maskText)
{
    QString pm = pathmask;
    pm.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // A "/" in the last position does not count.
    const int p = pm.size() >= 2 ? pm.lastIndexOf(QLatin1Char('/'), pm.size() - 2) : -1;
    if (p < 0) {
        folder.clear();
        return;
    }
    // "src/lib/" gives the folder "src/" and the mask "lib"; "src/" alone has no earlier slash and
    // leaves maskText as it was.
    folder = pm.left(p + 1);
    maskText = pm.mid(p + 1);
    if (maskText.endsWith(QLatin1Char('/')))
        maskText.chop(1);
}

MaskSet buildMaskSet(const QString &maskText)
{
    MaskSet set;
    QString text = maskText;
    // A "^" anywhere negates the whole set, not just the mask it stands in.
    if (text.contains(QLatin1Char('^'))) {
        set.negate = true;
        text.remove(QLatin1Char('^'));
    }
    set.masks = text.split(QLatin1Char(' '));
    // The variants are added to the masks as written: "*.* a.h" becomes "*.*", "a.h", "*", "a.h".
    // Repeats do no harm, as one hit is enough.
    if (text.contains(QLatin1String("*.*"))) {
        QString all = text;
        all.replace(QLatin1String("*.*"), QLatin1String("*"));
        set.masks += all.split(QLatin1Char(' '));
    }
    set.matchers.reserve(set.masks.size());
    for (const QString &m : qAsConst(set.masks))
        set.matchers.append(WildcardMatcher(m));
    return set;
}

MaskSetPtr compileMaskSet(const QString &maskText)
{
    return MaskSetPtr::create(buildMaskSet(maskText));
}

MaskSetPtr anyFile()
{
    MaskSet set;
    set.any = true;
    return MaskSetPtr::create(set);
}

bool fileExcluded(const QStringList &excludeFiles, const QString &name)
{
    // Half-written copies of files being rewritten, or left by a killed run.
    if (TemporaryFiles::isTemporaryName(name))
        return true;
    for (const QString &part : excludeFiles) {
        // Every name contains the empty string, so an empty entry would exclude all files.
        if (!part.isEmpty() && name.contains(part, Qt::CaseSensitive))
            return true;
    }
    return false;
}

bool folderExcluded(const QStringList &excludeDirs, const QString &nameOrPath, bool listMode)
{
    if (excludeDirs.contains(nameOrPath, Qt::CaseSensitive))
        return true;
    // Lets the path "src/" match the entry "src".
    if (listMode && nameOrPath.endsWith(QLatin1Char('/')))
        return excludeDirs.contains(nameOrPath.left(nameOrPath.size() - 1), Qt::CaseSensitive);
    return false;
}

} // namespace FileFilter
