/*
 * Checks that WildcardMatcher gives the same answers as QRegExp in case-insensitive wildcard mode,
 * which serves as the reference. A table of hand-picked masks and a seeded stream of random ones
 * go through both, and mask validity is compared the same way. Two further tests use the matcher
 * alone: one gives it masks with thousands of stars, the other calls a single const matcher from
 * four threads. Qt Test runs the private slots and feeds each one from the slot of the same name
 * ending in _data, if there is one.
 */
#include "grep/wildcardmatcher.h"

#include <QRandomGenerator>
#include <QRegExp>
#include <QtTest>

namespace {

// The whole name has to fit the mask, not just a part of it. An invalid mask matches nothing, so
// the result is then false.
bool qregexpMatches(const QString &mask, const QString &name)
{
    return QRegExp(mask, Qt::CaseInsensitive, QRegExp::Wildcard).exactMatch(name);
}

} // namespace

class TestWildcard : public QObject
{
    Q_OBJECT

private slots:
    void sameAsQRegExp_data();
    void sameAsQRegExp();
    void randomMasksSameAsQRegExp();
    void validity_data();
    void validity();
    void manyStarsAnswerAtOnce();
    void sharedAcrossThreads();
};

void TestWildcard::sameAsQRegExp_data()
{
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("expected");

    const auto row = [](const char *tag, const QString &mask, const QString &name, bool expected) {
        QTest::newRow(tag) << mask << name << expected;
    };
    row("ext", "*.txt", "a.txt", true);
    row("ext-case", "*.TXT", "a.txt", true);
    row("ext-other", "*.txt", "a.txt.bak", false);
    row("dot-star-no-dot", "*.*", "Makefile", false);
    row("star-alone", "*", "Makefile", true);
    row("star-empty-name", "*", "", true);
    row("empty-mask-empty-name", "", "", true);
    row("empty-mask", "", "a", false);
    row("question", "a?c", "abc", true);
    row("question-none", "a?c", "ac", false);
    row("question-two", "a?c", "abbc", false);
    row("stars-between", "a*b*c", "aXXbYYc", true);
    row("stars-order", "a*b*c", "acb", false);
    // The first a of the name fits, but the next character is not b, so the star has to take one
    // character more and try again.
    row("star-backtrack", "*ab", "aab", true);
    row("star-backtrack-2", "*a*ab", "xaxaab", true);
    row("star-tail", "ab*", "ab", true);
    row("dot-literal", "a.c", "abc", false);
    row("regexp-chars", "$a^(b)+{c}|d", "$A^(B)+{C}|D", true);
    row("set", "[abc].txt", "B.txt", true);
    row("set-miss", "[abc].txt", "d.txt", false);
    row("range", "f[0-9].log", "f7.log", true);
    row("range-upper", "[A-C]", "b", true);
    // A range with its ends swapped still covers what lies between them.
    row("range-reversed", "[z-a]", "m", true);
    row("range-dash-first", "[-a]", "-", true);
    row("range-dash-last", "[a-]", "-", true);
    // After the range a-c the second hyphen is a plain member, followed by e. So "-" matches and d
    // does not.
    row("range-chain", "[a-c-e]", "-", true);
    row("range-chain-gap", "[a-c-e]", "d", false);
    // The range starts at the hyphen itself, 0x2D, and runs to a, 0x61; the dot is 0x2E.
    row("range-from-dash", "[--a]", ".", true);
    row("negated", "[^a]x", "bx", true);
    row("negated-miss", "[^a]x", "ax", false);
    row("negated-case", "[^a-c]", "B", false);
    row("bang-is-literal", "[!a]x", "!x", true);
    row("bang-not-negation", "[!a]x", "bx", false);
    row("bracket-first", "[]a]", "]", true);
    row("bracket-first-negated", "[^]a]", "]", false);
    // A closing bracket in first place is a member and can start a range: 0x5D to 0x61 takes in ^,
    // 0x5E.
    row("bracket-range", "[]-a]", "^", true);
    row("set-specials", "[*?.]", "?", true);
    row("set-star-literal", "[*]", "a", false);
    row("set-open-bracket", "[[]", "[", true);
    row("set-backslash", "[\\]", "\\", true);
    // A backslash before an ordinary character or a dot stands for two backslashes in the name.
    // Before *, ? or ], or at the end of the mask, it stands for one, and the character after it
    // is literal.
    row("backslash", "a\\b", "a\\b", false);
    row("backslash-doubles", "a\\b", "a\\\\b", true);
    row("backslash-star", "a\\*", "a\\*", true);
    row("backslash-star-literal", "a\\*", "a\\x", false);
    row("backslash-question", "a\\?", "a\\?", true);
    row("backslash-end", "a\\", "a\\", true);
    row("backslash-dot", "a\\.b", "a\\\\.b", true);
    row("backslash-bracket", "a\\]", "a\\]", true);
    // Two backslashes in the mask match three in the name: one for the first, two for the second,
    // which stands before a letter.
    row("backslash-pair", "\\\\a", "\\\\\\a", true);
    // An invalid mask does not even match a name spelled exactly like it.
    row("unclosed-set", "a[bc", "a[bc", false);
    row("stray-bracket", "a]b", "a]b", false);
    row("umlaut", QString::fromUtf8("Ä*"), QString::fromUtf8("äx"), true);
    row("umlaut-set", QString::fromUtf8("[Ä]"), QString::fromUtf8("ä"), true);
    row("umlaut-negated", QString::fromUtf8("[^ä]"), QString::fromUtf8("Ä"), false);
    // é lies outside Ä to Ö (U+00C4 to U+00D6), but its upper case É, U+00C9, lies inside.
    row("umlaut-range", QString::fromUtf8("[Ä-Ö]"), QString::fromUtf8("é"), true);
    row("sharp-s", QString::fromUtf8("stra\u00DFe.txt"), QString::fromUtf8("STRA\u1E9EE.TXT"), true);
    row("japanese", QString::fromUtf8("日本*.txt"), QString::fromUtf8("日本語の資料.TXT"), true);
    row("japanese-question", QString::fromUtf8("資料?.txt"), QString::fromUtf8("資料一.txt"), true);
    row("japanese-set", QString::fromUtf8("[あ-お]*"), QString::fromUtf8("いろは"), true);
    row("fullwidth-case", QString::fromUtf8("ＡＢＣ*"), QString::fromUtf8("ａｂｃ.txt"), true);
    // "?" is one UTF-16 unit: a character outside the BMP needs two.
    row("surrogate-one", "?", QString::fromUtf8("😀"), false);
    row("surrogate-two", "??", QString::fromUtf8("😀"), true);
}

