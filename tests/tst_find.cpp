/*
 * Checks pattern building, searching in both directions and replacement expansion on plain string
 * lists, without an editor. Most tests are table driven: a slot ending in _data fills the rows,
 * and the slot of the same name runs once for each row and fetches its values by column name. A
 * search call takes a position and returns a match, so a walk over several matches has to carry
 * the position itself: the end of the last match going forward, its start going backward. describe
 * turns a match into a short string, which keeps the expected values readable in the tables.
 */
#include "find/textfinder.h"

#include <QtTest>

using namespace TextFinder;

namespace {

// The lambda holds its own copy of the list, so the result may outlive a temporary such as the one
// built from {line} in pattern(). at() requires an index from 0 to size - 1, so the finder must
// not ask for a line outside the count it is given.
LineAt linesOf(const QStringList &lines)
{
    return [lines](int i) { return lines.at(i); };
}

// "line:start:length" of a match, "-" for none, "w" appended when wrapped.
QString describe(const Match &m)
{
    if (!m.isValid())
        return QStringLiteral("-");
    return QStringLiteral("%1:%2:%3%4").arg(m.line).arg(m.start).arg(m.length).arg(m.wrapped ? "w" : "");
}

// Every match from the top, the way a replace run without replacing walks them.
QStringList walkAll(const QRegExp &re, const QStringList &lines)
{
    QStringList found;
    Position from;
    // True at first, so that an empty match at the very top counts: "^" has to report 0:0:0.
    bool allowEmpty = true;
    // The limit turns a walk that never advances into a failed comparison, with "endless" as the
    // last entry, instead of a hanging test.
    for (int guard = 0; guard < 1000; ++guard) {
        const Match m = findForward(re, linesOf(lines), lines.size(), from, allowEmpty, false);
        if (!m.isValid())
            return found;
        found << describe(m);
        from = {m.line, m.end()};
        // After an empty match the next search starts at the same place, so an empty match must be
        // refused there or the walk stands still. After a longer match it is allowed again: "x*"
        // on "axx" gives 0:0, then 1:2, then the empty 3:0 right behind the x's.
        allowEmpty = m.length > 0;
    }
    found << QStringLiteral("endless");
    return found;
}

} // namespace

class TestFind : public QObject
{
    Q_OBJECT
private slots:
    void pattern_data();
    void pattern();
    void forward_data();
    void forward();
    void backward_data();
    void backward();
    void emptyMatchesEnd_data();
    void emptyMatchesEnd();
    void surrogatePairsStayWhole_data();
    void surrogatePairsStayWhole();
    void expand_data();
    void expand();
    void expansionUsesEachMatchsOwnCaptures();
    void unescape();
};

