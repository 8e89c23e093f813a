#include "grep/linematcher.h"

#include "grep/searchrequest.h"

#include <QBitArray>
#include <QElapsedTimer>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace {

std::atomic<int> g_guardedRunning{0};
// Matches given up but still running. Each takes a processor until it
// returns, which can be minutes: beyond a few, further long lines are given
// up without a match, or a file of such lines would start a thread per line.
std::atomic<int> g_abandoned{0};
const int kMaxAbandoned = 2;

// One QRegExp match (and with replace, its replacement) on a thread of its
// own, waited for at most LineMatcher::GuardedMs. The job is shared, so the
// thread may outlive the wait. False when it was given up.
bool guardedMatch(const QRegExp &rx, const QString &line, const QString *replacement, QString &replaced, int &pos)
{
    if (g_abandoned.load() >= kMaxAbandoned)
        return false;
    struct Job {
        QRegExp rx;   // a copy: a QRegExp's match state belongs to one thread
        QString line;
        QString replacement;
        QString replaced;
        bool replace = false;
        int pos = -1;
        bool done = false;
        bool abandoned = false;
        std::mutex lock;
        std::condition_variable finished;
    };
    auto job = std::make_shared<Job>();
    job->rx = rx;
    job->line = line;
    job->replace = replacement != nullptr;
    if (replacement) {
        job->replacement = *replacement;
        job->replaced = replaced;
    }
    ++g_guardedRunning;
    try {
        std::thread([job] {
            const int at = job->rx.indexIn(job->line, 0);
            QString out;
            if (at >= 0 && job->replace) {
                out = job->replaced;
                LineMatcher::replaceMatches(out, job->rx, job->replacement);
            }
            {
                std::lock_guard<std::mutex> locked(job->lock);
                job->pos = at;
                job->replaced = out;
                job->done = true;
                if (job->abandoned)
                    --g_abandoned;
            }
            job->finished.notify_all();
            --g_guardedRunning;
        }).detach();
    } catch (const std::system_error &) {
        --g_guardedRunning;   // no thread to be had: matched here, unguarded
        pos = job->rx.indexIn(line, 0);
        if (pos >= 0 && replacement)
            LineMatcher::replaceMatches(replaced, job->rx, *replacement);
        return true;
    }
    std::unique_lock<std::mutex> locked(job->lock);
    if (!job->finished.wait_for(locked, std::chrono::milliseconds(LineMatcher::GuardedMs), [&] { return job->done; })) {
        job->abandoned = true;
        ++g_abandoned;
        return false;
    }
    pos = job->pos;
    if (pos >= 0 && replacement)
        replaced = job->replaced;
    return true;
}

// ASCII letters that QRegExp's caseless matching may also find as another
// character (KELVIN SIGN for k, DOTTED CAPITAL I for i): a byte search for
// either ASCII case would miss those.
const QBitArray &asciiWithForeignCase()
{
    static const QBitArray bits = [] {
        QBitArray b(128);
        for (uint u = 0x80; u <= 0xFFFF; ++u) {
            const QChar c = QChar(ushort(u));
            for (const QChar v : {c.toLower(), c.toUpper(), c.toCaseFolded()}) {
                if (v.unicode() < 0x80) {
                    b.setBit(QChar(v).toLower().unicode());
                    b.setBit(QChar(v).toUpper().unicode());
                }
            }
        }
        return b;
    }();
    return bits;
}

bool usableInLiteral(QChar c, bool caseInsensitive)
{
    if (!caseInsensitive)
        return true;
    const ushort u = c.unicode();
    return u >= 0x20 && u < 0x7f && !asciiWithForeignCase().testBit(u);
}

// Index just past the character class starting at i ("[").
int skipClass(const QString &p, int i)
{
    int j = i + 1;
    if (j < p.size() && p.at(j) == QLatin1Char('^'))
        ++j;
    if (j < p.size() && p.at(j) == QLatin1Char(']'))
        ++j;   // a "]" first is a member
    while (j < p.size() && p.at(j) != QLatin1Char(']')) {
        if (p.at(j) == QLatin1Char('\\'))
            ++j;
        ++j;
    }
    return j < p.size() ? j + 1 : -1;
}