void TestWildcard::sameAsQRegExp()
{
    QFETCH(QString, mask);
    QFETCH(QString, name);
    QFETCH(bool, expected);
    // QRegExp is held to the table first, so a wrong expectation fails here and not as an error of
    // the matcher.
    QCOMPARE(qregexpMatches(mask, name), expected);
    QCOMPARE(WildcardMatcher(mask).matches(name), expected);
}

// Masks and names from a small alphabet full of special characters.
void TestWildcard::randomMasksSameAsQRegExp()
{
    // Star and question mark are listed twice, so they are drawn twice as often as the others.
    const QString maskChars = QString::fromUtf8("ab-Ä日*?*?[]^!\\.$");
    const QString nameChars = QString::fromUtf8("aAbB-äÄ日[]^!\\.$*?");
    // The fixed seed gives the same masks and names on every run, so a failure can be repeated.
    QRandomGenerator rng(20240611);
    int valid = 0;
    int matched = 0;
    for (int round = 0; round < 20000; ++round) {
        QString mask;
        // The upper bound is exclusive: masks have 0 to 8 characters, so empty ones occur too.
        for (int k = int(rng.bounded(0, 9)); k > 0; --k)
            mask += maskChars.at(int(rng.bounded(maskChars.size())));
        const WildcardMatcher matcher(mask);
        valid += matcher.isValid();
        for (int j = 0; j < 4; ++j) {
            QString name;
            for (int k = int(rng.bounded(0, 8)); k > 0; --k)
                name += nameChars.at(int(rng.bounded(nameChars.size())));
            const bool expected = qregexpMatches(mask, name);
            matched += expected;
            if (matcher.matches(name) != expected)
                QFAIL(qPrintable(QStringLiteral("mask \"%1\" name \"%2\": QRegExp says %3")
                                     .arg(mask, name).arg(expected)));
        }
    }
    // The alphabet must exercise both answers, or the comparison proves little.
    QVERIFY(valid > 5000);
    QVERIFY(matched > 1000);
}

