/*
 * Checks a two-way contract between BoundedRegex and QRegExp: a pattern is either refused through
 * isUsable(), and then skipped here, or taken, and then indexIn() must give the position QRegExp
 * gives. A fixed table and seeded random patterns both go through this comparison, while two
 * smaller tests pin which patterns are taken and what happens when matching is given up. Since a
 * refusal passes silently in the comparisons, both of them also count what they covered and fail
 * below a floor. Only the start of a match is compared, not its length or captures. The tests
 * share no state, so their order does not matter.
 */
#include "grep/boundedregex.h"

#include <QRegExp>
#include <QtTest>

// The fast matcher against QRegExp, the meaning users' patterns have: for
// every pattern it takes, the same first match position on every text.
class TestBoundedRegex : public QObject
{
    Q_OBJECT

private:
    // Adding a pattern here also raises the floor at the end of sameHitsAsQRegExp(), which is a
    // share of this list's size. With 72 patterns, more than 54 must be taken case-sensitive and
    // more than 36 caseless.
    static QStringList patterns()
    {
        return {
            QStringLiteral("foo"), QStringLiteral("error|warning|fail"), QStringLiteral("^foo"),
            QStringLiteral("foo$"), QStringLiteral("^$"), QStringLiteral("a.c"), QStringLiteral("\\bword\\b"),
            QStringLiteral("\\Bor\\B"), QStringLiteral("[a-c]+x"), QStringLiteral("[^a-z ]"),
            QStringLiteral("[]a]"), QStringLiteral("[\\d_]+"), QStringLiteral("\\d{2,3}"), QStringLiteral("x{2}"),
            QStringLiteral("x{,2}y"), QStringLiteral("x{2,}"), QStringLiteral("(ab)+c"), QStringLiteral("(a|ab)(c|bcd)"),
            QStringLiteral("(\\w+) \\1"), QStringLiteral("(.)\\1"), QStringLiteral("foo(?=bar)"),
            QStringLiteral("foo(?!bar)"), QStringLiteral("(?:ab)*c"), QStringLiteral("\\s+$"), QStringLiteral("\\S\\s\\S"),
            QStringLiteral("\\W+"), QStringLiteral("\\D"), QStringLiteral("\\x41\\x0042"), QStringLiteral("\\0101"),
            QStringLiteral("a\\.b"), QStringLiteral("\\(x\\)"), QStringLiteral("a]b"), QStringLiteral("a}b"),
            QStringLiteral("[[:alpha:]]"), QStringLiteral("日本"), QStringLiteral("[ぁ-ん]+"), QStringLiteral("é"),
            QStringLiteral("straße"), QStringLiteral("ǅ"), QStringLiteral("k"), QStringLiteral("σ"),
            QStringLiteral("\\bé\\w*"), QStringLiteral("a*?b"), QStringLiteral("a++"), QStringLiteral("a|"),
            QStringLiteral("(a*)*[bc]"), QStringLiteral("#x y"), QStringLiteral("\\t"), QStringLiteral("\\n|\\r"),
            QStringLiteral("[\\x41-\\x43]"), QStringLiteral("\\$\\^"), QStringLiteral("a^b"), QStringLiteral("a$b"),
            QStringLiteral("(^|x)y"), QStringLiteral("y(x|$)"), QStringLiteral("\\10"), QStringLiteral("(a)\\10"),
            QStringLiteral("[a\\]]+"), QStringLiteral("[\\w-]+"), QStringLiteral("\\u0041"), QStringLiteral("\\e"),
            QStringLiteral("[\\s\\S]"), QStringLiteral(".*"), QStringLiteral("(?i)x"), QStringLiteral("x{2,1}"),
            QStringLiteral("\\b"), QStringLiteral("\\w\\b"), QStringLiteral("\\d+\\.\\d+"), QStringLiteral("𠀋"),
            QStringLiteral("\\1(a)"), QStringLiteral("[^ ]\\1(\\w)"), QStringLiteral("b(?!\\B)"),
        };
    }
    // Every text is tried with every pattern taken. Positions are QString indexes, so a character
    // outside the 16-bit range, such as 𠀋, fills two of them and a search from 1 begins between
    // its halves. The lone surrogate before x is a text that is not valid Unicode.
    static QStringList texts()
    {
        return {
            QString(), QStringLiteral("foo"), QStringLiteral("xfoobar"), QStringLiteral("foobaz"),
            QStringLiteral("an error occurred"), QStringLiteral("WARNING: Fail"), QStringLiteral("a word here"),
            QStringLiteral("swordfish words"), QStringLiteral("abcx bbx"), QStringLiteral("abc DEF 123"),
            QStringLiteral("]a"), QStringLiteral("12 345 6789"), QStringLiteral("xxxy xy y"), QStringLiteral("ababc abc"),
            QStringLiteral("abcd ac"), QStringLiteral("the the cat"), QStringLiteral("aa bb"), QStringLiteral("foo  \t"),
            QStringLiteral("a b c"), QStringLiteral("AB AB42"), QStringLiteral("a.b a-b"), QStringLiteral("(x) x"),
            QStringLiteral("a]b a}b"), QStringLiteral("日本語のテキスト"), QStringLiteral("ひらがなカタカナ"),
            QStringLiteral("Été ÉTÉ été"), QStringLiteral("STRASSE Straße STRAẞE"), QStringLiteral("ǄǅǆDž"),
            QStringLiteral("K k \u212A"), QStringLiteral("ΣΑΣ σας ς"), QStringLiteral("éclair Éclair"),
            QStringLiteral("aaab"), QStringLiteral("#x y"), QStringLiteral("tab\there"), QStringLiteral("cr\rlf\n"),
            QStringLiteral("ABCD"), QStringLiteral("$^"), QStringLiteral("a^b a$b"), QStringLiteral("y xy"),
            QStringLiteral("a0 aa0 a10"), QStringLiteral("x-y_z w"), QStringLiteral("3.14 2.0"),
            QStringLiteral("𠀋 and \xF0\x9F\x98\x80"), QString(QChar(0xD800)) + QStringLiteral("x"),
            QStringLiteral("e\u0301t\u0301"), QStringLiteral("\u00A0\u3000x"), QStringLiteral("١٢٣ 123"),
        };
    }

private slots:
    void sameHitsAsQRegExp_data()
    {
        QTest::addColumn<bool>("caseless");
        QTest::newRow("case-sensitive") << false;
        QTest::newRow("caseless") << true;
    }
    void sameHitsAsQRegExp()
    {
        QFETCH(bool, caseless);
        // Without this count a matcher that refused every pattern would pass, as nothing would be
        // compared.
        int taken = 0;
        for (const QString &p : patterns()) {
            const BoundedRegex fast(p, caseless);
            if (!fast.isUsable())
                continue;
            ++taken;
            QRegExp reference(p, caseless ? Qt::CaseInsensitive : Qt::CaseSensitive);
            for (const QString &t : texts()) {
                // The text is passed whole with an offset, not cut, so ^ and \b still see what
                // stands before it: ^foo on "foo" hits from 0 but not from 1. Starting at the very
                // end is allowed, and an empty text is tried from 0 only.
                for (int from = 0; from <= qMin(2, t.size()); ++from) {
                    int pos = -1;
                    // Anything but Match counts as -1, TooComplex included, so giving up on a text
                    // where QRegExp finds a hit is a failure. Plain foo on "xfoobar" must give 1
                    // from 0 and from 1, then -1 from 2.
                    const bool hit = fast.indexIn(t, from, &pos) == BoundedRegex::Result::Match;
                    const int want = reference.indexIn(t, from);
                    // A mismatch ends the whole row here, so later patterns are not compared until
                    // this one agrees.
                    QVERIFY2((hit ? pos : -1) == want,
                             qPrintable(QStringLiteral("/%1/ on \"%2\" from %3: %4, QRegExp %5")
                                            .arg(p, t).arg(from).arg(hit ? pos : -1).arg(want)));
                }
            }
        }
        // Caseless, letters outside ASCII and back-references stay with QRegExp.
        QVERIFY(taken > patterns().size() * (caseless ? 1 : 3) / (caseless ? 2 : 4));
    }

