#pragma once

#include <QMap>
#include <QRegExp>
#include <QStringList>
#include <QSyntaxHighlighter>
#include <QTextBlockUserData>
#include <QTextCharFormat>
#include <QVector>

// Attached to a block once a comment is coloured in it. The editor's bracket
// matcher skips positions strictly inside (rangeStart, rangeEnd).
struct BlockData : public QTextBlockUserData {
    int rangeStart = 0;
    int rangeEnd = 0;
    // Block comments still open at the end of this block (line numbers of
    // their openers), so an edit further down starts from the right stack.
    QVector<int> openAtEnd;
};

struct HighlightRule {
    QRegExp pattern;
    QTextCharFormat format;
    // A plain word that every match contains; lines without it are skipped.
    QString requiredText;
};

// Colours language words, comments, literals, numbers, the file lines of the
// results and the searched words. Rules run in ascending name order and a
// later rule's format wins.
class Highlighter : public QSyntaxHighlighter
{
    Q_OBJECT
public:
    explicit Highlighter(QTextDocument *parent);
    ~Highlighter() override;

    void setGrepMode(bool on) { grepMode = on; }
    bool isGrepMode() const { return grepMode; }
    void setLanguage(const QString &suffix, const QString &name);
    void setFindPattern(const QRegExp &rx);
    void setFindWords(const QStringList &words, bool wholeWord);

    // Names of the rules currently in force, in the order they are applied.
    QStringList ruleNames() const { return rules.keys(); }

    // For a view of many lines with rules of one line each (the results): the
    // highlighter leaves the document's changes alone and colours a block only
    // when ensureHighlighted asks, that is when it is about to be shown. Bulk
    // appends then cost no highlighting and no text layout per line.
    // Block comments are not coloured in this mode.
    void setVisibleOnly(QTextDocument *doc);
    void ensureHighlighted(const QTextBlock &block);

signals:
    // Visible-only mode: the rules changed, the blocks shown need colouring again.
    void visibleBlocksStale();

protected:
    void highlightBlock(const QString &text) override;

private:
    void addRule(const QString &name, const QRegExp &pattern, const QTextCharFormat &format);
    void addRule(const QString &name, const QString &pattern, const QTextCharFormat &format);
    void applyRules(const QString &text, bool withLineComment);
    int findClosingQuote(const QString &text, int from, bool single) const;
    bool nextLiteral(const QString &text, int from, int *open, int *close, bool *noDouble);
    int matchLineComment(const QString &text, int from, int *length);
    int findLineComment(const QString &text, int from, int *length = nullptr);
    int findCommentMarker(const QString &text, int from, QRegExp &re, int *length);
    void setProtectedRange(int start, int end);
    void resetComments();
    void refresh();
    // setFormat/format of the base class, or of the block ensureHighlighted colours.
    void put(int start, int count, const QTextCharFormat &format);
    QTextCharFormat formatAt(int pos) const;

    QRegExp commentStart;
    QRegExp commentEnd;
    QMap<QString, HighlightRule> rules;
    QRegExp doubleQuoted;
    QRegExp singleQuoted;
    QRegExp lineComment;
    QString lineCommentPattern;
    QRegExp lineCommentHead;   // marker part of a comment pattern that runs to the line end
    bool commentHasQuote = false;
    QTextCharFormat blockCommentFormat;
    QTextCharFormat lineCommentFormat;
    QTextCharFormat literalFormat;
    QTextCharFormat keywordFormat;
    QTextCharFormat reserveFormat;
    QTextCharFormat valueFormat;
    QTextCharFormat fileNameFormat;
    QTextCharFormat findFormat;
    QTextCharFormat findWordsFormat;
    bool blockCommentsOn = false;
    bool grepMode = false;
    bool enabled = false;
    QVector<int> openComments;
    QTextDocument *lazyDoc = nullptr;
    QVector<QTextCharFormat> *lazyFormats = nullptr;   // set while ensureHighlighted runs
    int lazyGeneration = 1;                          // a block's user state when coloured
};
