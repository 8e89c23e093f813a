/*
 * Keeps the shown list together with a set, own, that marks which of its texts go into the file.
 * load() fills both and fixes the path, mergeShared() then adds other texts to the list alone, and
 * save() writes just the entries still in own. load() has to come first: save() refuses an empty
 * path, and a later load() discards merged entries and unsaved changes.
 */
#include "settings/inputhistory.h"

#include <QSettings>

QString InputHistory::filePath(const QString &folder, const QString &name)
{
    QString dir = folder;
    if (!dir.isEmpty() && !dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    return dir + QLatin1String("input") + name + QLatin1String(".ini");
}

void InputHistory::load(const QString &folder, const QString &name)
{
    path = filePath(folder, name);
    QSettings ini(path, QSettings::IniFormat);
    size = ini.value(QStringLiteral("size"), QSize(300, 300)).toSize();
    cursorLast = ini.value(QStringLiteral("cursorLast"), true).toBool();
    fontFamily = ini.value(QStringLiteral("font/family")).toString();
    fontPointSize = ini.value(QStringLiteral("font/pointSize"), 12).toInt();
    fontBold = ini.value(QStringLiteral("font/bold"), false).toBool();
    learnFlag = ini.value(QStringLiteral("history/learn"), true).toBool();
    maxHistory = ini.value(QStringLiteral("history/max"), 50).toInt();
    if (maxHistory < 1)
        maxHistory = 1;
    list.clear();
    own.clear();
    const QStringList stored = ini.value(QStringLiteral("history/list")).toStringList();
    for (const QString &entry : stored) {
        // own doubles as the record of texts already read, so the first of two equal entries keeps
        // its place.
        if (!entry.isEmpty() && !own.contains(entry)) {
            list << entry;
            own.insert(entry);
        }
    }
}

bool InputHistory::save() const
{
    if (path.isEmpty())
        return false;
    QSettings ini(path, QSettings::IniFormat);
    // The font keys and history/max are not set here, so the file keeps the values it has.
    ini.setValue(QStringLiteral("size"), size);
    ini.setValue(QStringLiteral("cursorLast"), cursorLast);
    ini.setValue(QStringLiteral("history/list"), ownEntries());
    ini.setValue(QStringLiteral("history/learn"), learnFlag);
    // QSettings may delay writing; syncing now lets status() report a failed write.
    ini.sync();
    return ini.status() == QSettings::NoError;
}

void InputHistory::mergeShared(const QStringList &shared)
{
    QStringList merged;
    QSet<QString> seen;
    // With shared {a, b} and list {c, a} the result is a, b, c; a moves forward but stays in own,
    // so the file gets a, c.
    const QStringList *parts[] = {&shared, &list};
    for (const QStringList *part : parts) {
        for (const QString &entry : *part) {
            if (!entry.isEmpty() && !seen.contains(entry)) {
                seen.insert(entry);
                merged << entry;
            }
        }
    }
    list = merged;
}

QStringList InputHistory::ownEntries() const
{
    QStringList out;
    for (const QString &entry : list) {
        if (own.contains(entry))
            out << entry;
    }
    return out;
}

bool InputHistory::learn(const QString &typed)
{
    const QString text = typed.trimmed();
    if (text.isEmpty())
        return false;
    learnFlag = true;

    QStringList next{text};
    own.insert(text);
    int ownCount = 1;
    for (const QString &entry : qAsConst(list)) {
        const QString t = entry.trimmed();
        if (t.isEmpty() || next.contains(t))
            continue;
        const bool isOwn = own.contains(entry);
        // Shared entries do not count: with maxHistory 2, typing x over own entries a, b keeps x,
        // a and drops b.
        if (isOwn && ownCount >= maxHistory) {
            own.remove(entry);
            continue;
        }
        if (isOwn) {
            ++ownCount;
            // own is looked up by exact text, so a trimmed entry must be re-entered or
            // ownEntries() would miss it.
            if (t != entry) {
                own.remove(entry);
                own.insert(t);
            }
        }
        next << t;
    }
    list = next;
    return true;
}

bool InputHistory::removeAt(int index)
{
    if (index < 0 || index >= list.size())
        return false;
    own.remove(list.takeAt(index));
    return true;
}

bool InputHistory::moveUp(int index)
{
    if (index <= 0 || index >= list.size())
        return false;
    list.swapItemsAt(index, index - 1);
    return true;
}

bool InputHistory::moveDown(int index)
{
    if (index < 0 || index + 1 >= list.size())
        return false;
    list.swapItemsAt(index, index + 1);
    return true;
}
