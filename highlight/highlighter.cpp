#include "highlight/highlighter.h"

Highlighter::Highlighter(QTextDocument *parent) : QSyntaxHighlighter(parent) {}
void Highlighter::setLanguage(const QString &, const QString &) {}
void Highlighter::setFindPattern(const QRegExp &) {}
void Highlighter::setFindWords(const QStringList &, bool) {}
void Highlighter::highlightBlock(const QString &) {}
