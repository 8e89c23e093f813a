#include "grep/boundedregex.h"

#include "grep/enginesync.h"

#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

#include <QBitArray>
#include <QHash>
#include <QMutex>
#include <QRegExp>
#include <QVector>

namespace {

// QRegExp's word characters: letters, numbers, marks and "_".
const QLatin1String kWord("\\p{L}\\p{N}\\p{M}_");
// QChar::isSpace: separators, TAB to CR and NEL.
const QLatin1String kSpace("\\p{Z}\\t\\n\\x{0B}\\f\\r\\x{85}");
const QLatin1String kDigit("\\p{Nd}");

// Characters whose caseless matches may differ between the two: any with
// a case variant outside ASCII (PCRE2 takes the final sigma for sigma,
// QRegExp does not). ASCII letters as plain characters agree.
bool caseDiffers(uint u)
{
    static const QBitArray cased = [] {
        QBitArray bits(0x10000);
        for (uint x = 0x80; x < 0x10000; ++x) {
            const QChar c{ushort(x)};
            for (const QChar v : {c.toLower(), c.toUpper(), c.toCaseFolded(), c.toTitleCase()}) {
                if (v != c) {
                    bits.setBit(int(x));
                    bits.setBit(v.unicode());
                }
            }
        }
        return bits;
    }();
    return u < 0x10000 && cased.testBit(int(u));
}

// The characters a class matches caselessly in QRegExp, as a class PCRE2
// matches exactly: the two caseless readings of a class differ (QRegExp
// does not take the long s for [k-s]). Worked out once per class and kept.
QString exactCaselessClass(const QString &cls)
{
    static QMutex lock;
    static QHash<QString, QString> known;   // guarded by lock
    {
        EngineSync::Locker locker(&lock);
        const auto it = known.constFind(cls);
        if (it != known.constEnd())
            return *it;
    }
    QRegExp rx(cls, Qt::CaseInsensitive);
    QString set = QStringLiteral("(?-i:[");
    bool any = false;
    QString one(1, QChar());
    for (uint u = 0; u < 0x10000;) {
        one[0] = QChar(ushort(u));
        if (!rx.exactMatch(one)) {
            ++u;
            continue;
        }
        uint last = u;
        for (; last + 1 < 0x10000; ++last) {
            one[0] = QChar(ushort(last + 1));
            if (!rx.exactMatch(one))
                break;
        }
        set += QStringLiteral("\\x{%1}").arg(u, 0, 16);
        if (last > u)
            set += QStringLiteral("-\\x{%1}").arg(last, 0, 16);
        any = true;
        u = last + 1;
    }
    set = any ? set + QStringLiteral("])") : QStringLiteral("(?!)");
    EngineSync::Locker locker(&lock);
    known.insert(cls, set);
    return set;
}

bool isHex(QChar c)
{
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))
           || (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
}

bool isOctal(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('7');
}

QString codePoint(uint u)
{
    return QStringLiteral("\\x{%1}").arg(u, 0, 16);
}

// One escape at p[i] == '\\', for use outside (inClass false) or inside a
// class. Appends its translation; false when it has none for sure.
bool translateEscape(const QString &p, int &i, bool inClass, QString &out, bool &caseless)
{
    if (i + 1 >= p.size())
        return false;
    const QChar c = p.at(++i);
    const ushort u = c.unicode();
    if (u >= 0x80)
        return false;
    if (!c.isLetterOrNumber()) {
        // An escaped sign stands for itself in both.
        out += QLatin1Char('\\');
        out += c;
        return true;
    }
    switch (u) {
    case 'd':
    case 'D':
    case 'w':
    case 'W':
    case 's':
    case 'S': {
        const QLatin1String set = (u == 'd' || u == 'D') ? kDigit : (u == 'w' || u == 'W') ? kWord : kSpace;
        const bool negated = c.isUpper();
        // Inside a class a negated set has no spelling.
        if (inClass && negated)
            return false;
        if (inClass)
            out += set;
        else
            out += (negated ? QLatin1String("[^") : QLatin1String("[")) + set + QLatin1Char(']');
        return true;
    }
    case 'b':
    case 'B': {
        if (inClass)
            return false;   // QRegExp reads \b in a class differently from Perl
        const QString w = QLatin1String("[") + kWord + QLatin1String("]");
        if (u == 'b')
            out += QStringLiteral("(?:(?<=%1)(?!%1)|(?<!%1)(?=%1))").arg(w);
        else
            out += QStringLiteral("(?:(?<=%1)(?=%1)|(?<!%1)(?!%1))").arg(w);
        return true;
    }
    case 'n': out += QLatin1String("\\n"); return true;
    case 'r': out += QLatin1String("\\r"); return true;
    case 't': out += QLatin1String("\\t"); return true;
    case 'f': out += QLatin1String("\\f"); return true;
    case 'v': out += QLatin1String("\\x{0B}"); return true;
    case 'a': out += QLatin1String("\\x{07}"); return true;
    case 'x': {
        // Up to four hex digits.
        uint value = 0;
        int n = 0;
        while (n < 4 && i + 1 < p.size() && isHex(p.at(i + 1))) {
            value = value * 16 + uint(QString(p.at(++i)).toUInt(nullptr, 16));
            ++n;
        }
        if (n == 0)
            return false;
        caseless = caseless && !caseDiffers(value);
        out += codePoint(value);
        return true;
    }
    case '0': {
        // Up to three octal digits.
        uint value = 0;
        int n = 0;
        while (n < 3 && i + 1 < p.size() && isOctal(p.at(i + 1))) {
            value = value * 8 + (p.at(++i).unicode() - '0');
            ++n;
        }
        caseless = caseless && !caseDiffers(value);
        out += codePoint(value);
        return true;
    }
    default:
        break;
    }
    if (u >= '1' && u <= '9' && !inClass) {
        // A back-reference. QRegExp reads more digits into it than PCRE2
        // would take: only a single one is certain.
        if (i + 1 < p.size() && p.at(i + 1).isDigit())
            return false;
        // It compares letters outside ASCII caselessly in QRegExp only.
        caseless = false;
        out += QStringLiteral("(?:\\%1)").arg(QChar(c));
        return true;
    }
    return false;
}

