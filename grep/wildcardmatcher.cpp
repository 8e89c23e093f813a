#include "grep/wildcardmatcher.h"

WildcardMatcher::WildcardMatcher(const QString &mask)
    : m_mask(mask)
{
    compile();
}

bool WildcardMatcher::CharSet::contains(ushort unit) const
{
    for (const Range &r : ranges) {
        if (unit >= r.from && unit <= r.to)
            return true;
    }
    return false;
}

// Ignoring case the way QRegExp does: a set takes a character when it holds
// its lower- or upper-case form; a negated set when it holds neither.
bool WildcardMatcher::CharSet::matches(QChar c) const
{
    const bool lower = contains(c.toLower().unicode());
    const bool upper = contains(c.toUpper().unicode());
    return negated ? !(lower || upper) : (lower || upper);
}

void WildcardMatcher::compile()
{
    const int length = m_mask.size();
    const QChar *wc = m_mask.constData();
    // A backslash is literal and makes the next character literal too; before
    // an ordinary character QRegExp then reads a second backslash.
    bool escaping = false;
    const auto literal = [this](QChar c) { m_tokens.append({Kind::Literal, c.toLower().unicode(), -1}); };

    int i = 0;
    while (i < length) {
        const QChar c = wc[i++];
        switch (c.unicode()) {
        case '\\':
            literal(c);
            escaping = true;
            break;
        case '*':
            if (escaping) {
                literal(c);
                escaping = false;
            } else if (m_tokens.isEmpty() || m_tokens.last().kind != Kind::Star) {
                m_tokens.append({Kind::Star, 0, -1});   // a run of stars is one star
            }
            break;
        case '?':
            if (escaping) {
                literal(c);
                escaping = false;
            } else {
                m_tokens.append({Kind::AnyUnit, 0, -1});
            }
            break;
        case '[': {
            if (escaping) {
                literal(c);
                escaping = false;
                break;
            }
            CharSet set;
            if (i < length && wc[i] == QLatin1Char('^')) {
                set.negated = true;
                ++i;
            }
            // The first member may be "]"; the set ends at the next "]".
            const int first = i;
            if (i < length && wc[i] == QLatin1Char(']'))
                ++i;
            while (i < length && wc[i] != QLatin1Char(']'))
                ++i;
            if (i >= length) {
                m_valid = false;   // never closed
                break;
            }
            // Members and ranges, read as QRegExp reads a bracket expression.
            bool charPending = false;
            bool rangePending = false;
            ushort pending = 0;
            for (int k = first; k < i; ++k) {
                const ushort m = wc[k].unicode();
                if (m == '-' && charPending && !rangePending) {
                    rangePending = true;
                    continue;
                }
                if (charPending && !rangePending) {
                    set.ranges.append({pending, pending});
                    charPending = false;
                }
                if (rangePending) {
                    set.ranges.append({qMin(pending, m), qMax(pending, m)});
                    charPending = false;
                    rangePending = false;
                } else {
                    pending = m;
                    charPending = true;
                }
            }
            if (rangePending)
                set.ranges.append({ushort('-'), ushort('-')});
            if (charPending)
                set.ranges.append({pending, pending});
            ++i;   // the closing "]"
            m_tokens.append({Kind::Set, 0, int(m_sets.size())});
            m_sets.append(set);
            break;
        }
        case ']':
            if (!escaping) {
                m_valid = false;   // QRegExp rejects a "]" that closes no set
                break;
            }
            literal(c);
            escaping = false;
            break;
        default:
            if (escaping) {
                literal(QLatin1Char('\\'));
                escaping = false;
            }
            literal(c);
            break;
        }
        if (!m_valid)
            break;
    }
    if (!m_valid) {
        m_tokens.clear();
        m_sets.clear();
    }
}

bool WildcardMatcher::tokenMatches(const Token &token, QChar c) const
{
    switch (token.kind) {
    case Kind::Literal:
        return c.toLower().unicode() == token.lower;
    case Kind::AnyUnit:
        return true;
    case Kind::Set:
        return m_sets.at(token.set).matches(c);
    case Kind::Star:
        break;
    }
    return false;
}

bool WildcardMatcher::matches(const QString &name) const
{
    if (!m_valid)
        return false;
    const int count = m_tokens.size();
    const int length = name.size();
    int t = 0;
    int n = 0;
    // Every token but a star takes exactly one unit, so only the last star
    // seen needs to be retried: when a later token fails, that star takes one
    // unit more and the tokens after it start again. Each retry moves the
    // star's end forward, which bounds the work by length x count.
    int afterStar = -1;
    int starEnd = 0;
    while (n < length) {
        if (t < count) {
            const Token &token = m_tokens.at(t);
            if (token.kind == Kind::Star) {
                afterStar = ++t;
                starEnd = n;
                continue;
            }
            if (tokenMatches(token, name.at(n))) {
                ++t;
                ++n;
                continue;
            }
        }
        if (afterStar < 0)
            return false;
        t = afterStar;
        n = ++starEnd;
    }
    while (t < count && m_tokens.at(t).kind == Kind::Star)
        ++t;
    return t == count;
}
