/*
 * Sends search-result texts through ReplaceRun and compares the files on disk byte by byte. A file
 * test writes into its own temporary folder, builds the result text with results() or ResultText,
 * turns it into files and hits with parseResults, and hands these to run, whose summary names what
 * was written, backed up, skipped or passed over. A skipped file is left as it is, while a passed
 * line leaves out one hit and lets the others go on. Pattern rules are also checked without files,
 * through applyPatterns and through LineMatcher, which makes the preview; both must agree. The
 * codecs set up in initTestCase have to be there before any other test runs.
 */
#include "documentfixtures.h"
#include "replacefixtures.h"
#include "grep/boundedregex.h"
#include "grep/linematcher.h"
#include "grep/resulttext.h"
#include "grep/searchrequest.h"
#include "replace/replacemessages.h"
#include "replace/replacerun.h"
#include "replace/undomessages.h"
#include "replace/undorun.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

#include <functional>

using namespace DocumentFixtures;

namespace {

// The two lists are paired by position. All other options keep their defaults, which the tests
// rely on: numbered backups beside the file, and no journal folder set here.
ReplaceOptions options(const QStringList &search, const QStringList &replace, bool caseless = false)
{
    ReplaceOptions o;
    o.searchlist = search;
    o.replacelist = replace;
    o.caseInsensitive = caseless;
    return o;
}

// A result text as the search writes it: a file line, then hit lines.
QString results(const QString &path, const QVector<QPair<int, QString>> &hits)
{
    // The column written is the same for each hit, because the run applies its patterns to the
    // whole line. No line break ends the text, so callers that join several blocks must add one.
    QStringList lines{ResultText::fileLine(path)};
    for (const auto &h : hits)
        lines << ResultText::hitLine(h.first, 0, h.second);
    return lines.join(QLatin1Char('\n'));
}

QStringList filesIn(const QString &folder)
{
    // Hidden files are listed too, so that a temporary file left behind, whose name starts with a
    // dot, makes a comparison fail.
    QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    names.sort();
    return names;
}

// Records what a run reports and asks it to stop once the given number of files has been started;
// a negative number lets it run to the end. onFile is called when a file is announced, before it
// is read, which lets a test change the disk in the middle of a run.
class StopAfter : public ReplaceProgress
{
public:
    explicit StopAfter(int files) : m_files(files) {}
    void started(int files) override { total = files; }
    void fileStarted(int done, const QString &path) override
    {
        seen << path;
        m_done = done;
        if (onFile)
            onFile(done, path);
    }
    // A file is counted when it starts and is still finished. With 2, the second file is written
    // and the third is not begun.
    bool stopRequested() override { return m_files >= 0 && int(seen.size()) >= m_files; }

    // Stays at -1 until the run has announced its number of files, which tells "not called" from 0
    // files.
    int total = -1;
    QStringList seen;
    std::function<void(int, const QString &)> onFile;

private:
    int m_files;
    int m_done = 0;
};

} // namespace

class TestReplace : public QObject
{
    Q_OBJECT

private slots:
    // Encoding and decoding Japanese text needs these codecs, so they are set up once before the
    // tests.
    void initTestCase() { TextEncoding::initJapaneseCodecs(); }