// Index just past the group starting at i ("("), or -1 when unbalanced.
int skipGroup(const QString &p, int i)
{
    int depth = 0;
    for (int j = i; j < p.size(); ++j) {
        const QChar c = p.at(j);
        if (c == QLatin1Char('\\')) {
            ++j;
        } else if (c == QLatin1Char('[')) {
            const int k = skipClass(p, j);
            if (k < 0)
                return -1;
            j = k - 1;
        } else if (c == QLatin1Char('(')) {
            ++depth;
        } else if (c == QLatin1Char(')')) {
            if (--depth == 0)
                return j + 1;
        }
    }
    return -1;
}

} // namespace

QString LineMatcher::requiredLiteral(const QString &p, bool caseInsensitive)
{
    // The pattern is read as a sequence of atoms. A run of plain characters
    // that no quantifier makes optional must be in every match; groups,
    // classes, escapes that are not plain characters and anchors end a run.
    // A "|" outside a group means nothing is required.
    QString best;
    QString run;
    bool lastInRun = false;   // the last atom is the run's last character
    auto endRun = [&] {
        if (run.size() > best.size())
            best = run;
        run.clear();
        lastInRun = false;
    };
    for (int i = 0; i < p.size(); ++i) {
        const QChar c = p.at(i);
        const ushort u = c.unicode();
        QChar literal;
        bool isLiteral = false;
        switch (u) {
        case '\\': {
            if (i + 1 >= p.size())
                return QString();
            const QChar d = p.at(++i);
            if (d.isLetterOrNumber()) {
                // Classes, anchors, back-references, \xhhhh and \0ooo: the
                // digits that follow belong to the escape.
                if (d == QLatin1Char('x')) {
                    for (int n = 0; n < 4 && i + 1 < p.size() && isxdigit(p.at(i + 1).toLatin1()); ++n)
                        ++i;
                } else if (d == QLatin1Char('0')) {
                    for (int n = 0; n < 3 && i + 1 < p.size() && p.at(i + 1) >= QLatin1Char('0')
                                    && p.at(i + 1) <= QLatin1Char('7'); ++n)
                        ++i;
                }
                endRun();
            } else {
                literal = d;
                isLiteral = true;
            }
            break;
        }
        case '[': {
            const int j = skipClass(p, i);
            if (j < 0)
                return QString();
            i = j - 1;
            endRun();
            break;
        }
        case '(': {
            const int j = skipGroup(p, i);
            if (j < 0)
                return QString();
            i = j - 1;
            endRun();
            break;
        }
        case '|':
        case ')':
        case ']':
            return QString();
        case '*':
        case '?':
        case '{':
            // The atom before may be absent.
            if (lastInRun)
                run.chop(1);
            endRun();
            if (u == '{') {
                const int close = p.indexOf(QLatin1Char('}'), i);
                if (close < 0)
                    return QString();
                i = close;
            }
            break;
        case '+':
            // Present at least once, but what follows need not be next to it.
            endRun();
            break;
        case '.':
        case '^':
        case '$':
            endRun();
            break;
        default:
            literal = c;
            isLiteral = true;
            break;
        }
        if (!isLiteral)
            continue;
        if (literal.isSurrogate() || !usableInLiteral(literal, caseInsensitive)) {
            // Not looked for, but it still stands between the runs.
            endRun();
            continue;
        }
        run += literal;
        lastInRun = true;
    }
    endRun();
    return best;
}

