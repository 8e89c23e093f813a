#include "grep/patternline.h"

namespace PatternLine {

namespace {
const QString kSlashPlaceholder = QStringLiteral("@\uFF0F@");
}

bool parse(const QString &line, bool wholeWord, QString &search, QString &replacement)
{
    if (line.isEmpty() || (line.at(0) != QLatin1Char('/') && line.at(0) != QLatin1Char('s')))
        return false;
    QString text = line;
    text.replace(QLatin1String("\\/"), kSlashPlaceholder);
    if (text.startsWith(QLatin1Char('s')))
        text.remove(0, 1);
    if (text.startsWith(QLatin1Char('/')))
        text.remove(0, 1);
    QStringList parts = text.split(QLatin1Char('/'));
    for (QString &part : parts)
        part.replace(kSlashPlaceholder, QLatin1String("/"));
    search = parts.value(0);
    replacement = parts.value(1);
    // An empty pattern matches every position of every line: as a replace it
    // would rewrite every file, so such a line is not a pattern.
    if (search.isEmpty())
        return false;
    if (wholeWord)
        search = QLatin1String("\\b") + search + QLatin1String("\\b");
    return true;
}

void parseAll(const QString &text, bool wholeWord, QStringList &searchlist, QStringList &replacelist)
{
    searchlist.clear();
    replacelist.clear();
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        QString search, replacement;
        if (parse(line, wholeWord, search, replacement)) {
            searchlist << search;
            replacelist << replacement;
        }
    }
}

} // namespace PatternLine
