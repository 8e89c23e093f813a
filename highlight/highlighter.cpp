/*
 * Colours text by running regular-expression rules from a sorted map over a line, then laying
 * string literals and block comments on top. The setters change the rules and end in refresh,
 * which recolours the document at once or, in visible-only mode, leaves that to ensureHighlighted.
 * Both routes share applyRules, which writes through put and reads back through formatAt, so it
 * can serve the base class or a private buffer. highlightBlock also hands the stack of open block
 * comments from block to block in BlockData. setLanguage empties the rule map, so find rules must
 * be set after it.
 */
#include "highlight/highlighter.h"

#include "highlight/languageconfig.h"
#include "settings/appsettings.h"

#include <QAbstractTextDocumentLayout>
#include <QDebug>
#include <QLoggingCategory>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

// One line per document opened: off unless a logging rule turns it on.
Q_LOGGING_CATEGORY(lcHighlight, "torbalo.highlight", QtInfoMsg)

namespace {

// The word boundaries keep digits inside names uncoloured: "x12" has no match. In "0x1F" the
// decimal branch fails because no boundary lies between "0" and "x", so the hexadecimal branch
// takes the whole number.
const QString kValuePattern = QStringLiteral("\\btrue\\b|\\bfalse\\b|\\b[0-9]+\\b|\\b0x[0-9A-Fa-f]+\\b");

QTextCharFormat makeFormat(const QColor &fore)
{
    QTextCharFormat f;
    f.setForeground(fore);
    f.setBackground(AppSettings::instance().color_backcolor);
    return f;
}

// The literal text every match of pattern must contain, when the pattern is
// a plain word (optionally between \b assertions); else empty.
QString requiredLiteral(const QString &pattern)
{
    QString core = pattern;
    const QLatin1String wb("\\b");
    if (core.startsWith(wb))
        core.remove(0, 2);
    // In a pattern ending in two backslashes and "b" the "b" is an ordinary letter after an
    // escaped backslash, so it must not be cut off as an assertion.
    if (core.endsWith(wb) && !core.endsWith(QLatin1String("\\\\b")))
        core.chop(2);
    if (core.isEmpty())
        return QString();
    // One character with a meaning in regular expressions is enough to give up. An empty result
    // just means that no line is skipped: "\bint\b" gives "int", while "\bu?int\b" gives an empty
    // string.
    for (const QChar c : qAsConst(core)) {
        if (QStringLiteral("\\^$.|?*+()[]{}").contains(c))
            return QString();
    }
    return core;
}

// For a pattern "X.*" or "X.*$" without alternatives, X alone: it matches
// where the whole pattern does, and the whole match always runs to the line
// end. Searching X avoids scanning the rest of the line for every marker.
QRegExp runsToLineEnd(const QString &pattern)
{
    QString head = pattern;
    if (head.endsWith(QLatin1Char('$')))
        head.chop(1);
    if (!head.endsWith(QLatin1String(".*")))
        return QRegExp();
    head.chop(2);
    // An odd number of backslashes before ".*" means the dot itself is escaped, so the pattern
    // ends in a run of dots and need not reach the line end. With an even number they pair up and
    // ".*" keeps its meaning.
    int backslashes = 0;
    for (int i = head.size() - 1; i >= 0 && head.at(i) == QLatin1Char('\\'); --i)
        ++backslashes;
    if (head.isEmpty() || backslashes % 2 == 1 || head.contains(QLatin1Char('|')))
        return QRegExp();
    const QRegExp re(head, Qt::CaseSensitive, QRegExp::RegExp);
    const QRegExp full(pattern, Qt::CaseSensitive, QRegExp::RegExp);
    if (!re.isValid() || !full.isValid())
        return QRegExp();
    return re;
}

} // namespace

