#pragma once

#include <QString>
#include <QStringList>

// One line of the pattern editor: "/search/replacement/" or "s/search/replacement/".
namespace PatternLine {

// False for lines that are not patterns (empty, not starting with "/" or "s",
// or with an empty search part).
// "\/" stands for a literal slash; wholeWord wraps the search in "\b".
bool parse(const QString &line, bool wholeWord, QString &search, QString &replacement);

// Every accepted line of text (split at "\n"), in order.
void parseAll(const QString &text, bool wholeWord, QStringList &searchlist, QStringList &replacelist);

} // namespace PatternLine