// Index just past the class starting at p[i] == '[', read as QRegExp
// reads it (a "]" first is a member), or -1.
int classEnd(const QString &p, int i)
{
    int j = i + 1;
    if (j < p.size() && p.at(j) == QLatin1Char('^'))
        ++j;
    if (j < p.size() && p.at(j) == QLatin1Char(']'))
        ++j;
    for (; j < p.size() && p.at(j) != QLatin1Char(']'); ++j) {
        if (p.at(j) == QLatin1Char('\\'))
            ++j;
    }
    return j < p.size() ? j + 1 : -1;
}

// A quantifier at p[i] ('*', '+', '?' or '{'): appended, with i past it.
bool translateQuantifier(const QString &p, int &i, QString &out)
{
    const QChar c = p.at(i);
    if (c != QLatin1Char('{')) {
        out += c;
        ++i;
        return true;
    }
    // {n}, {n,}, {,m}, {n,m}
    int j = i + 1;
    QString min, max;
    bool comma = false;
    for (; j < p.size() && p.at(j) != QLatin1Char('}'); ++j) {
        const QChar d = p.at(j);
        if (d == QLatin1Char(',') && !comma)
            comma = true;
        else if (d >= QLatin1Char('0') && d <= QLatin1Char('9'))
            (comma ? max : min) += d;
        else
            return false;
    }
    if (j >= p.size() || (min.isEmpty() && max.isEmpty()))
        return false;
    if (!min.isEmpty() && !max.isEmpty() && min.toInt() > max.toInt())
        return false;
    out += QLatin1Char('{') + (min.isEmpty() ? QStringLiteral("0") : min);
    if (comma)
        out += QLatin1Char(',') + max;
    out += QLatin1Char('}');
    i = j + 1;
    return true;
}

bool isQuantifierStart(QChar c)
{
    return c == QLatin1Char('*') || c == QLatin1Char('+') || c == QLatin1Char('?') || c == QLatin1Char('{');
}

} // namespace