// The two quote patterns match from an opening quote up to, but not including, the next quote;
// findClosingQuote settles where the literal ends. Colours are read from the settings once, here.
// Nothing is coloured until setLanguage sets enabled.
Highlighter::Highlighter(QTextDocument *parent)
    : QSyntaxHighlighter(parent),
      doubleQuoted(QStringLiteral("\"[^\"]*")),
      singleQuoted(QStringLiteral("'[^']*"))
{
    const AppSettings &s = AppSettings::instance();
    blockCommentFormat = makeFormat(s.color_commentcolor);
    lineCommentFormat = makeFormat(s.color_commentcolor);
    literalFormat = makeFormat(s.color_reteralcolor);
    keywordFormat = makeFormat(s.color_keywordcolor);
    reserveFormat = makeFormat(s.color_reservecolor);
    valueFormat = makeFormat(s.color_valuecolor);
    fileNameFormat = makeFormat(s.color_fnamecolor);
    fileNameFormat.setFontWeight(75);
    findFormat = makeFormat(s.color_findcolor1);
    findWordsFormat = makeFormat(s.color_findcolor1);
}

Highlighter::~Highlighter() = default;

// An empty pattern removes the rule of that name, which is how a search is switched off.
// requiredText stays empty here, because a ready-made QRegExp may ignore case and the plain text
// test in applyRules would then skip lines that match.
void Highlighter::addRule(const QString &name, const QRegExp &pattern, const QTextCharFormat &format)
{
    if (pattern.pattern().isEmpty()) {
        rules.remove(name);
        return;
    }
    HighlightRule rule;
    rule.pattern = pattern;
    rule.format = format;
    rules.insert(name, rule);
}

void Highlighter::addRule(const QString &name, const QString &pattern, const QTextCharFormat &format)
{
    addRule(name, QRegExp(pattern, Qt::CaseSensitive, QRegExp::RegExp), format);
    // The call above may have removed the rule instead of storing it, so the lookup can fail.
    auto it = rules.find(name);
    if (it != rules.end())
        it->requiredText = requiredLiteral(pattern);
}

void Highlighter::resetComments()
{
    lineComment = QRegExp();
    lineCommentHead = QRegExp();
    lineCommentPattern.clear();
    commentHasQuote = false;
    commentStart = QRegExp();
    commentEnd = QRegExp();
    blockCommentsOn = false;
}

// Rule names decide priority through the map's order: Comment, Grep, KeyWord_, Reserve_, Value,
// zFind_1, zFinds_. A reserved word therefore wins over a keyword, and a search hit over both. A
// new rule name has to be chosen with this order in mind.
void Highlighter::setLanguage(const QString &suffix, const QString &name)
{
    rules.clear();
    enabled = true;
    // A document without language rules must not keep the comments of the
    // language shown before it.
    resetComments();
    openComments.clear();

    // Set before the early returns below, so that results without a known language still show
    // their file lines and numbers.
    if (grepMode) {
        addRule(QStringLiteral("Grep"), QStringLiteral("^::[^\n]*"), fileNameFormat);
        addRule(QStringLiteral("Value"), kValuePattern, valueFormat);
    }
    if (suffix.isEmpty() && name.isEmpty()) {
        refresh();
        return;
    }

    const LanguageOption *opt = LanguageConfig::instance().languageOption(suffix, name);
    if (!opt) {
        qCDebug(lcHighlight) << suffix << name << "LanguageOption Readfile error";
        refresh();
        return;
    }

    // The counter runs on through both lists; starting again at 0 would replace rules of the first
    // list, since the name is the key. "Reserve_10" sorts before "Reserve_2", which does no harm
    // because these rules share one format.
    int j = 0;
    for (const QString &w : opt->wordReserve) {
        // List entries go in unescaped, so they are regular expressions themselves, and a bare "+"
        // or "(" in a list file has its special meaning.
        if (!w.isEmpty())
            addRule(QStringLiteral("Reserve_%1").arg(j++), QLatin1String("\\b") + w + QLatin1String("\\b"), reserveFormat);
    }
    for (const QString &w : opt->reserve) {
        if (!w.isEmpty())
            addRule(QStringLiteral("Reserve_%1").arg(j++), w, reserveFormat);
    }
    int k = 0;
    for (const QString &w : opt->wordKeywords) {
        if (!w.isEmpty())
            addRule(QStringLiteral("KeyWord_%1").arg(k++), QLatin1String("\\b") + w + QLatin1String("\\b"), keywordFormat);
    }
    for (const QString &w : opt->keywords) {
        if (!w.isEmpty())
            addRule(QStringLiteral("KeyWord_%1").arg(k++), w, keywordFormat);
    }
    addRule(QStringLiteral("Value"), kValuePattern, valueFormat);

    if (!opt->singleLine.isEmpty()) {
        lineCommentPattern = opt->singleLine;
        // With a comment marker such as ' the single quote can't open a literal as well.
        // nextLiteral and applyRules then leave single-quoted text alone.
        commentHasQuote = lineCommentPattern.contains(QLatin1Char('\''));
        lineComment = QRegExp(lineCommentPattern, Qt::CaseSensitive, QRegExp::RegExp);
        lineCommentHead = runsToLineEnd(lineCommentPattern);
    }
    if (!grepMode) {
        if (!lineComment.pattern().isEmpty())
            addRule(QStringLiteral("Comment"), lineCommentPattern, lineCommentFormat);
        else
            rules.remove(QStringLiteral("Comment"));
    }
    // Both ends are required. With one of them missing, blockCommentsOn stays false and
    // highlightBlock takes its short path without a comment stack.
    if (!opt->multiLineStart.isEmpty() && !opt->multiLineEnd.isEmpty()) {
        commentStart = QRegExp(opt->multiLineStart, Qt::CaseSensitive, QRegExp::RegExp);
        commentEnd = QRegExp(opt->multiLineEnd, Qt::CaseSensitive, QRegExp::RegExp);
        blockCommentsOn = true;
    }
    openComments.clear();
    refresh();
}