void TestFind::pattern_data()
{
    // Each row below streams its values in the order and with the types of these columns.
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("regexp");
    QTest::addColumn<bool>("word");
    QTest::addColumn<bool>("ignoreCase");
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("start");    // -1: no match
    QTest::addColumn<int>("length");

    QTest::newRow("literal dot") << "a.c" << false << false << true << "abc a.c" << 4 << 3;
    QTest::newRow("regexp dot") << "a.c" << true << false << true << "abc a.c" << 0 << 3;
    QTest::newRow("literal star") << "a*" << false << false << true << "aaa a*" << 4 << 2;
    QTest::newRow("literal brackets") << "[x]" << false << false << true << "x [x]" << 2 << 3;
    // With the C++ escapes removed the text is c:\d, four characters. The backslash has to match
    // itself, so the c:d at 0 is passed over.
    QTest::newRow("literal backslash") << "c:\\d" << false << false << true << "c:d c:\\d" << 4 << 4;
    QTest::newRow("literal paren") << "f(" << false << false << true << "f(x)" << 0 << 2;
    QTest::newRow("literal caret dollar") << "^$" << false << false << true << "a^$b" << 1 << 2;
    QTest::newRow("literal bar") << "a|b" << false << false << true << "b a|b" << 2 << 3;
    QTest::newRow("regexp bar") << "a|b" << true << false << true << "b a|b" << 0 << 1;
    // A pattern that does not compile finds nothing. The line holds the same two characters, so
    // falling back to a literal search would show up as a match at 0.
    QTest::newRow("regexp bad") << "a(" << true << false << true << "a(" << -1 << 0;
    QTest::newRow("word whole") << "cat" << false << true << true << "concat cat" << 7 << 3;
    QTest::newRow("word none") << "cat" << false << true << true << "concat cats" << -1 << 0;
    // The word limits must apply to the alternation as a whole. If they were tied only to its
    // outer ends, the ab at the start of "abx" would match at 0.
    QTest::newRow("word alternation") << "ab|cd" << true << true << true << "abx xcd cd" << 8 << 2;
    QTest::newRow("case ignored") << "ABC" << false << false << true << "xabc" << 1 << 3;
    QTest::newRow("case kept") << "ABC" << false << false << false << "xabc ABC" << 5 << 3;
    // A typed \n stands for the end of the line even in literal mode. The c at 0 is not at the
    // end, the one at 6 is, and the length stays 1 because the break itself is not counted.
    QTest::newRow("line end literal") << "c\\n" << false << false << true << "cab abc" << 6 << 1;
    QTest::newRow("line end regexp") << "b.\\n" << true << false << true << "bx abc" << 4 << 2;
    QTest::newRow("escaped backslash n") << "a\\\\n" << true << false << true << "a\\n" << 0 << 3;
    QTest::newRow("japanese") << "検索" << false << false << true << "全文検索と置換" << 2 << 2;
}

void TestFind::pattern()
{
    QFETCH(QString, text);
    QFETCH(bool, regexp);
    QFETCH(bool, word);
    QFETCH(bool, ignoreCase);
    QFETCH(QString, line);
    QFETCH(int, start);
    QFETCH(int, length);

    Options o;
    o.regexp = regexp;
    o.wholeWord = word;
    o.ignoreCase = ignoreCase;
    const QRegExp re = buildPattern(text, o);
    const Match m = findForward(re, linesOf({line}), 1, {}, true, false);
    // A missing match is mapped to -1 to fit the table. The length is compared only when a match
    // is expected, so the 0 in the other rows is just a filler.
    QCOMPARE(m.isValid() ? m.start : -1, start);
    if (start >= 0)
        QCOMPARE(m.length, length);
}

void TestFind::forward_data()
{
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("wrap");
    QTest::addColumn<QString>("expected");

    // lines: "ab ab", "xx", "ab"
    QTest::newRow("at caret") << 0 << 0 << false << "0:0:2";
    QTest::newRow("after first") << 0 << 2 << false << "0:3:2";
    QTest::newRow("next line") << 0 << 4 << false << "2:0:2";
    // Column 1 is inside the last "ab", which therefore no longer counts. Without wrapping the
    // search ends here; the next row wraps and starts again at the top.
    QTest::newRow("end no wrap") << 2 << 1 << false << "-";
    QTest::newRow("end wrap") << 2 << 1 << true << "0:0:2w";
}

void TestFind::forward()
{
    QFETCH(int, line);
    QFETCH(int, column);
    QFETCH(bool, wrap);
    QFETCH(QString, expected);
    const QStringList lines{"ab ab", "xx", "ab"};
    const QRegExp re = buildPattern(QStringLiteral("ab"), Options());
    QCOMPARE(describe(findForward(re, linesOf(lines), lines.size(), {line, column}, false, wrap)), expected);
}

void TestFind::backward_data()
{
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("wrap");
    QTest::addColumn<QString>("expected");

    // lines: "ab ab", "xx", "ab"; a selection's start is where a backward step begins
    QTest::newRow("before last") << 2 << 0 << false << "0:3:2";
    // Column 3 is where the second "ab" starts, so only the one that ends before it qualifies.
    QTest::newRow("inside line") << 0 << 3 << false << "0:0:2";
    // The second "ab" covers columns 3 and 4 and would reach past the position, so it is skipped
    // in favour of the first.
    QTest::newRow("overlap refused") << 0 << 4 << false << "0:0:2";
    QTest::newRow("start no wrap") << 0 << 0 << false << "-";
    QTest::newRow("start wrap") << 0 << 0 << true << "2:0:2w";
    // A match that ends exactly at the position still counts: the last "ab" ends at column 2.
    QTest::newRow("end of text") << 2 << 2 << false << "2:0:2";
}

