#pragma once

#include <QStringList>

// Entries kept in the find keywords' history (AppSettings::keyhistory).
constexpr int KeyHistoryLimit = 50;

// Puts text at the front of a history, drops later duplicates and cuts the
// list to limit. Blank texts are ignored.
inline void pushHistory(QStringList &list, const QString &text, int limit)
{
    if (text.trimmed().isEmpty())
        return;
    list.removeAll(text);
    list.prepend(text);
    while (list.size() > limit && !list.isEmpty())
        list.removeLast();
}