void Highlighter::setFindPattern(const QRegExp &rx)
{
    addRule(QStringLiteral("zFind_1"), rx, findFormat);
    openComments.clear();
    refresh();
}

void Highlighter::setFindWords(const QStringList &words, bool wholeWord)
{
    int i = 0;
    for (const QString &w : words) {
        if (w.isEmpty())
            continue;
        // Words are used as case-sensitive regular expressions. As a whole word, "cat" becomes
        // "\bcat\b" and is not found in "concat".
        const QString pattern = wholeWord ? QLatin1String("\\b") + w + QLatin1String("\\b") : w;
        addRule(QStringLiteral("zFinds_%1").arg(i++), pattern, findWordsFormat);
    }
    openComments.clear();
    refresh();
}

// Returns the index of the first quote at or after from that doesn't directly follow a backslash,
// or -1 when the line ends first. In "a\"b", counted with its outer quotes, the search from 1
// passes the quote at 3 and returns 5.
int Highlighter::findClosingQuote(const QString &text, int from, bool single) const
{
    const QChar quote = single ? QLatin1Char('\'') : QLatin1Char('"');
    for (int i = qMax(from, 0); i < text.size(); ++i) {
        if (text.at(i) == quote && (i == 0 || text.at(i - 1) != QLatin1Char('\\')))
            return i;
    }
    return -1;
}

// Finds the next literal at or after from. True with *close at -1 means it opens but doesn't end
// on this line, so callers must test for that. *noDouble starts as false and is kept between
// calls, which holds only while from moves forward.
bool Highlighter::nextLiteral(const QString &text, int from, int *open, int *close,
                              bool *noDouble)
{
    // Double-quoted literals first; single-quoted ones only once no double
    // quote opens any more, and never where a comment starts with a quote.
    // Once no double quote opens from some position, none opens further on.
    bool single = false;
    int d = *noDouble ? -1 : doubleQuoted.indexIn(text, from);
    if (d < 0) {
        *noDouble = true;
        if (commentHasQuote)
            return false;
        d = singleQuoted.indexIn(text, from);
        single = true;
    }
    if (d < 0)
        return false;
    *open = d;
    *close = findClosingQuote(text, d + 1, single);
    return true;
}

// With lineCommentHead set, just the marker is searched and the length is worked out. For "//.*"
// in "a = 1; // note" the marker is at 7 and the text has 14 characters, so the length is 7.
int Highlighter::matchLineComment(const QString &text, int from, int *length)
{
    if (!lineCommentHead.isEmpty()) {
        const int m = lineCommentHead.indexIn(text, from);
        *length = m >= 0 ? text.size() - m : 0;
        return m;
    }
    const int m = lineComment.indexIn(text, from);
    *length = m >= 0 ? lineComment.matchedLength() : 0;
    return m;
}