bool BoundedRegex::translate(const QString &p, QString &out, bool *caselessToo)
{
    if (!QRegExp(p).isValid())
        return false;
    out.clear();
    // With caselessToo asked for, the translation is for caseless matching.
    const bool wantCaseless = caselessToo != nullptr;
    bool caseless = true;
    bool canQuantify = false;   // the last thing written is an atom
    int depth = 0;
    QVector<bool> lookahead;    // per open group
    auto inLookahead = [&] { return lookahead.contains(true); };
    for (int i = 0; i < p.size();) {
        const QChar c = p.at(i);
        const ushort u = c.unicode();
        if (isQuantifierStart(c)) {
            // A quantifier of a quantifier ("a*?", "a++") reads differently
            // in the two languages; so does one with nothing before it.
            if (!canQuantify || !translateQuantifier(p, i, out))
                return false;
            if (i < p.size() && isQuantifierStart(p.at(i)))
                return false;
            canQuantify = false;
            continue;
        }
        switch (u) {
        case '\\': {
            const bool assertion = i + 1 < p.size() && (p.at(i + 1) == QLatin1Char('b') || p.at(i + 1) == QLatin1Char('B'));
            // QRegExp reads a word boundary inside a lookahead its own way.
            if (assertion && inLookahead())
                return false;
            if (!translateEscape(p, i, false, out, caseless))
                return false;
            ++i;
            canQuantify = !assertion;
            continue;
        }
        case '[': {
            if (wantCaseless) {
                // Caseless, the class as QRegExp reads it, matched exactly.
                const int end = classEnd(p, i);
                if (end < 0)
                    return false;
                out += exactCaselessClass(p.mid(i, end - i));
                i = end;
                canQuantify = true;
                continue;
            }
            out += QLatin1Char('[');
            int j = i + 1;
            if (j < p.size() && p.at(j) == QLatin1Char('^'))
                out += p.at(j++);
            if (j < p.size() && p.at(j) == QLatin1Char(']')) {
                out += QLatin1String("\\]");
                ++j;
            }
            for (; j < p.size() && p.at(j) != QLatin1Char(']'); ++j) {
                const QChar d = p.at(j);
                if (d == QLatin1Char('\\')) {
                    if (!translateEscape(p, j, true, out, caseless))
                        return false;
                } else if (d == QLatin1Char('[')) {
                    // "[:alpha:]" is a class of its own in PCRE2 only.
                    out += QLatin1String("\\[");
                } else {
                    out += d;
                }
            }
            if (j >= p.size())
                return false;
            out += QLatin1Char(']');
            i = j + 1;
            canQuantify = true;
            continue;
        }
        case '(':
            if (i + 1 < p.size() && p.at(i + 1) == QLatin1Char('?')) {
                if (i + 2 >= p.size())
                    return false;
                const QChar kind = p.at(i + 2);
                if (kind != QLatin1Char(':') && kind != QLatin1Char('=') && kind != QLatin1Char('!'))
                    return false;
                out += p.midRef(i, 3);
                lookahead.append(kind != QLatin1Char(':'));
                i += 3;
            } else {
                out += c;
                lookahead.append(false);
                ++i;
            }
            ++depth;
            canQuantify = false;
            continue;
        case ')':
            if (--depth < 0)
                return false;
            lookahead.removeLast();
            out += c;
            ++i;
            canQuantify = true;
            continue;
        case '|':
        case '^':
        case '$':
            out += c;
            ++i;
            canQuantify = false;
            continue;
        case '.':
            out += c;
            ++i;
            canQuantify = true;
            continue;
        case ']':
        case '}':
            // Plain characters in QRegExp here; escaped for PCRE2.
            out += QLatin1Char('\\');
            out += c;
            ++i;
            canQuantify = true;
            continue;
        case '#':
        case ' ':
            out += c;
            ++i;
            canQuantify = true;
            continue;
        default:
            if (caseDiffers(u))
                caseless = false;
            if (u < 0x20)
                out += codePoint(u);
            else
                out += c;
            ++i;
            canQuantify = true;
            continue;
        }
    }
    if (caselessToo)
        *caselessToo = caseless;
    return depth == 0;
}

struct BoundedRegex::Compiled {
    pcre2_code *code = nullptr;
    pcre2_match_data *data = nullptr;
    pcre2_match_context *context = nullptr;
    pcre2_jit_stack *stack = nullptr;
    ~Compiled()
    {
        pcre2_jit_stack_free(stack);
        pcre2_match_context_free(context);
        pcre2_match_data_free(data);
        pcre2_code_free(code);
    }
};

BoundedRegex::BoundedRegex(const QString &pattern, bool caseInsensitive)
{
    QString translated;
    bool caselessToo = false;
    if (!translate(pattern, translated, caseInsensitive ? &caselessToo : nullptr) || (caseInsensitive && !caselessToo))
        return;
    auto c = std::make_shared<Compiled>();
    int error = 0;
    PCRE2_SIZE offset = 0;
    // Code units, not UTF: QRegExp sees a surrogate pair as two characters.
    // DOTALL and DOLLAR_ENDONLY: "." is any character and "$" the end, as
    // in QRegExp; UCP: classes and case by Unicode properties.
    uint32_t options = PCRE2_DOTALL | PCRE2_DOLLAR_ENDONLY | PCRE2_UCP | PCRE2_MATCH_UNSET_BACKREF;
    if (caseInsensitive)
        options |= PCRE2_CASELESS;
    c->code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(translated.utf16()), PCRE2_SIZE(translated.size()), options,
                            &error, &offset, nullptr);
    if (!c->code)
        return;
    pcre2_jit_compile(c->code, PCRE2_JIT_COMPLETE);
    c->data = pcre2_match_data_create_from_pattern(c->code, nullptr);
    c->context = pcre2_match_context_create(nullptr);
    pcre2_set_match_limit(c->context, kMatchLimit);
    pcre2_set_depth_limit(c->context, kMatchLimit);
    pcre2_set_heap_limit(c->context, 64 * 1024);   // KiB
    c->stack = pcre2_jit_stack_create(32 * 1024, 8 * 1024 * 1024, nullptr);
    if (c->stack)
        pcre2_jit_stack_assign(c->context, nullptr, c->stack);
    if (!c->data || !c->context)
        return;
    m_code = std::move(c);
}

BoundedRegex::Result BoundedRegex::indexIn(const QString &text, int from, int *pos) const
{
    if (!m_code)
        return Result::NoMatch;
    const int rc = pcre2_match(m_code->code, reinterpret_cast<PCRE2_SPTR>(text.utf16()), PCRE2_SIZE(text.size()),
                               PCRE2_SIZE(qMax(0, from)), 0, m_code->data, m_code->context);
    if (rc >= 0) {
        if (pos)
            *pos = int(pcre2_get_ovector_pointer(m_code->data)[0]);
        return Result::Match;
    }
    if (rc == PCRE2_ERROR_NOMATCH)
        return Result::NoMatch;
    // The match limit, the depth or heap limit, the JIT stack: too much work.
    return Result::TooComplex;
}