void TestFind::backward()
{
    QFETCH(int, line);
    QFETCH(int, column);
    QFETCH(bool, wrap);
    QFETCH(QString, expected);
    const QStringList lines{"ab ab", "xx", "ab"};
    const QRegExp re = buildPattern(QStringLiteral("ab"), Options());
    QCOMPARE(describe(findBackward(re, linesOf(lines), lines.size(), {line, column}, wrap)), expected);
}

void TestFind::emptyMatchesEnd_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("line ends") << "$" << QStringList{"0:2:0", "1:0:0", "2:3:0"};
    QTest::newRow("typed line end") << "\\n" << QStringList{"0:2:0", "1:0:0", "2:3:0"};
    QTest::newRow("line starts") << "^" << QStringList{"0:0:0", "1:0:0", "2:0:0"};
    // On "ab" the pattern matches empty before a, before b and at the end. On "axx" it matches
    // empty at 0, takes both x's at 1 and matches empty again at 3.
    QTest::newRow("star") << "x*" << QStringList{"0:0:0", "0:1:0", "0:2:0", "1:0:0", "2:0:0", "2:1:2", "2:3:0"};
}

// Patterns that match the empty string move on instead of finding the same
// place again and again.
void TestFind::emptyMatchesEnd()
{
    QFETCH(QString, pattern);
    QFETCH(QStringList, expected);
    Options o;
    o.regexp = true;
    QCOMPARE(walkAll(buildPattern(pattern, o), {"ab", "", "axx"}), expected);

    // A backward walk from the end ends as well.
    const QStringList lines{"ab", "", "axx"};
    const QRegExp re = buildPattern(pattern, o);
    // Column 3 is behind the last character of "axx", the end of the text.
    Position from{2, 3};
    int steps = 0;
    // findBackward has no flag for empty matches. The loop ends only if an empty match just found
    // is not returned again when the search starts from its own start.
    for (Match m; (m = findBackward(re, linesOf(lines), lines.size(), from, false)).isValid(); ++steps) {
        QVERIFY(steps < 100);
        from = {m.line, m.start};
    }
}

void TestFind::surrogatePairsStayWhole_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<bool>("backward");
    QTest::addColumn<QString>("expected");

    // line: "a" U+1F600 "b"; the pair is units 1 and 2
    QTest::newRow("dot forward") << "." << false << "0:0:1,0:3:1";
    QTest::newRow("dot backward") << "." << true << "0:3:1,0:0:1";
    // The line has four units, so the possible places are 0 to 4. Place 2 lies between the halves
    // of the pair and is left out.
    QTest::newRow("empty forward") << "x*" << false << "0:0:0,0:1:0,0:3:0,0:4:0";
    // Taken unit by unit, either half of the pair is neither a nor b and would match. Both are
    // refused, so the joined result is empty.
    QTest::newRow("low half") << "[^ab]" << false << "";
    // Naming both halves in the pattern gives a match that starts and ends outside the pair, which
    // is allowed.
    QTest::newRow("whole pair") << "\\xd83d\\xde00" << false << "0:1:2";
}