int Highlighter::findLineComment(const QString &text, int from, int *length)
{
    int len = 0;
    if (!length)
        length = &len;
    *length = 0;
    if (lineComment.pattern().isEmpty())
        return -1;
    int m = matchLineComment(text, from, length);
    if (m < 0)
        return -1;
    // A marker inside a string literal is no comment; a real one may still
    // follow the literal ("http://x" // note).
    bool noDouble = false;
    int a = from;
    int d = -1;
    int b = -1;
    while (a < text.size()) {
        if (!nextLiteral(text, a, &d, &b, &noDouble) || d > m || b < 0)
            break;
        if (d < m && m < b) {
            m = matchLineComment(text, b + 1, length);
            if (m < 0)
                return -1;
        }
        a = b + 1;
    }
    return m;
}

// Returns the first match of re that no closed literal hides, or -1 when there is none or a line
// comment starts before it. It serves both openers and closers.
int Highlighter::findCommentMarker(const QString &text, int from, QRegExp &re, int *length)
{
    *length = 0;
    // The first line comment and the first marker at or after from stay the
    // same while from moves on below them, so each is searched again only
    // once from has passed it.
    int lc = -2;
    // For lc and m, -2 means not searched yet and -1 means none from here on, which stays true as
    // from grows.
    int m = -2;
    bool noDouble = false;
    for (;;) {
        if (lc == -2 || (lc >= 0 && lc < from))
            lc = findLineComment(text, from);
        if (m == -2 || (m >= 0 && m < from)) {
            m = re.indexIn(text, from);
            // A marker that matches nothing would never move the scan on.
            while (m >= 0 && re.matchedLength() <= 0)
                m = m + 1 < text.size() ? re.indexIn(text, m + 1) : -1;
            *length = m >= 0 ? re.matchedLength() : 0;
        }
        // The comparison is strict, so a block marker wins at the same column: where "--" starts a
        // line comment and "--[[" a block, "--[[" opens the block.
        if (lc >= 0 && lc < m)
            return -1;
        if (m < 0)
            return -1;

        int d = -1;
        int b = -1;
        if (!nextLiteral(text, from, &d, &b, &noDouble))
            return m;
        // Past a literal that hides the marker or closes before it.
        if (b >= 0 && d < b && ((d < m && m < b) || b < m)) {
            from = b + 1;
            continue;
        }
        return m;
    }
}

void Highlighter::setProtectedRange(int start, int end)
{
    // The block owns the data object, and highlightBlock keeps its comment stack in the same one,
    // so it is reused rather than replaced. It holds a single range: a later call for the block
    // overwrites the earlier one.
    auto *data = static_cast<BlockData *>(currentBlockUserData());
    if (!data) {
        data = new BlockData;
        setCurrentBlockUserData(data);
    }
    data->rangeStart = start;
    data->rangeEnd = end;
}

// Runs the rules in map order, then the line comment if asked for, then the literals, so later
// steps paint over earlier ones. Literals come last because they need to see which positions are
// already comment.
void Highlighter::applyRules(const QString &text, bool withLineComment)
{
    const int n = text.size();
    for (auto it = rules.begin(); it != rules.end(); ++it) {
        // The map never holds an empty pattern: addRule removes those.
        HighlightRule &rule = it.value();
        if (!rule.requiredText.isEmpty() && !text.contains(rule.requiredText))
            continue;
        if (it.key() == QLatin1String("Comment")) {
            // Same lowest priority as any rule, but a marker inside a literal
            // must not turn the rest of the line into a comment.
            int len = 0;
            const int f = findLineComment(text, 0, &len);
            if (f >= 0 && len > 0)
                put(f, len, rule.format);
            continue;
        }
        int pos = rule.pattern.indexIn(text, 0);
        while (pos >= 0) {
            const int len = rule.pattern.matchedLength();
            if (len > 0)
                put(pos, len, rule.format);
            // An empty match still moves on by one character; without that the loop would find it
            // at the same place for ever.
            const int next = pos + qMax(len, 1);
            if (next >= n)
                break;
            pos = rule.pattern.indexIn(text, next);
        }
    }

    if (withLineComment) {
        const int f = findLineComment(text, 0);
        if (f >= 0) {
            put(f, n - f, lineCommentFormat);
            setProtectedRange(f, n);
        }
    }

    for (int kind = 0; kind < 2; ++kind) {
        const bool single = kind == 1;
        if (single && commentHasQuote)
            break;
        QRegExp &re = single ? singleQuoted : doubleQuoted;
        int c = re.indexIn(text, 0);
        while (c >= 0) {
            // The colour already painted tells whether this quote lies in a comment. Formats
            // compare by value, so this depends on the comment formats differing from those of
            // other rules.
            const QTextCharFormat at = formatAt(c);
            if (at == lineCommentFormat || at == blockCommentFormat) {
                const int next = c + re.matchedLength() + 1;
                if (next >= n)
                    break;
                c = re.indexIn(text, next);
                continue;
            }
            const int d = findClosingQuote(text, c + 1, single);
            if (d < 0)
                break;
            put(c, d - c + 1, literalFormat);
            if (d + 2 >= n)
                break;
            c = re.indexIn(text, d + 2);
        }
    }
}

