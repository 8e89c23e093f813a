#pragma once

#include "grep/boundedregex.h"

#include <QRegExp>
#include <QString>
#include <QStringList>
#include <QStringMatcher>
#include <QVector>

struct SearchRequest;

// Matches lines against the patterns of one search and makes the replaced
// line. QRegExp keeps match state, so a matcher belongs to one thread.
class LineMatcher
{
public:
    explicit LineMatcher(const SearchRequest &request);

    // Runs every pattern over line; true when one matched. hitPos becomes
    // where the last matching pattern (in pattern order) starts. In replace
    // mode replaced becomes the line with every matching pattern's
    // replacement made, each pattern matched against the unchanged line.
    // Each matching pattern's counter grows by one.
    bool match(const QString &line, int &hitPos, QString &replaced);

    // Replaces every match of rx in text by replacement, for the preview
    // and the replace run alike. "$n" is filled by text from rx's last match
    // (indexIn), n from 1 up: "$10" is group 1 and a "0", and a "$2" that
    // group 1 brought in is filled in turn. "\1" to "\9" then take each
    // match's own groups.
    static void replaceMatches(QString &text, const QRegExp &rx, const QString &replacement);

    // A pattern gave up on the last line matched (its step limit, or for an
    // expression only QRegExp reads, its time on a long line): the line may
    // hold a hit that was not found.
    bool lineTooComplex() const { return m_tooComplex; }

    // An expression only QRegExp reads cannot be stopped inside a line, and
    // some take minutes on a long one: on a line of at least GuardedChars
    // the match runs on a thread of its own and is given up after
    // GuardedMs, the line then too complex. The thread runs on until its
    // match returns; a process ending meanwhile must not run its static
    // destructors under it (see guardedMatchesRunning()). While two such
    // matches still run, further long lines are given up at once. Once a
    // shorter line has taken SlowMs, the pattern's lines of at least half its
    // length are guarded too: the expression may take seconds on a line of a
    // few hundred characters.
    static constexpr int GuardedChars = 1000;
    static constexpr int GuardedMs = 500;
    static constexpr int SlowMs = 20;
    static int guardedMatchesRunning();
    // rx over text and, where it matches, every match replaced as
    // replaceMatches does; on a text of at least GuardedChars within the
    // limit above. 1: replaced, 0: no match, -1: given up (text unchanged).
    static int replaceWithin(QString &text, const QRegExp &rx, const QString &replacement);

    int patternCount() const { return m_patterns.size(); }
    const QVector<int> &hitCounts() const { return m_hitCounts; }

    // Texts one of which every line a pattern matches must hold: one per
    // pattern, or several for a pattern of alternatives ("error|warning"),
    // when every pattern has them (else empty). Caseless literals are ASCII.
    const QStringList &literals() const { return m_literals; }
    bool literalsCaseless() const { return m_caseless; }
    // Where literal k next occurs in data at or after from, or -1.
    int literalIndexIn(int k, const QChar *data, int size, int from) const;

    // requiredLiteral(), or for a pattern of alternatives (also inside one
    // group, between word boundaries or anchors) one for each alternative
    // when each has one; else nothing.
    static QStringList requiredLiterals(const QString &pattern, bool caseInsensitive);

    // The longest run of characters every match of pattern must contain, or
    // an empty string when none can be told from the pattern. With
    // caseInsensitive only characters whose case variants are all ASCII count.
    static QString requiredLiteral(const QString &pattern, bool caseInsensitive);
    // A pattern that QRegExp reads as plain text.
    static bool isPlainText(const QString &pattern);
    // Display column (cells) of position pos in line: 2 per code unit at or
    // above U+0080, TAB to the next multiple of tabColumns.
    static int displayColumn(const QString &line, int pos, int tabColumns);

private:
    struct Pattern {
        QRegExp rx;
        BoundedRegex fast;   // finds the hits where it can; rx then only replaces
        QString replacement;
        bool hasLiteral = false;   // a line without the literal cannot match
        bool plain = false;        // the whole pattern is its case-sensitive literal
        QStringMatcher literal;
        int guardFrom = GuardedChars;   // lines this long are matched guarded
    };
    QVector<Pattern> m_patterns;
    QVector<int> m_hitCounts;
    QStringList m_literals;
    QVector<QStringMatcher> m_literalMatchers;   // one per literal
    bool m_caseless = false;
    bool m_replace = false;
    bool m_tooComplex = false;
};