void TestWildcard::validity_data()
{
    QTest::addColumn<QString>("mask");
    QTest::addColumn<bool>("valid");
    QTest::newRow("plain") << "*.cpp" << true;
    QTest::newRow("set") << "[a-z]*" << true;
    QTest::newRow("unclosed") << "[a-z" << false;
    // The bracket right after the opening one is a member, so the set is never closed.
    QTest::newRow("bracket-only-member") << "[]" << false;
    QTest::newRow("stray-close") << "a]" << false;
    QTest::newRow("escaped-close") << "a\\]" << true;
}

void TestWildcard::validity()
{
    QFETCH(QString, mask);
    QFETCH(bool, valid);
    QCOMPARE(QRegExp(mask, Qt::CaseInsensitive, QRegExp::Wildcard).isValid(), valid);
    QCOMPARE(WildcardMatcher(mask).isValid(), valid);
}

// Regression: QRegExp backtracks over every way of sharing a name among the
// stars of a mask; 4000 stars took 46 s per name, 8000 never ended, and one
// such mask in a search stalled the folder walk.
void TestWildcard::manyStarsAnswerAtOnce()
{
    const QString longName = QString(5000, QLatin1Char('x')) + QStringLiteral("ok.txt");
    for (int stars : {4000, 8000}) {
        const WildcardMatcher matcher(QString(stars, QLatin1Char('*')) + QStringLiteral("ok.txt"));
        QVERIFY(matcher.matches(longName));
        // The extra x spoils the ending, so a backtracking matcher would have to try every split
        // before giving up. No time is measured; slowness shows as a test that does not finish.
        QVERIFY(!matcher.matches(longName + QLatin1Char('x')));
    }
    // Stars separated by characters cannot be merged; still bounded.
    const WildcardMatcher spread(QStringLiteral("*a").repeated(2000) + QStringLiteral("*b"));
    // The 3000 letters can supply the 2000 wanted ones in a vast number of ways, but there is no b
    // to end on.
    QVERIFY(!spread.matches(QString(3000, QLatin1Char('a'))));
    QVERIFY(spread.matches(QString(3000, QLatin1Char('a')) + QLatin1Char('b')));
}

void TestWildcard::sharedAcrossThreads()
{
    const WildcardMatcher matcher(QStringLiteral("*[0-9]?.txt"));
    // Sized before the threads start; each thread adds only to its own element.
    QVector<int> hits(4, 0);
    QVector<QThread *> threads;
    for (int t = 0; t < hits.size(); ++t) {
        threads.append(QThread::create([&matcher, &hits, t] {
            for (int i = 0; i < 20000; ++i)
                hits[t] += matcher.matches(QStringLiteral("file%1a.txt").arg(i)) ? 1 : 0;
        }));
        threads.last()->start();
    }
    for (QThread *thread : threads) {
        // A QThread must have finished before it is deleted, and the counts are complete only
        // then.
        QVERIFY(thread->wait(60000));
        delete thread;
    }
    for (int h : hits)
        QCOMPARE(h, 20000);
}

QTEST_GUILESS_MAIN(TestWildcard)
#include "tst_wildcard.moc"