// A match that began or ended between the halves of a pair would let a
// replacement leave half a character behind.
void TestFind::surrogatePairsStayWhole()
{
    QFETCH(QString, pattern);
    QFETCH(bool, backward);
    QFETCH(QString, expected);
    const QStringList lines{QStringLiteral("a") + QString::fromUcs4(U"\U0001F600") + QStringLiteral("b")};
    Options o;
    o.regexp = true;
    const QRegExp re = buildPattern(pattern, o);
    QStringList found;
    if (!backward) {
        found = walkAll(re, lines);
    } else {
        Position from{0, lines.first().size()};
        // Each step starts from the start of the match before it, so the matches are listed from
        // the end of the line to its beginning.
        for (Match m; (m = findBackward(re, linesOf(lines), 1, from, false)).isValid(); from = {0, m.start})
            found << describe(m);
    }
    QCOMPARE(found.join(QLatin1Char(',')), expected);
}

void TestFind::expand_data()
{
    QTest::addColumn<QString>("replacement");
    QTest::addColumn<int>("groups");
    QTest::addColumn<QString>("expected");

    // capture i holds the i-th capital letter; capture 0 is "all"
    QTest::newRow("plain") << "x" << 2 << "x";
    QTest::newRow("swap") << "$2-$1" << 2 << "B-A";
    QTest::newRow("backslash") << "\\2\\1" << 2 << "BA";
    QTest::newRow("whole") << "[$0]" << 1 << "[all]";
    // The number of groups decides how many digits belong to the reference. With ten groups $10 is
    // the tenth, J; with two, as in the next row, it is $1 followed by a plain 0, so "A0".
    QTest::newRow("ten is ten") << "$10" << 10 << "J";
    QTest::newRow("ten of two") << "$10" << 2 << "A0";
    QTest::newRow("one then dot") << "$1.0" << 10 << "A.0";
    QTest::newRow("eleven of ten") << "$11" << 10 << "A1";
    QTest::newRow("twelve of twelve") << "$12$1" << 12 << "LA";
    // A reference to a group that does not exist stays in the text as typed.
    QTest::newRow("missing") << "$3" << 2 << "$3";
    // Two dollars give one, and the 1 behind them is then plain text rather than a group number.
    QTest::newRow("dollar dollar") << "$$1" << 2 << "$1";
    QTest::newRow("trailing") << "a$" << 2 << "a$";
    QTest::newRow("japanese") << "「$1」" << 1 << "「A」";
}

void TestFind::expand()
{
    QFETCH(QString, replacement);
    QFETCH(int, groups);
    QFETCH(QString, expected);
    QStringList captures{QStringLiteral("all")};
    // Group 1 becomes A, group 10 becomes J and group 12 becomes L, so a wrong group is visible in
    // the result.
    for (int i = 1; i <= groups; ++i)
        captures << QString(QChar('A' + i - 1));
    QCOMPARE(expandReplacement(replacement, captures), expected);
}

// The replacement was once expanded from the last match of the run for every
// match; each match must bring its own groups.
void TestFind::expansionUsesEachMatchsOwnCaptures()
{
    Options o;
    o.regexp = true;
    const QRegExp re = buildPattern(QStringLiteral("(\\w+)=(\\w+)"), o);
    const QStringList lines{"a=1 b=2", "c=3"};
    QStringList out;
    Position from;
    Match m;
    QList<Match> matches;
    // Empty matches can stay allowed here, because the pattern needs at least one character on
    // each side of the equals sign and so the position moves on every time.
    while ((m = findForward(re, linesOf(lines), lines.size(), from, true, false)).isValid()) {
        matches << m;
        from = {m.line, m.end()};
    }
    // Expansion waits until the walk is over. By then the pattern object has moved past these
    // matches, so the groups can only come from the captures kept in each Match.
    for (const Match &each : matches)
        out << expandReplacement(QStringLiteral("$2=$1"), each.captures);
    QCOMPARE(out, QStringList({"1=a", "2=b", "3=c"}));
}

void TestFind::unescape()
{
    // Only the tab and line break escapes are turned into characters. \1 has to survive, since
    // expandReplacement reads it as a group.
    QCOMPARE(unescapeReplacement(QStringLiteral("a\\tb\\nc\\1")), QStringLiteral("a\tb\nc\\1"));
}

// No widgets are used, so this main creates only a QCoreApplication. The moc file is included
// because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestFind)
#include "tst_find.moc"