QStringList LineMatcher::requiredLiterals(const QString &pattern, bool caseInsensitive)
{
    const QString one = requiredLiteral(pattern, caseInsensitive);
    if (!one.isEmpty())
        return {one};
    // Anchors and word boundaries around the alternatives require nothing.
    QString p = pattern;
    for (bool stripped = true; stripped;) {
        stripped = false;
        for (const QLatin1String edge : {QLatin1String("\\b"), QLatin1String("^")}) {
            if (p.startsWith(edge)) {
                p.remove(0, edge.size());
                stripped = true;
            }
        }
        for (const QLatin1String edge : {QLatin1String("\\b"), QLatin1String("$")}) {
            // Not an escaped "$" or "\b" that is itself escaped.
            if (p.endsWith(edge) && !p.endsWith(QLatin1String("\\") + edge)) {
                p.chop(edge.size());
                stripped = true;
            }
        }
    }
    // One group around it all.
    if (p.startsWith(QLatin1Char('(')) && skipGroup(p, 0) == p.size()) {
        const int open = p.startsWith(QLatin1String("(?:")) ? 3 : p.startsWith(QLatin1String("(?")) ? -1 : 1;
        if (open < 0)
            return {};
        p = p.mid(open, p.size() - open - 1);
    }
    // The alternatives at the top level.
    QStringList branches;
    int from = 0;
    for (int i = 0; i <= p.size(); ++i) {
        if (i == p.size() || p.at(i) == QLatin1Char('|')) {
            branches << p.mid(from, i - from);
            from = i + 1;
            continue;
        }
        const QChar c = p.at(i);
        if (c == QLatin1Char('\\')) {
            ++i;
        } else if (c == QLatin1Char('[')) {
            const int j = skipClass(p, i);
            if (j < 0)
                return {};
            i = j - 1;
        } else if (c == QLatin1Char('(')) {
            const int j = skipGroup(p, i);
            if (j < 0)
                return {};
            i = j - 1;
        }
    }
    if (branches.size() < 2)
        return {};
    QStringList literals;
    for (const QString &b : qAsConst(branches)) {
        const QString l = requiredLiteral(b, caseInsensitive);
        if (l.isEmpty())
            return {};
        literals << l;
    }
    literals.removeDuplicates();
    return literals;
}

bool LineMatcher::isPlainText(const QString &pattern)
{
    if (pattern.isEmpty())
        return false;
    static const QString special = QStringLiteral("\\^$.[](){}*+?|");
    for (const QChar c : pattern) {
        if (special.contains(c))
            return false;
    }
    return true;
}

int LineMatcher::displayColumn(const QString &line, int pos, int tabColumns)
{
    const int tab = tabColumns > 0 ? tabColumns : 1;   // a zero setting must not divide by zero
    int col = 0;
    const int end = qMin(pos, line.size());
    for (int i = 0; i < end; ++i) {
        const ushort c = line.at(i).unicode();
        if (c >= 0x80)
            col += 2;
        else if (c == '\t')
            col += tab - (col % tab);
        else
            col += 1;
    }
    return col;
}

LineMatcher::LineMatcher(const SearchRequest &request)
    : m_caseless(request.caseflg), m_replace(!request.search)
{
    const Qt::CaseSensitivity cs = request.caseflg ? Qt::CaseInsensitive : Qt::CaseSensitive;
    bool allHaveLiteral = !request.searchlist.isEmpty();
    for (int i = 0; i < request.searchlist.size(); ++i) {
        const QString &p = request.searchlist.at(i);
        Pattern pat;
        pat.rx = QRegExp(p, cs, QRegExp::RegExp);
        pat.fast = BoundedRegex(p, request.caseflg);
        pat.replacement = request.replacelist.value(i);
        // An invalid pattern matches nothing; it must not rule lines out either.
        const QStringList lits = pat.rx.isValid() ? requiredLiterals(p, request.caseflg) : QStringList();
        // A single literal is also looked for in each line before the
        // expression runs; alternatives are only screened for.
        pat.hasLiteral = lits.size() == 1;
        pat.plain = pat.hasLiteral && !request.caseflg && isPlainText(p) && lits.first() == p;
        if (pat.hasLiteral)
            pat.literal = QStringMatcher(lits.first(), cs);
        if (lits.isEmpty())
            allHaveLiteral = false;
        for (const QString &lit : lits) {
            m_literals << lit;
            m_literalMatchers.append(QStringMatcher(lit, cs));
        }
        m_patterns.append(pat);
    }
    if (!allHaveLiteral) {
        m_literals.clear();
        m_literalMatchers.clear();
    }
    m_hitCounts = QVector<int>(m_patterns.size(), 0);
}