// Colours one block and leaves two things for the next: the block state, which makes the base
// class go on when it changes, and the stack of open comments. The rules run first, so block
// comments cover whatever they painted.
void Highlighter::highlightBlock(const QString &text)
{
    if (!enabled)
        return;

    // Start from the comments left open by the block above, which is what the
    // running stack holds during a full pass and what an edit needs.
    const QTextBlock prev = currentBlock().previous();
    if (blockCommentsOn) {
        const auto *prevData = prev.isValid() ? static_cast<const BlockData *>(prev.userData()) : nullptr;
        openComments = prevData ? prevData->openAtEnd : QVector<int>();
    } else {
        openComments.clear();
    }
    // Saves the stack for the block below. A block without data gets none while nothing is open,
    // but existing data is overwritten even with an empty stack, or an old open comment would live
    // on.
    auto storeOpen = [this]() {
        auto *data = static_cast<BlockData *>(currentBlockUserData());
        if (!data && openComments.isEmpty())
            return;
        if (!data) {
            data = new BlockData;
            setCurrentBlockUserData(data);
        }
        data->openAtEnd = openComments;
    };

    // An empty line inside a comment must pass the stack on, otherwise the comment would end
    // there.
    if (text.isEmpty()) {
        setCurrentBlockState(blockCommentsOn && !openComments.isEmpty() ? 1 : -1);
        storeOpen();
        return;
    }
    setCurrentBlockState(-1);
    if (!blockCommentsOn) {
        applyRules(text, false);
        storeOpen();
        return;
    }

    applyRules(text, true);
    const int line = currentBlock().blockNumber() + 1;
    const int n = text.size();

    int openerLen = 0;
    int closerLen = 0;
    int b = findCommentMarker(text, 0, commentStart, &openerLen);
    int from = 0;
    if (openComments.isEmpty() && b >= 0)
        from = b + openerLen;
    const int e = findCommentMarker(text, from, commentEnd, &closerLen);
    const bool openAtStart = !openComments.isEmpty();
    if (b >= 0 && e == -1)
        openComments.push_back(line);
    else if (e >= 0 && b > e)
        b = -1;
    // A line that starts inside a comment is comment from its first
    // character, whatever opener it holds further on.
    if (openAtStart)
        b = -1;

    while (!openComments.isEmpty() || b >= 0) {
        if (b == -1)
            b = 0;
        int start = b;
        const int c = findCommentMarker(text, from, commentEnd, &closerLen);
        int len = 0;
        bool colour = true;
        if (c == -1) {
            if (openComments.isEmpty()) {
                colour = false;
            } else {
                len = n - b;
                b += openerLen;
            }
        } else {
            // The first opener is pushed above just when its line has no closer, so the stack may
            // be empty here.
            if (!openComments.isEmpty())
                openComments.pop_back();
            if (!openComments.isEmpty()) {
                len = n - b;
            } else {
                len = c + closerLen - b;
                if (b > c)
                    start = from;
            }
            b = from = c + closerLen;
        }
        if (colour && len > 0) {
            setFormat(start, len, blockCommentFormat);
            setProtectedRange(start, start + len);
        }
        if (openComments.isEmpty()) {
            b = findCommentMarker(text, b, commentStart, &openerLen);
            if (b < 0)
                break;
            openComments.push_back(line);
            from = b + openerLen;
        } else if (c == -1) {
            break;
        }
    }
    // State 1 exactly while a comment stays open, so that QSyntaxHighlighter
    // carries an edit on to the lines below.
    setCurrentBlockState(openComments.isEmpty() ? -1 : 1);
    storeOpen();
}