    // Patterns put together at random from the language's pieces, on texts
    // of the same letters: any difference the table above misses.
    void randomPatternsAgree()
    {
        // The pieces are joined blindly, so unbalanced or meaningless patterns such as "(*" can
        // come out; those the matcher refuses are skipped.
        const QStringList atoms{"a", "b", "é", "É", ".", "\\w", "\\W", "\\d", "\\s", "\\b", "\\B", "[ab]", "[^a]",
                                "[a-cé]", "^", "$", "(", ")", "(?:", "(?=", "(?!", "|", "*", "+", "?", "{1,2}",
                                "{2}", "\\1", "\\.", "x", " ", "1", "_", "\\x41", "[\\d]", "[\\w-]", "{,2}",
                                "\\0", "[]a]", "ß", "k", "σ", "Σ", "[σ-ω]", "\\t", "[A-Z]", "[k-s]", "s", "\\xE9",
                                "\\2", "(a)", "(\\w)", "[^ ]", "i", "I"};
        // Several of these meet only through case rules: K with the Kelvin sign U+212A, s with the
        // long s U+017F, i with the dotted and dotless forms, and the three sigmas. The no-break
        // space, the combining accent and the Arabic digit probe \s, \w, \b and \d.
        const QStringList letters{"a", "b", "é", "É", "x", " ", "1", "_", ".", "\u00A0", "A", "ẞ", "ß", "K",
                                  "\u212A", "ς", "σ", "Σ", "\t", "\u0301", "٣", "\u017F", "\u0130", "\u0131", "S"};
        // The fixed seed repeats the same run each time, so a failure can be reproduced. Texts are
        // drawn only for patterns taken, so a change in what isUsable() accepts, or in either
        // list, shifts all that is drawn afterwards.
        QRandomGenerator random(2026);
        int compared = 0;
        for (int n = 0; n < 3000; ++n) {
            QString p;
            // The upper bound is exclusive: one to six pieces, drawn once as the loop starts.
            for (int k = random.bounded(1, 7); k > 0; --k)
                p += atoms.at(random.bounded(atoms.size()));
            const bool caseless = random.bounded(2) == 1;
            const BoundedRegex fast(p, caseless);
            if (!fast.isUsable())
                continue;
            QRegExp reference(p, caseless ? Qt::CaseInsensitive : Qt::CaseSensitive);
            for (int t = 0; t < 12; ++t) {
                QString text;
                // Zero to eight letters, so empty texts occur too.
                for (int k = random.bounded(0, 9); k > 0; --k)
                    text += letters.at(random.bounded(letters.size()));
                int pos = -1;
                const bool hit = fast.indexIn(text, 0, &pos) == BoundedRegex::Result::Match;
                const int want = reference.indexIn(text);
                QVERIFY2((hit ? pos : -1) == want,
                         qPrintable(QStringLiteral("/%1/%2 on \"%3\": %4, QRegExp %5")
                                        .arg(p, caseless ? QStringLiteral("i") : QString(), text)
                                        .arg(hit ? pos : -1)
                                        .arg(want)));
                ++compared;
            }
        }
        // At twelve texts a pattern, at least 834 of the 3000 patterns must be taken: 834 * 12 =
        // 10008.
        QVERIFY(compared > 10000);
    }