int LineMatcher::literalIndexIn(int k, const QChar *data, int size, int from) const
{
    return m_literalMatchers.at(k).indexIn(data, size, from);
}

void LineMatcher::replaceMatches(QString &text, const QRegExp &rx, const QString &replacement)
{
    QString filled = replacement;
    for (int j = 1; j <= rx.captureCount(); ++j)
        filled.replace(QLatin1Char('$') + QString::number(j), rx.cap(j));
    text.replace(rx, filled);
}

bool LineMatcher::match(const QString &line, int &hitPos, QString &replaced)
{
    bool hit = false;
    bool copied = false;
    m_tooComplex = false;
    for (int p = 0; p < m_patterns.size(); ++p) {
        Pattern &pat = m_patterns[p];
        int pos = -1;
        if (pat.hasLiteral) {
            pos = pat.literal.indexIn(line.constData(), line.size());
            if (pos < 0)
                continue;
        }
        // Plain text matches first where its literal is: QRegExp would only
        // find the same place again. Replacing still needs the expression.
        bool viaRx = true;   // QRegExp finds pos (and replaces)
        if (pat.plain && !m_replace) {
            viaRx = false;   // pos is the literal's
        } else if (pat.fast.isUsable()) {
            switch (pat.fast.indexIn(line, 0, &pos)) {
            case BoundedRegex::Result::Match:
                break;
            case BoundedRegex::Result::NoMatch:
                pos = -1;
                break;
            case BoundedRegex::Result::TooComplex:
                m_tooComplex = true;
                pos = -1;
                break;
            }
            // Replacing runs the expression itself, only on lines it holds.
            viaRx = pos >= 0 && m_replace;
        }
        // A long line's match may take minutes: it runs where it can be given up.
        QString guardedText;
        const bool guarded = viaRx && line.size() >= pat.guardFrom;
        QElapsedTimer took;
        if (guarded) {
            guardedText = copied ? replaced : line;
            if (!guardedMatch(pat.rx, line, m_replace ? &pat.replacement : nullptr, guardedText, pos)) {
                m_tooComplex = true;
                continue;
            }
        } else if (viaRx) {
            took.start();
            pos = pat.rx.indexIn(line, 0);
        }
        if (pos >= 0) {
            ++m_hitCounts[p];
            hit = true;
            hitPos = pos;
            if (m_replace) {
                if (guarded) {
                    replaced = guardedText;
                } else {
                    if (!copied)
                        replaced = line;
                    replaceMatches(replaced, pat.rx, pat.replacement);
                }
                copied = true;
            }
        }
        // Its time grows with the square of the length: much shorter lines
        // stay cheap, and are matched here even while two matches still run.
        if (took.isValid() && took.elapsed() >= SlowMs)
            pat.guardFrom = qMax(1, line.size() / 2);
    }
    return hit;
}

int LineMatcher::guardedMatchesRunning()
{
    return g_guardedRunning.load();
}

int LineMatcher::replaceWithin(QString &text, const QRegExp &rx, const QString &replacement)
{
    if (text.size() < GuardedChars) {
        QRegExp own = rx;
        if (own.indexIn(text) < 0)
            return 0;
        replaceMatches(text, own, replacement);
        return 1;
    }
    int pos = -1;
    QString replaced = text;
    if (!guardedMatch(rx, text, &replacement, replaced, pos))
        return -1;
    if (pos < 0)
        return 0;
    text = replaced;
    return 1;
}