    void hitLines_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("hit");
        QTest::addColumn<int>("lineno");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("text");
        QTest::newRow("engine format") << "     12:    5:\tfoo: here" << true << 12 << 5 << "\tfoo: here";
        QTest::newRow("wide numbers") << "  123456:123456:x" << true << 123456 << 123456 << "x";
        QTest::newRow("empty text") << "      3:    1:" << true << 3 << 1 << "";
        QTest::newRow("continuation") << "             :foo" << false << 0 << 0 << "";
        QTest::newRow("file line") << "::/a/b.txt" << false << 0 << 0 << "";
        QTest::newRow("summary count") << "該当行数 5" << false << 0 << 0 << "";
        // A colon and a number alone make no hit; the part before the first colon must be a
        // number.
        QTest::newRow("pattern count") << "foo : 3" << false << 0 << 0 << "";
        // Both numbers could be read, but six characters are too short for a hit line.
        QTest::newRow("six characters") << " 1:2:x" << false << 0 << 0 << "";
        QTest::newRow("no second number") << "   12:  x:foo" << false << 0 << 0 << "";
        // Read as the rule says: a note shaped like a hit line is one.
        QTest::newRow("note like a hit") << "12:30 meeting" << true << 12 << 0 << "";
    }
    void hitLines()
    {
        QFETCH(QString, line);
        QFETCH(bool, hit);
        QCOMPARE(ReplaceRun::isHitLine(line), hit);
        // parseHitLine is called just for lines that isHitLine accepted; what it returns for
        // others is not checked.
        if (!hit)
            return;
        const ResultHit h = ReplaceRun::parseHitLine(line);
        QFETCH(int, lineno);
        QFETCH(int, column);
        QFETCH(QString, text);
        QCOMPARE(h.line, lineno);
        QCOMPARE(h.column, column);
        QCOMPARE(h.text, text);
    }

    void parseResults_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("expected");   // "path:line,line"
        // The line with the blank number field continues hit 1 and adds no hit of its own.
        QTest::newRow("one file")
            << "::/a.txt\n      1:    1:x\n             :y\n      3:    2:z\n" << QStringList{"/a.txt:1,3"};
        // Notes do not end a file's block: the hit below "# keep this" still belongs to /a.txt.
        QTest::newRow("notes and summary passed over")
            << "my note\n::/a.txt\n# keep this\n      2:    1:x\n-------------------------------------------------\n"
               "foo : 3\n該当ファイル数 1\n該当行数 1\n処理時間: 0.01 秒\n"
            << QStringList{"/a.txt:2"};
        // A file line without hits leaves no entry, so the run does not even open that file.
        QTest::newRow("all hits of a file deleted") << "::/a.txt\n::/b.txt\n      4:    1:x\n" << QStringList{"/b.txt:4"};
        // Without a file line above it a hit has no path, and it is dropped instead of going to
        // the next file.
        QTest::newRow("hit before any file dropped") << "      4:    1:x\n::/b.txt\n      5:    1:y" << QStringList{"/b.txt:5"};
        // A file that returns after another file's hits gets a second entry. The entries are not
        // merged, so the run visits the file twice.
        QTest::newRow("named again later") << "::/a.txt\n      1:    1:x\n::/b.txt\n      2:    1:x\n::/a.txt\n      3:    1:x"
                                           << QStringList{"/a.txt:1", "/b.txt:2", "/a.txt:3"};
        // The file changes only with a hit of another file.
        QTest::newRow("file without hits between") << "::/a.txt\n      1:    1:x\n::/b.txt\n::/a.txt\n      3:    1:x"
                                                   << QStringList{"/a.txt:1,3"};
        // A file line needs two colons. The line with one is passed over, and the hit stays with
        // /a.txt.
        QTest::newRow("short colon line is no file") << "::/a.txt\n:/b\n      1:    1:x" << QStringList{"/a.txt:1"};
        // The carriage return must come off the path as well, or the file would not be found.
        QTest::newRow("saved log with CR LF") << "::/a.txt\r\n      1:    1:x\r\n" << QStringList{"/a.txt:1"};
    }
    void parseResults()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, expected);
        QStringList got;
        for (const ResultFile &f : ReplaceRun::parseResults(text)) {
            QStringList numbers;
            for (const ResultHit &h : f.hits)
                numbers << QString::number(h.line);
            got << f.path + QLatin1Char(':') + numbers.join(QLatin1Char(','));
        }
        QCOMPARE(got, expected);
    }

    void applyPatterns_data()
    {
        QTest::addColumn<QStringList>("search");
        QTest::addColumn<QStringList>("replace");
        QTest::addColumn<bool>("caseless");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("matched");
        // "$1" is filled once, from the first match: "aab" gives aa, and the later "ab" gets the
        // same aa.
        QTest::newRow("first match fills $1") << QStringList{"(a+)b"} << QStringList{"<$1>"} << false << "aab ab"
                                              << "<aa> <aa>" << 1;
        // "\1" is filled for each match by itself: aa for the first, a for the second.
        QTest::newRow("backslash per match") << QStringList{"(a+)b"} << QStringList{"<\\1>"} << false << "aab ab"
                                             << "<aa> <a>" << 1;
        QTest::newRow("$10 is group 1 and 0") << QStringList{"(x)"} << QStringList{"$10"} << false << "x" << "x0" << 1;
        // Each pattern works on the result of the one before: "foo bar" becomes "bar bar", then
        // "baz baz".
        QTest::newRow("patterns in order on the new text") << QStringList{"foo", "bar"} << QStringList{"bar", "baz"}
                                                           << false << "foo bar" << "baz baz" << 2;
        // Two places change, yet the result is 1: patterns that matched are counted, not places.
        QTest::newRow("case rule") << QStringList{"foo"} << QStringList{"x"} << true << "FOO Foo" << "x x" << 1;
        QTest::newRow("case kept") << QStringList{"foo"} << QStringList{"x"} << false << "FOO foo" << "FOO x" << 1;
        QTest::newRow("no match") << QStringList{"zzz"} << QStringList{"x"} << false << "abc" << "abc" << 0;
        QTest::newRow("empty replacement") << QStringList{"\\s+$"} << QStringList{""} << false << "abc  " << "abc" << 1;
    }
    void applyPatterns()
    {
        QFETCH(QStringList, search);
        QFETCH(QStringList, replace);
        QFETCH(bool, caseless);
        QFETCH(QString, line);
        QFETCH(QString, expected);
        QFETCH(int, matched);
        ReplaceRun run(options(search, replace, caseless));
        // The line is changed in place, so the comparison below sees the new text.
        QCOMPARE(run.applyPatterns(line), matched);
        QCOMPARE(line, expected);
    }

    // "$n" as the preview and the run both fill it: from the first match,
    // by text, n from 1 up (so "$10" is group 1 and a "0", and a "$2" that
    // group 1 brought in is filled in turn); then "\n" per match.
    void dollarGroups_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("replacement");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("expected");
        const QString ten = QStringLiteral("(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)");
        QTest::newRow("first match") << "(a+)b" << "<$1>" << "aab ab" << "<aa> <aa>";
        QTest::newRow("backslash per match") << "(a+)b" << "<\\1>" << "aab ab" << "<aa> <a>";
        // "$1" first turns the replacement into "aa\1"; then each match adds its own group: aa +
        // aa for the first, aa + a for the second.
        QTest::newRow("both") << "(a+)b" << "$1\\1" << "aab ab" << "aaaa aaa";
        QTest::newRow("order of groups") << "(a)(b)" << "$2$1" << "ab" << "ba";
        QTest::newRow("$10, one group") << "(x)" << "$10" << "x" << "x0";
        // Even with ten groups "$1" is replaced first, which leaves group 1 and a "0"; group 10
        // cannot be reached.
        QTest::newRow("$10, ten groups") << ten << "$10" << "abcdefghij" << "a0";
        QTest::newRow("$11, eleven groups") << ten + "(k)" << "[$11]" << "abcdefghijk" << "[a1]";
        QTest::newRow("$0 stays") << "(a)" << "$0" << "a" << "$0";
        QTest::newRow("beyond the groups") << "(a)" << "$2" << "a" << "$2";
        QTest::newRow("no groups") << "a" << "$1" << "a" << "$1";
        QTest::newRow("dollar alone") << "(a)" << "$" << "a" << "$";
        QTest::newRow("dollar dollar") << "(a)" << "$$1" << "a" << "$a";
        // The first match takes the "a" branch, so group 2 is empty. That empty text is used for
        // the second match too, although group 2 holds "b" there.
        QTest::newRow("group not taken") << "(a)|(b)" << "[$2]" << "a b" << "[] []";
        // Group 1 holds the text "$2", so "[$1]" becomes "[$2]" and the next round turns it into
        // "[y]".
        QTest::newRow("group holds $2") << "(\\S+) (y)" << "[$1]" << "$2 y" << "[y]";
        // Text brought in for "$1" is not searched for "$1" again, otherwise this would not end.
        QTest::newRow("group holds $1") << "(\\S+)" << "$1$1" << "$1x" << "$1x$1x";
        // Group 1 is "\1z". Filling "$1" gives "<\1z>", and the per-match step then replaces that
        // "\1" by the whole group: "<\1zz>".
        QTest::newRow("group holds \\1") << "(\\S+)" << "<$1>" << "\\1z" << "<\\1zz>";
        // A fullwidth digit is a digit to Unicode but not a group number here.
        QTest::newRow("fullwidth digit") << "(a)" << QStringLiteral("$１") << "a" << QStringLiteral("$１");
        QTest::newRow("japanese") << QStringLiteral("(置)(換)") << QStringLiteral("$2$1") << QStringLiteral("置換です")
                                  << QStringLiteral("換置です");
    }
    void dollarGroups()
    {
        QFETCH(QString, pattern);
        QFETCH(QString, replacement);
        QFETCH(QString, line);
        QFETCH(QString, expected);
        // applyPatterns overwrites its argument, and the line is needed again for the preview
        // below.
        QString ran = line;
        ReplaceRun run(options({pattern}, {replacement}));
        QCOMPARE(run.applyPatterns(ran), 1);
        QCOMPARE(ran, expected);

        SearchRequest request;
        request.searchlist = QStringList{pattern};
        request.replacelist = QStringList{replacement};
        // Switches the matcher from plain searching to producing the replaced line as well.
        request.search = false;
        LineMatcher matcher(request);
        int hitPos = -1;
        QString previewed;
        QVERIFY(matcher.match(line, hitPos, previewed));
        QCOMPARE(previewed, expected);
        // A long line is matched on a thread of its own, within a time limit.
        const QString pad(LineMatcher::GuardedChars, QLatin1Char(' '));
        // Blanks bring the line to the length at which the guard sets in. No pattern of the table
        // matches blanks alone, so the result is the short one with the blanks behind it.
        QVERIFY(matcher.match(line + pad, hitPos, previewed));
        QVERIFY(!matcher.lineTooComplex());
        QCOMPARE(previewed, expected + pad);

        QRegExp rx(pattern);
        // QRegExp keeps the captures of its last match in the object, so after this call the first
        // match's groups are at hand.
        QVERIFY(rx.indexIn(line) >= 0);
        QString replaced = line;
        LineMatcher::replaceMatches(replaced, rx, replacement);
        QCOMPARE(replaced, expected);
    }

    // A line on which the expression would run for minutes is passed over
    // and named; the file's other hit lines are replaced.
    void runawayLinePassedOver()
    {
        const QString pattern = QStringLiteral("(a*)*[\\W]c");
        // Guards the premise: if the bounded matcher could take this pattern, the slow path with
        // its time limit would not be tested.
        QVERIFY(!BoundedRegex(pattern, false).isUsable());   // QRegExp alone reads it
        QTemporaryDir dir;
        const QString a = dir.path() + "/a.txt";
        // No non-word character stands before the "c", so there is no match, while the nested
        // stars offer a huge number of ways to split the run of "a" before that is known.
        const QByteArray runaway = QByteArray(20000, 'a') + "c";   // seconds to find no match
        writeBytes(a, runaway + "\nx !c\n");
        const QString text = ResultText::fileLine(a) + "\n" + ResultText::hitLine(1, 0, QString::fromLatin1(runaway))
                             + "\n" + ResultText::hitLine(2, 0, "x !c");
        ReplaceRun run(options({pattern}, {"[$1]"}));
        const ReplaceSummary s = run.run(ReplaceRun::parseResults(text));
        QCOMPARE(readBytes(a), runaway + "\nx []\n");
        QCOMPARE(s.placesReplaced, 1);
        QCOMPARE(s.passedLines.size(), 1);
        QCOMPARE(s.passedLines.at(0).line, 1);
        QCOMPARE(s.passedLines.at(0).problem, ReplaceProblem::TooComplex);
        QVERIFY(ReplaceMessages::summaryText(s, 10).contains(QStringLiteral(":1: 正規表現が複雑すぎるので置換しません")));
        // A match given up for time goes on in its own thread after the run has returned. The wait
        // of up to five minutes keeps it from running on into the following tests.
        QTRY_COMPARE_WITH_TIMEOUT(LineMatcher::guardedMatchesRunning(), 0, 300000);
    }

    void replacesOnlyRemainingHitLines()
    {
        QTemporaryDir dir;
        const QString a = dir.path() + "/a.txt";
        writeBytes(a, "foo 1\nfoo 2\nfoo 3\nbar\n");
        // Line 2 was deleted from the results; notes and continuation lines stay.
        const QString text = "note: check these\n" + ResultText::fileLine(a) + "\n" + ResultText::hitLine(1, 0, "foo 1")
                             + "\n" + ResultText::continuationLine("baz 1") + "\nanother note\n"
                             + ResultText::hitLine(3, 0, "foo 3") + "\n" + ResultText::continuationLine("baz 3");
        ReplaceRun run(options({"foo"}, {"baz"}));
        const ReplaceSummary s = run.run(ReplaceRun::parseResults(text));
        QCOMPARE(readBytes(a), QByteArray("baz 1\nfoo 2\nbaz 3\nbar\n"));
        QCOMPARE(s.filesWritten, 1);
        QCOMPARE(s.placesReplaced, 2);
        QCOMPARE(s.backups, QStringList{a + ".bak.1"});
        // The backup holds the whole file as it was, including the line that was not replaced.
        QCOMPARE(readBytes(a + ".bak.1"), QByteArray("foo 1\nfoo 2\nfoo 3\nbar\n"));
        QVERIFY(s.skippedFiles.isEmpty());
        QVERIFY(s.passedLines.isEmpty());
    }

    void fileWithAllHitsDeletedIsNotTouched()
    {
        QTemporaryDir dir;
        const QString a = dir.path() + "/a.txt";
        const QString b = dir.path() + "/b.txt";
        writeBytes(a, "foo\n");
        writeBytes(b, "foo\n");
        const QString text = ResultText::fileLine(a) + "\n" + results(b, {{1, "foo"}});
        ReplaceRun run(options({"foo"}, {"bar"}));
        const ReplaceSummary s = run.run(ReplaceRun::parseResults(text));
        // A file without remaining hits is not counted, not even as a file to visit.
        QCOMPARE(s.filesToWrite, 1);
        QCOMPARE(readBytes(a), QByteArray("foo\n"));
        // The list also shows that a.txt got no backup.
        QCOMPARE(filesIn(dir.path()), (QStringList{"a.txt", "b.txt", "b.txt.bak.1"}));
    }

    void twoResultLinesForOneFileLine()
    {
        QTemporaryDir dir;
        const QString a = dir.path() + "/a.txt";
        writeBytes(a, "xa\r\nend\r\n");
        // The second visit finds the line replaced and replaces again.
        ReplaceRun run(options({"a"}, {"ab"}));
        const ReplaceSummary s = run.run(ReplaceRun::parseResults(results(a, {{1, "xa"}, {1, "xa"}})));
        // "xa" becomes "xab", and the second hit replaces its "a" again: "xabb". The result text
        // still says "xa", so the run's own change must not count as a differing line.
        QCOMPARE(readBytes(a), QByteArray("xabb\r\nend\r\n"));
        QCOMPARE(s.placesReplaced, 2);
        QCOMPARE(s.filesWritten, 1);
    }

    void firstMatchGroupFillsEveryReplacement()
    {
        QTemporaryDir dir;
        const QString a = dir.path() + "/a.txt";
        writeBytes(a, "aab ab\n");
        // The same rule as in applyPatterns, now through a file, so that the run cannot fill
        // groups in another way.
        ReplaceRun run(options({"(a+)b"}, {"<$1>"}));
        run.run(ReplaceRun::parseResults(results(a, {{1, "aab ab"}})));
        QCOMPARE(readBytes(a), QByteArray("<aa> <aa>\n"));
    }

    void fileNamedTwiceIsWrittenTwice()
    {
        QTemporaryDir dir;
        const QString a = dir.path() + "/a.txt";
        const QString b = dir.path() + "/b.txt";
        writeBytes(a, "foo 1\nfoo 2\n");
        writeBytes(b, "foo\n");
        // The replacement contains the search text, so each further visit shows: foo, foofoo,
        // foofoofoofoo.
        ReplaceOptions o = options({"foo"}, {"foofoo"});
        // Both files are as old as the search: this run's own writes do not count as changes.
        o.notModifiedAfter = QFileInfo(b).lastModified().addMSecs(1);
        const QString text = results(a, {{1, "foo 1"}}) + "\n" + results(b, {{1, "foo"}}) + "\n"
                             + results(a, {{2, "foo 2"}, {1, "foo 1"}});
        ReplaceRun run(o);
        const ReplaceSummary s = run.run(ReplaceRun::parseResults(text));
        // Three visits for two files, since b.txt stands between the two blocks of a.txt.
        QCOMPARE(s.filesToWrite, 3);
        QCOMPARE(s.filesWritten, 3);
        QVERIFY2(s.skippedFiles.isEmpty(), qPrintable(ReplaceMessages::summaryText(s, -1)));
        QVERIFY2(s.passedLines.isEmpty(), qPrintable(ReplaceMessages::summaryText(s, -1)));
        // Line 1 is replaced on both visits, line 2 on the second.
        QCOMPARE(readBytes(a), QByteArray("foofoofoofoo 1\nfoofoo 2\n"));
        // One backup per file and run: the content before the run.
        QCOMPARE(readBytes(a + ".bak.1"), QByteArray("foo 1\nfoo 2\n"));
        QVERIFY(!QFileInfo::exists(a + ".bak.2"));
        QCOMPARE(s.backups, (QStringList{a + ".bak.1", b + ".bak.1"}));
        QCOMPARE(s.placesReplaced, 4);
    }

    // A file with a second name becomes a file of its own when replaced; the
    // completion text names it, since its other name keeps the old content.
    void hardLinkedFileIsNamed()
    {
        QTemporaryDir dir;
        const QString a = dir.path() + "/a.txt";
        const QString other = dir.path() + "/other.txt";
        writeBytes(a, "foo\n");
        // A hard link, not a symbolic one: both names lead to the same content until one is
        // replaced. encodeName gives the bytes the system call needs.
        QCOMPARE(::link(QFile::encodeName(a).constData(), QFile::encodeName(other).constData()), 0);
        ReplaceRun run(options({"foo"}, {"bar"}));
        const ReplaceSummary s = run.run(ReplaceRun::parseResults(results(a, {{1, "foo"}})));
        QCOMPARE(s.filesWritten, 1);
        QCOMPARE(s.linksSplit, QStringList{a});
        QVERIFY(ReplaceMessages::summaryText(s, -1).contains(ReplaceMessages::linksSplitHeader().arg(1) + "\n  " + a));
        QCOMPARE(readBytes(a), QByteArray("bar\n"));
        // The new content arrives as a new file under the old name, so the other name keeps the
        // old one.
        QCOMPARE(readBytes(other), QByteArray("foo\n"));
    }

    // A run starts by removing the temporary files a killed run left in its
    // folders, also where it then writes nothing.
    void staleTemporariesGoAtRunStart()
    {
        QTemporaryDir dir;
        const QString a = dir.path() + "/a.txt";
        writeBytes(a, "foo\n");
        // Copies the form of a run's temporary names: hidden, built on the file name, with a fixed
        // ending. If that form changes, this name has to follow, or nothing would be removed.
        const QString stale = dir.path() + "/.a.txt.4999999-abcdef.torbalo-tmp";
        writeBytes(stale, "half written");
        ReplaceOptions o = options({"foo"}, {"bar"});
        o.journalFolder = dir.path() + "/log";
        ReplaceRun run(o);
        // The hit text differs from the file, so the run writes nothing; the old temporary file
        // must go all the same.
        const ReplaceSummary s = run.run(ReplaceRun::parseResults(results(a, {{1, "not the line"}})));
        QCOMPARE(s.filesWritten, 0);
        QVERIFY(!QFileInfo::exists(stale));
        QCOMPARE(readBytes(a), QByteArray("foo\n"));
    }

    // One backup per file and run, of its content before the run, and no
    // two files share one: with numbered backups off a file named twice
    // kept the first rewrite as its backup, and two files of one name in a
    // shared backup folder lost one original.
    void backupsOfOneRun_data()
    {
        QTest::addColumn<QString>("backupFolder");
        QTest::addColumn<QStringList>("files");     // relative to the tree
        QTest::addColumn<QStringList>("backups");   // each file's backup, in order
        // Three writes but two backups: the second visit to a.txt must not back up the already
        // replaced text.
        QTest::newRow("named twice") << QString() << QStringList{"t/a.txt", "t/b.txt", "t/a.txt"}
                                     << QStringList{"t/a.txt.bak", "t/b.txt.bak"};
        // The folder is taken relative to each file, so d1 and d2 both lead to t/bk. The second
        // x.txt finds its backup name in use and gets a number, although numbering is off.
        QTest::newRow("shared folder") << QStringLiteral("../bk") << QStringList{"t/d1/x.txt", "t/d2/x.txt"}
                                       << QStringList{"t/bk/x.txt.bak", "t/bk/x.txt.bak.1"};
    }
    void backupsOfOneRun()
    {
        QFETCH(QString, backupFolder);
        QFETCH(QStringList, files);
        QFETCH(QStringList, backups);
        QTemporaryDir dir;
        QString text;
        QStringList originals;
        for (const QString &f : files) {
            const QString path = dir.path() + "/" + f;
            // A file named twice is created once. originals thus lists each file in order of first
            // naming, which is also the order of the backups column.
            if (!QFileInfo::exists(path)) {
                QDir().mkpath(QFileInfo(path).absolutePath());
                writeBytes(path, ("foo in " + f + "\n").toUtf8());
                originals << f;
            }
            text += results(path, {{1, "foo in " + f}}) + "\n";
        }
        // "foo" survives the replacement, so the second visit to a.txt finds a match again.
        ReplaceOptions o = options({"foo"}, {"bar foo"});
        o.write.numberedBackups = false;
        o.write.backupFolder = backupFolder;
        // The undo below reads its journal from here.
        o.journalFolder = dir.path() + "/log";
        ReplaceRun run(o);
        const ReplaceSummary s = run.run(ReplaceRun::parseResults(text));
        // Counts visits, not different files: 3 in the first row.
        QCOMPARE(s.filesWritten, files.size());
        QStringList made;
        for (const QString &b : s.backups)
            made << QDir(dir.path()).relativeFilePath(b);
        QCOMPARE(made, backups);
        for (int i = 0; i < originals.size(); ++i)
            QCOMPARE(readBytes(dir.path() + "/" + backups.at(i)), ("foo in " + originals.at(i) + "\n").toUtf8());

        // And the undo finds each original.
        const UndoSummary u = UndoRun::undo(s.journal);
        QVERIFY2(u.complete(), qPrintable(UndoMessages::summaryText(u, -1)));
        for (const QString &f : originals)
            QCOMPARE(readBytes(dir.path() + "/" + f), ("foo in " + f + "\n").toUtf8());
        // A complete undo leaves no backup behind.
        for (const QString &b : backups)
            QVERIFY(!QFileInfo::exists(dir.path() + "/" + b));
    }

    void fileChangedBetweenTwoVisitsIsNotWrittenAgain()
    {
        QTemporaryDir dir;
        const QString a = dir.path() + "/a.txt";
        const QString b = dir.path() + "/b.txt";
        writeBytes(a, "foo 1\nfoo 2\n");
        writeBytes(b, "foo\n");
        ReplaceOptions o = options({"foo"}, {"bar"});
        // The limit lies five seconds back and the files five seconds before it, so they count as
        // unchanged and any write during the test as later.
        o.notModifiedAfter = QDateTime::currentDateTime().addSecs(-5);
        for (const QString &f : {a, b}) {
            QFile file(f);
            // The time is set through the open file, so opening it has to succeed first.
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(o.notModifiedAfter.addSecs(-5), QFileDevice::FileModificationTime));
        }
        const QString text = results(a, {{1, "foo 1"}}) + "\n" + results(b, {{1, "foo"}}) + "\n"
                             + results(a, {{2, "foo 2"}});
        StopAfter progress(-1);
        progress.onFile = [&](int done, const QString &) {
            // done counts the files finished so far. At 2 the third visit begins, the second one
            // to a.txt, and it has not yet been read.
            if (done == 2) {   // someone edits a.txt after this run wrote it
                writeBytes(a, "other text\nfoo 2\n");
            }
        };
        ReplaceRun run(o);
        const ReplaceSummary s = run.run(ReplaceRun::parseResults(text), &progress);
        QCOMPARE(readBytes(a), QByteArray("other text\nfoo 2\n"));
        QCOMPARE(s.filesWritten, 2);
        QCOMPARE(s.skippedFiles.size(), 1);
        // The run accepts its own earlier write of a.txt, but this content is not what it wrote,
        // so the newer edit is kept.
        QCOMPARE(s.skippedFiles.at(0).problem, ReplaceProblem::Modified);
    }

    // A file listed under its own name and through a link is replaced once:
    // the second name finds it changed since the search.
    void fileUnderTwoNamesIsReplacedOnce()
    {
        QTemporaryDir dir;
        const QString a = dir.path() + "/a.txt";
        const QString link = dir.path() + "/link.txt";
        writeBytes(a, "foo\n");
        // On Unix this makes a symbolic link, so both paths lead to one file.
        QVERIFY(QFile::link(a, link));
        ReplaceOptions o = options({"foo"}, {"foofoo"});
        o.notModifiedAfter = QDateTime::currentDateTime().addSecs(-5);
        {
            QFile file(a);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(o.notModifiedAfter.addSecs(-5), QFileDevice::FileModificationTime));
        }
        ReplaceRun run(o);
        const ReplaceSummary s = run.run(ReplaceRun::parseResults(results(a, {{1, "foo"}}) + "\n" + results(link, {{1, "foo"}})));
        // A second replacement would have given four times "foo".
        QCOMPARE(readBytes(a), QByteArray("foofoo\n"));
        // The run must not put a regular file in place of the link.
        QVERIFY(QFileInfo(link).isSymLink());
        QCOMPARE(s.filesWritten, 1);
        QCOMPARE(s.skippedFiles.size(), 1);
        QCOMPARE(s.skippedFiles.at(0).path, link);
        QCOMPARE(s.skippedFiles.at(0).problem, ReplaceProblem::Modified);
    }

    void backups_data()
    {
        QTest::addColumn<bool>("numbered");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QStringList>("expected");   // relative to the file's folder
        QTest::newRow("numbered") << true << QString() << QStringList{"a.txt.bak.1", "a.txt.bak.2", "a.txt.bak.3"};
        QTest::newRow("single") << false << QString() << QStringList{"a.txt.bak"};
        QTest::newRow("folder") << true << "old/bak" << QStringList{"old/bak/a.txt.bak.1", "old/bak/a.txt.bak.2", "old/bak/a.txt.bak.3"};
    }
    void backups()
    {
        QFETCH(bool, numbered);
        QFETCH(QString, folder);
        QFETCH(QStringList, expected);
        QTemporaryDir dir;
        const QString a = dir.path() + "/a.txt";
        writeBytes(a, "v\n");
        // Each run makes the line one "v" longer, so any content tells which run it comes from.
        ReplaceOptions o = options({"(v+)"}, {"\\1v"});
        o.write.numberedBackups = numbered;
        o.write.backupFolder = folder;
        QByteArray content = "v\n";
        for (int i = 0; i < 3; ++i) {
            // A new run object for each round, because a backup is made once per file and run.
            ReplaceRun run(o);
            // The hit must show the current line. With the old text the second round would be
            // passed over as differing.
            const ReplaceSummary s = run.run(ReplaceRun::parseResults(results(a, {{1, QString::fromLatin1(content).trimmed()}})));
            QCOMPARE(s.filesWritten, 1);
            content = "v" + content;
        }
        QCOMPARE(readBytes(a), QByteArray("vvvv\n"));
        QStringList found;
        QDirIterator it(dir.path(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString f = it.next().mid(dir.path().size() + 1);
            if (f != "a.txt")
                found << f;
        }
        found.sort();
        QCOMPARE(found, expected);
        // The last backup dates from before the third run, when the line was "vvv". The single,
        // unnumbered backup holds the same, as each run overwrites it.
        QCOMPARE(readBytes(dir.path() + "/" + expected.last()), QByteArray("vvv\n"));
    }

    // Files that must be left exactly as they are, each with its reason.
    void skippedFiles_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("hitText");
        QTest::addColumn<QString>("replacement");
        QTest::addColumn<int>("problem");
        QTest::addColumn<int>("line");
        const QByteArray sjis = "\x93\xfa\x96\x7b\x8c\xea foo\r\n";   // 日本語 foo
        QByteArray sjisLines;
        for (int i = 0; i < 20; ++i)
            sjisLines += sjis;
        // Shift-JIS has no code for the emoji. The whole file is skipped and the line that caused
        // it is named.
        QTest::newRow("emoji in Shift-JIS") << sjisLines << QString::fromUtf8("日本語 foo")
                                            << QString::fromUtf8("\xF0\x9F\x98\x80") << int(ReplaceProblem::Unrepresentable) << 1;
        // NEC's copy of a JIS symbol: it decodes, but encodes to the JIS code.
        QTest::newRow("NEC duplicate on the hit line") << QByteArray(sjisLines).insert(0, "\x87\x90 ")
                                                       << QString::fromUtf8("≒ 日本語 foo") << "bar"
                                                       << int(ReplaceProblem::NotFaithful) << 1;
        // A line break in the replacement would split the line and shift the numbers of all hits
        // below it.
        QTest::newRow("replacement with a line break") << QByteArray("foo\n") << "foo" << "a\rb"
                                                       << int(ReplaceProblem::LineBreakInserted) << 1;
        QTest::newRow("binary") << QByteArray("foo\0\0\0\0bar\n", 12) << "foo" << "x" << int(ReplaceProblem::Binary) << 0;
        // Plain ASCII with LF as far as the guess reads (UTF-8), Shift-JIS
        // after: Japanese written as UTF-8 would corrupt the file.
        const QByteArray asciiHead = "foo\n" + QByteArray("x\n").repeated(5000);
        QTest::newRow("Shift-JIS after the sample, Japanese replacement")
            << asciiHead + sjis << "foo" << QString::fromUtf8("フォーク") << int(ReplaceProblem::FileNotFaithful) << 0;
    }
    void skippedFiles()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, hitText);
        QFETCH(QString, replacement);
        QFETCH(int, problem);
        QFETCH(int, line);
        QTemporaryDir dir;
        const QString a = dir.path() + "/a.txt";
        writeBytes(a, content);
        ReplaceRun run(options({"foo"}, {replacement}));
        const ReplaceSummary s = run.run(ReplaceRun::parseResults(results(a, {{1, hitText}})));
        // Byte for byte as before; the list that follows shows that no backup or temporary file
        // was made either.
        QCOMPARE(readBytes(a), content);
        QCOMPARE(filesIn(dir.path()), QStringList{"a.txt"});
        QCOMPARE(s.filesWritten, 0);
        QCOMPARE(s.skippedFiles.size(), 1);
        QCOMPARE(int(s.skippedFiles.at(0).problem), problem);
        QCOMPARE(s.skippedFiles.at(0).line, line);
        // The entry carries the path as the results gave it, so the message can name the file.
        QCOMPARE(s.skippedFiles.at(0).path, a);
        QVERIFY(ReplaceMessages::summaryText(s, 10).contains(a + ": "));
    }

    // A file guessed from its ASCII start as Shift-JIS (CR LF) that is UTF-8
    // further on is rewritten as UTF-8, as the editor would read it.
    void utf8AfterAsciiStartStaysUtf8_data()
    {
        QTest::addColumn<QByteArray>("lineBreak");
        QTest::newRow("CRLF") << QByteArray("\r\n");
        QTest::newRow("no break in the sample") << QByteArray(" ");
    }
    void utf8AfterAsciiStartStaysUtf8()
    {
        QFETCH(QByteArray, lineBreak);
        QTemporaryDir dir;
        const QString a = dir.path() + "/IPC.pm";
        const QByteArray tail = QString::fromUtf8("# Copyright © 2008 Raphaël Hertzog\r\n").toUtf8();
        // At least 10,000 bytes of plain ASCII stand before the first other character, more than
        // the guess of the encoding reads.
        const QByteArray content = "die 'cannot fork';\r\n" + QByteArray("x").append(lineBreak).repeated(5000) + tail;
        writeBytes(a, content);
        ReplaceRun run(options({"cannot fork"}, {QString::fromUtf8("フォークできません")}));
        const ReplaceSummary s = run.run(ReplaceRun::parseResults(results(a, {{1, "die 'cannot fork';"}})));
        QCOMPARE(s.filesWritten, 1);
        QByteArray expected = content;
        expected.replace("cannot fork", QString::fromUtf8("フォークできません").toUtf8());
        // Written as Shift-JIS, the new text and the old tail would leave two encodings in one
        // file.
        QCOMPARE(readBytes(a), expected);
    }

    // A name near the 255-byte limit leaves no room for ".bak.1" or the
    // temporary name: both are made from a shortened name instead.
    void longNamesAreReplaced_data()
    {
        QTest::addColumn<QString>("name");
        // 246 + 4 = 250 bytes; ".bak.1" adds 6 and would make 256, one more than allowed.
        QTest::newRow("250 ASCII bytes") << QString(246, QLatin1Char('a')) + QStringLiteral(".txt");
        // Each kanji takes 3 bytes in UTF-8: 83 * 3 + 2 = 251. A limit counted in characters would
        // miss this.
        QTest::newRow("83 kanji") << QString(83, QChar(0x6F22)) + QStringLiteral(".c");
        // 2 + 62 * 4 + 2 = 252 bytes. Each emoji is two QChars and four bytes, and the shortening
        // must not cut one in half.
        QTest::newRow("emoji at the cut") << QStringLiteral("ab") + QString::fromUcs4(U"\U0001F600").repeated(62) + QStringLiteral(".c");
    }
    void longNamesAreReplaced()
    {
        QFETCH(QString, name);
        QVERIFY(QFile::encodeName(name).size() <= 255);
        QTemporaryDir dir;
        const QString a = dir.path() + QLatin1Char('/') + name;
        writeBytes(a, "foo\n");
        ReplaceRun run(options({"foo"}, {"bar"}));
        const ReplaceSummary s = run.run(ReplaceRun::parseResults(results(a, {{1, "foo"}})));
        QVERIFY2(s.filesWritten == 1, qPrintable(ReplaceMessages::summaryText(s, 10)));
        QCOMPARE(readBytes(a), QByteArray("bar\n"));
        QCOMPARE(s.backups.size(), 1);
        QVERIFY(QFile::encodeName(QFileInfo(s.backups.first()).fileName()).size() <= 255);
        // It is the base name that gets shortened; the ending stays whole, so the backup can still
        // be told as one.
        QVERIFY(QFileInfo(s.backups.first()).fileName().endsWith(QStringLiteral(".bak.1")));
        QCOMPARE(readBytes(s.backups.first()), QByteArray("foo\n"));
        QCOMPARE(filesIn(dir.path()).size(), 2);   // no temporary file left
    }

    void readOnlyMissingAndChangedFilesAreSkipped()
    {
        QTemporaryDir dir;
        const QString ro = dir.path() + "/ro.txt";
        const QString gone = dir.path() + "/gone.txt";
        const QString changed = dir.path() + "/changed.txt";
        const QString ok = dir.path() + "/ok.txt";
        for (const QString &f : {ro, changed, ok})
            writeBytes(f, "foo\n");
        QFile::setPermissions(ro, QFile::ReadOwner | QFile::ReadGroup);
        ReplaceOptions o = options({"foo"}, {"bar"});
        o.notModifiedAfter = QDateTime::currentDateTime().addSecs(-60);
        // changed.txt is left out on purpose: its time stays at now, which is after the limit.
        // gone.txt is never created.
        for (const QString &f : {ro, ok}) {
            QFile file(f);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QVERIFY(file.setFileTime(o.notModifiedAfter.addSecs(-1), QFileDevice::FileModificationTime));
        }
        const QString text = results(ro, {{1, "foo"}}) + "\n" + results(gone, {{1, "foo"}}) + "\n"
                             + results(changed, {{1, "foo"}}) + "\n" + results(ok, {{1, "foo"}});
        ReplaceRun run(o);
        const ReplaceSummary s = run.run(ReplaceRun::parseResults(text));
        QCOMPARE(s.filesWritten, 1);
        QCOMPARE(readBytes(ok), QByteArray("bar\n"));
        QCOMPARE(readBytes(ro), QByteArray("foo\n"));
        QCOMPARE(readBytes(changed), QByteArray("foo\n"));
        QCOMPARE(s.skippedFiles.size(), 3);
        // Skipped files are listed in the order of the results, so the positions 0 to 2 follow the
        // text above.
        QCOMPARE(s.skippedFiles.at(0).problem, ReplaceProblem::ReadOnly);
        QCOMPARE(s.skippedFiles.at(1).problem, ReplaceProblem::Missing);
        QVERIFY(ReplaceMessages::summaryText(s, 10).contains(gone + QStringLiteral(": ファイルがありません")));
        QCOMPARE(s.skippedFiles.at(2).problem, ReplaceProblem::Modified);
        // The file that was written is the one with a backup.
        QCOMPARE(filesIn(dir.path()), (QStringList{"changed.txt", "ok.txt", "ok.txt.bak.1", "ro.txt"}));
    }

    // A hit line that no longer reads as the results show it, or that the file
    // lacks, is passed over; the file's other hit lines are still replaced.
    void staleHitLinesArePassedOver()
    {
        QTemporaryDir dir;
        const QString a = dir.path() + "/a.txt";
        writeBytes(a, "foo 1\nfoo 2\nfoo 3\n");
        const QString text = results(a, {{1, "foo 1"}, {2, "foo two"}, {9, "foo 9"}, {3, "foo 3"}})
                             + "\n12:30 call back about foo";
        ReplaceRun run(options({"foo"}, {"bar"}));
        const ReplaceSummary s = run.run(ReplaceRun::parseResults(text));
        QCOMPARE(readBytes(a), QByteArray("bar 1\nfoo 2\nbar 3\n"));
        QCOMPARE(s.placesReplaced, 2);
        QCOMPARE(s.passedLines.size(), 3);
        QCOMPARE(s.passedLines.at(0).line, 2);
        QCOMPARE(s.passedLines.at(0).problem, ReplaceProblem::TextDiffers);
        QCOMPARE(s.passedLines.at(1).line, 9);
        QCOMPARE(s.passedLines.at(1).problem, ReplaceProblem::NoSuchLine);
        QCOMPARE(s.passedLines.at(2).line, 12);
        QCOMPARE(s.passedLines.at(2).problem, ReplaceProblem::NoSuchLine);
    }

    void unchangedFileIsNotWritten()
    {
        QTemporaryDir dir;
        const QString a = dir.path() + "/a.txt";
        writeBytes(a, "foo\n");
        // The pattern matches but gives the same text. The file is then neither written nor backed
        // up, nor reported as skipped.
        ReplaceRun run(options({"foo"}, {"foo"}));
        const ReplaceSummary s = run.run(ReplaceRun::parseResults(results(a, {{1, "foo"}})));
        QCOMPARE(s.filesWritten, 0);
        QVERIFY(s.skippedFiles.isEmpty());
        QCOMPARE(filesIn(dir.path()), QStringList{"a.txt"});
    }

    void stopBetweenFiles()
    {
        QTemporaryDir dir;
        QString text;
        for (int i = 0; i < 5; ++i) {
            const QString f = dir.path() + QStringLiteral("/f%1.txt").arg(i);
            writeBytes(f, "foo\n");
            text += results(f, {{1, "foo"}}) + "\n";
        }
        StopAfter progress(2);
        ReplaceRun run(options({"foo"}, {"bar"}));
        const ReplaceSummary s = run.run(ReplaceRun::parseResults(text), &progress);
        // The total covers all files of the results and is announced before the first one.
        QCOMPARE(progress.total, 5);
        QCOMPARE(progress.seen.size(), 2);
        QVERIFY(s.stopped);
        QCOMPARE(s.filesDone, 2);
        QCOMPARE(s.filesWritten, 2);
        QCOMPARE(readBytes(dir.path() + "/f1.txt"), QByteArray("bar\n"));
        // f1 was finished although the stop was already asked for while it was in work; f2 is the
        // first one left alone.
        QCOMPARE(readBytes(dir.path() + "/f2.txt"), QByteArray("foo\n"));
        const QStringList lines = ReplaceMessages::summaryText(s, 10).split('\n');
        QCOMPARE(lines.at(0), ReplaceMessages::completed().arg(2).arg(2));
        // Two files done, three not reached.
        QCOMPARE(lines.at(1), ReplaceMessages::stopped().arg(2).arg(3));
    }

    void summaryListIsCut()
    {
        ReplaceSummary s;
        s.filesWritten = 1;
        s.placesReplaced = 3;
        // Twelve entries against a limit of 10 leave two for the "more files" line.
        for (int i = 0; i < 12; ++i)
            s.skippedFiles.append({QStringLiteral("/f%1").arg(i), ReplaceProblem::ReadOnly, 0, QString()});
        s.passedLines.append({"/g", ReplaceProblem::TextDiffers, 7, QString()});
        const QStringList lines = ReplaceMessages::summaryText(s, 10).split('\n');
        QCOMPARE(lines.at(0), QStringLiteral("1 ファイル 3 箇所置換しました"));
        QCOMPARE(lines.at(1), ReplaceMessages::skippedFilesHeader().arg(12));
        QCOMPARE(lines.at(2), QStringLiteral("  /f0: 読み取り専用です"));
        // Rows 2 to 11 hold the ten files, so the remainder stands at 12 and the next heading at
        // 13.
        QCOMPARE(lines.at(12), ReplaceMessages::moreFiles().arg(2));
        QCOMPARE(lines.at(13), ReplaceMessages::passedLinesHeader().arg(1));
        QCOMPARE(lines.at(14), QStringLiteral("  /g:7: ファイルの行が検索結果と違います"));
        // A limit of -1 lists everything: 1 + 1 + 12 for the files and 1 + 1 for the passed line
        // make 16.
        QCOMPARE(ReplaceMessages::summaryText(s, -1).split('\n').size(), 16);
    }

    // Every byte outside the replaced lines stays: line breaks of every kind,
    // byte-order marks, escape sequences, no-break spaces, bytes that decode
    // to a character another code also stands for, and invalid sequences.
    void byteExact_data() { ReplaceFixtures::addRows(); }
    void byteExact()
    {
        QFETCH(int, encoding);
        QFETCH(bool, bom);
        QFETCH(bool, finalBreak);
        const Encoding e = Encoding(encoding);
        const ReplaceFixtures::Fixture f = ReplaceFixtures::make(e, bom, finalBreak);
        QTemporaryDir dir;
        const QString path = dir.path() + "/doc.txt";
        writeBytes(path, f.original);

        // The fixture is one a document save could not write back as it was.
        const DocumentFile::ReadResult loaded = DocumentFile::load(path, DocumentFile::ReadOptions());
        QCOMPARE(int(loaded.properties.encoding), encoding);
        // A save with one kind of line break could not give this file back, so the run must take
        // its bytes from the original.
        QVERIFY(loaded.mixedLineBreaks);
        // UTF-16 reads every unit back as it was, even a lone surrogate.
        if (e != Encoding::Utf16Be && e != Encoding::Utf16Le)
            QVERIFY(!loaded.faithful);

        // The fixture maps line numbers to line texts; the run wants them as a list of pairs.
        QVector<QPair<int, QString>> hits;
        for (auto it = f.hits.constBegin(); it != f.hits.constEnd(); ++it)
            hits.append({it.key(), it.value()});
        ReplaceRun run(options({"foo"}, {"bar"}));
        const ReplaceSummary s = run.run(ReplaceRun::parseResults(results(path, hits)));
        QVERIFY2(s.skippedFiles.isEmpty() && s.passedLines.isEmpty(), qPrintable(ReplaceMessages::summaryText(s, -1)));
        QCOMPARE(s.filesWritten, 1);
        // Each hit line counts as one place.
        QCOMPARE(s.placesReplaced, f.hits.size());
        const QByteArray got = readBytes(path);
        QVERIFY2(got == f.expected, qPrintable(ReplaceFixtures::firstDifference(got, f.expected)));
        // The backup is compared as bytes, so decoding and encoding the file again would show up
        // here as well.
        QCOMPARE(readBytes(path + ".bak.1"), f.original);
    }
};

// No window is needed, so the tests also run without a display.
QTEST_GUILESS_MAIN(TestReplace)
#include "tst_replace.moc"