    // The forms searches use most are taken, not left to QRegExp.
    void commonFormsTaken_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<bool>("caselessToo");
        QTest::newRow("literal") << "foo" << true;
        QTest::newRow("alternation") << "error|warning|fail" << true;
        QTest::newRow("whole word") << "\\bname\\b" << true;
        QTest::newRow("anchored") << "^\\s*#include" << true;
        QTest::newRow("captures") << "(\\w+)\\s*=\\s*(\\d+)" << true;
        QTest::newRow("lookahead") << "foo(?!bar)" << true;
        QTest::newRow("counted") << "\\d{4}-\\d{2}" << true;
        // Outside ASCII like σ below, yet expected to be taken caseless: these characters have no
        // upper or lower case.
        QTest::newRow("japanese") << QStringLiteral("日本語") << true;
        QTest::newRow("class of letters") << "[A-Z][a-z]+" << true;
        QTest::newRow("letter outside ASCII") << QStringLiteral("σ") << false;
        QTest::newRow("back-reference") << "(\\w)\\1" << false;
    }
    void commonFormsTaken()
    {
        QFETCH(QString, pattern);
        QFETCH(bool, caselessToo);
        QVERIFY(BoundedRegex(pattern, false).isUsable());
        // Checked both ways: a matcher that starts taking a form marked false fails here too,
        // until the table is changed with it.
        QCOMPARE(BoundedRegex(pattern, true).isUsable(), caselessToo);
    }

    // A pattern that backtracks without end is given up on the line, at once.
    void runawayPatternGivesUp_data()
    {
        QTest::addColumn<bool>("caseless");
        QTest::newRow("case-sensitive") << false;
        QTest::newRow("caseless") << true;
    }
    void runawayPatternGivesUp()
    {
        QFETCH(bool, caseless);
        // The nested stars can share out a run of a's in a vast number of ways, and all of them
        // fail when no b or c follows.
        const BoundedRegex rx(QStringLiteral("(a*)*[bc]"), caseless);
        QVERIFY(rx.isUsable());
        int pos = -1;
        // Giving up has its own result, so a caller can tell it from a line without a hit.
        QCOMPARE(rx.indexIn(QString(100000, QLatin1Char('a')), 0, &pos), BoundedRegex::Result::TooComplex);
        // The same object must still answer properly after giving up. Caseless, the stars take
        // "aa" and [bc] takes the B; case-sensitive, nothing fits the class.
        QCOMPARE(rx.indexIn(QStringLiteral("xaaB"), 0, &pos), caseless ? BoundedRegex::Result::Match : BoundedRegex::Result::NoMatch);
        QCOMPARE(rx.indexIn(QStringLiteral("aab"), 0, &pos), BoundedRegex::Result::Match);
        // The match starts with the a's the stars take, not at the b at index 2.
        QCOMPARE(pos, 0);
    }
};

// Runs on a core application without a GUI, so no display is needed. The moc file is included
// below because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestBoundedRegex)
#include "tst_boundedregex.moc"
