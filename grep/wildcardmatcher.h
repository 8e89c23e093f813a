#pragma once

#include <QString>
#include <QVector>

// One file-name mask such as "*.cpp" or "data[0-9]?.txt", matched against a
// whole name, ignoring case.
//
// The answer is the one QRegExp(mask, Qt::CaseInsensitive, QRegExp::Wildcard)
// .exactMatch(name) gives, quirks included, because users' saved masks were
// written against it:
// - "*" is any run of characters, "?" any one UTF-16 unit.
// - "[...]" is a set; "[^...]" negates it ("!" is an ordinary character);
//   a "]" right after "[" or "[^" belongs to the set; "a-z" is a range
//   (reversed ends are swapped); a "-" first, last or after a range is itself.
// - A backslash is a literal backslash. It also makes the next "*", "?",
//   "[" or "]" literal; before any other character it stands for two
//   backslashes ("a\b" matches the name a\\b).
// - A "]" outside a set, or a "[" never closed, makes the mask invalid: it
//   matches no name.
//
// QRegExp answers by backtracking and needs time exponential in the number
// of stars; here a name is matched in at most name length x mask length
// steps. The mask is compiled once; matches() keeps no state, so one matcher
// may be used from several threads at once.
class WildcardMatcher
{
public:
    explicit WildcardMatcher(const QString &mask = QString());

    bool matches(const QString &name) const;

    // False when the mask is malformed (it then matches nothing).
    bool isValid() const { return m_valid; }
    const QString &mask() const { return m_mask; }

private:
    struct Range {
        ushort from;
        ushort to;
    };
    struct CharSet {
        bool negated = false;
        QVector<Range> ranges;
        bool contains(ushort unit) const;
        bool matches(QChar c) const;
    };
    enum class Kind : unsigned char { Literal, AnyUnit, Set, Star };
    struct Token {
        Kind kind;
        ushort lower;   // Literal: the character, lower-cased
        int set;        // Set: index into m_sets
    };

    void compile();
    bool tokenMatches(const Token &token, QChar c) const;

    QString m_mask;
    QVector<Token> m_tokens;
    QVector<CharSet> m_sets;
    bool m_valid = true;
};