void Highlighter::refresh()
{
    if (!lazyDoc) {
        rehighlight();
        return;
    }
    // A new generation makes the state stored in coloured blocks out of date without visiting
    // them. The signal lets the view ask again for those it shows.
    ++lazyGeneration;
    emit visibleBlocksStale();
}

// In visible-only mode the formats go to the buffer, because the base class's setFormat works just
// inside highlightBlock. Ranges are clipped to the buffer.
void Highlighter::put(int start, int count, const QTextCharFormat &format)
{
    if (!lazyFormats) {
        setFormat(start, count, format);
        return;
    }
    if (start < 0 || start >= lazyFormats->size())
        return;
    const int end = qMin(start + count, lazyFormats->size());
    for (int i = start; i < end; ++i)
        (*lazyFormats)[i] = format;
}

QTextCharFormat Highlighter::formatAt(int pos) const
{
    if (!lazyFormats)
        return format(pos);
    if (pos < 0 || pos >= lazyFormats->size())
        return QTextCharFormat();
    return lazyFormats->at(pos);
}

// doc must not be null. The base class is detached first, so its own highlighting no longer reacts
// to changes.
void Highlighter::setVisibleOnly(QTextDocument *doc)
{
    if (lazyDoc)
        disconnect(lazyDoc, nullptr, this, nullptr);
    setDocument(nullptr);
    lazyDoc = doc;
    ++lazyGeneration;
    doc->documentLayout();   // a document without a layout reports no changes
    // An edited block's colours sit at the old offsets: colour it again when shown.
    connect(doc, &QTextDocument::contentsChange, this, [this](int from, int, int added) {
        const QTextBlock last = lazyDoc->findBlock(from + added);
        for (QTextBlock b = lazyDoc->findBlock(from); b.isValid(); b = b.next()) {
            // The generation starts at 1 and grows, so -1 can't equal it and the block counts as
            // not coloured.
            b.setUserState(-1);
            if (b == last)
                break;
        }
    });
    connect(doc, &QObject::destroyed, this, [this]() { lazyDoc = nullptr; });
}

void Highlighter::ensureHighlighted(const QTextBlock &block)
{
    if (!lazyDoc || !block.isValid() || block.userState() == lazyGeneration)
        return;
    // A QTextBlock is a handle, so setting the state on this copy changes the block itself.
    QTextBlock b = block;
    b.setUserState(lazyGeneration);
    const QString text = block.text();
    QVector<QTextCharFormat> formats(text.size());
    if (enabled && !text.isEmpty()) {
        // The buffer is a local variable, so the pointer must be cleared again before it goes out
        // of scope; put and formatAt choose their target by it.
        lazyFormats = &formats;
        applyRules(text, false);
        lazyFormats = nullptr;
    }
    // Runs of one format, as the base class hands them to the layout.
    QVector<QTextLayout::FormatRange> ranges;
    const QTextCharFormat none;
    // Joins neighbours of equal format and leaves out unformatted ones: colour A at 0 to 2, none
    // at 3 and B at 4 to 5 give the ranges (0, 3) and (4, 2).
    for (int i = 0; i < formats.size();) {
        if (formats.at(i) == none) {
            ++i;
            continue;
        }
        QTextLayout::FormatRange r;
        r.start = i;
        r.format = formats.at(i);
        while (i < formats.size() && formats.at(i) == r.format)
            ++i;
        r.length = i - r.start;
        ranges.append(r);
    }
    QTextLayout *layout = block.layout();
    // With nothing to set and nothing old to remove, the layout is spared the work.
    if (ranges.isEmpty() && layout->formats().isEmpty())
        return;
    layout->setFormats(ranges);
    lazyDoc->markContentsDirty(block.position(), block.length());
}
