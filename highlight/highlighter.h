#pragma once

#include <QRegExp>
#include <QStringList>
#include <QSyntaxHighlighter>
#include <QTextBlockUserData>

// Placeholder until the highlighter lands; interface is final.
struct BlockData : public QTextBlockUserData {
    int rangeStart = 0;
    int rangeEnd = 0;
};

class Highlighter : public QSyntaxHighlighter
{
    Q_OBJECT
public:
    explicit Highlighter(QTextDocument *parent);
    void setGrepMode(bool on) { grepMode = on; }
    void setLanguage(const QString &suffix, const QString &name);
    void setFindPattern(const QRegExp &rx);
    void setFindWords(const QStringList &words, bool wholeWord);

protected:
    void highlightBlock(const QString &text) override;

private:
    bool grepMode = false;
};
