/*
 * Drives the command-line search program with argument lists and compares its exit status,
 * standard output and standard error with literal expectations. initTestCase fills one temporary
 * folder that many of the tests then search, while tests needing special files build a folder of
 * their own. The data tables write TREE, and in one table RULES, where a path belongs; the test
 * body puts in the real path before the run. Output is split into lines and stripped of the
 * elapsed-time line, since that changes from run to run.
 */
#include "grepprocess.h"
#include "grep/resulttext.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// The headless front end as a script sees it: output, exit status, messages.
class TestGrepCli : public QObject
{
    Q_OBJECT

private:
    // Filled once and then only read, so the tests do not depend on their order. A new .txt file
    // here containing "foo" would change the file list that the "*.txt" mask test expects.
    QTemporaryDir tree;

    // Holds the result with output decoded to text, so it can be compared with the Japanese
    // literals below. Tests that need the raw bytes call runGrep directly.
    struct Run {
        // The tests expect 0, 1 or 2, so -1 cannot pass for a real result.
        int status = -1;
        QString out;
        QString err;
    };
    static Run run(const QStringList &args)
    {
        const GrepRun g = runGrep(args);
        return Run{g.status, QString::fromUtf8(g.out), g.err};
    }
    // Writes the bytes as given: the file is not opened in text mode, so "\r\n" and invalid UTF-8
    // reach the disk unchanged. A failed QVERIFY returns from this helper, not from its caller;
    // the test is marked as failed but runs on to its next check.
    static void writeFile(const QString &path, const QByteArray &bytes)
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The QFile destructor flushes and closes on return, so the file is complete before a
        // search reads it.
        f.write(bytes);
    }
    // The view's text without the elapsed-time line.
    static QStringList stable(const QString &out)
    {
        // split keeps empty parts, so output that ends in a newline gives a last empty string.
        // That is why whole expected outputs end in QString().
        QStringList lines = out.split(QLatin1Char('\n'));
        lines.erase(std::remove_if(lines.begin(), lines.end(),
                                   [](const QString &l) { return l.startsWith(QStringLiteral("処理時間: ")); }),
                    lines.end());
        return lines;
    }

private slots:
    void initTestCase()
    {
        writeFile(tree.path() + QStringLiteral("/a.txt"), "alpha\nbeta foo\n\ngamma foo foo\ntail\n");
        writeFile(tree.path() + QStringLiteral("/b.txt"), "nothing here\n");
        writeFile(tree.path() + QStringLiteral("/rules.txt"), "# rules\n/foo/bar/\n");
        writeFile(tree.path() + QStringLiteral("/nul.pat"), QByteArray("/alpha/\n/gam\0ma/\n/foo/\n", 23));
        // Byte E9 starts a three-byte sequence in UTF-8, but "/" follows it, so the file cannot be
        // decoded as UTF-8. The first line is valid, so the fault is beyond the start of the file.
        writeFile(tree.path() + QStringLiteral("/latin1.pat"), "/alpha/\n/caf\xe9/\n");
        // Has both a byte-order mark before the first "/" and CRLF line ends; neither may become
        // part of a pattern.
        writeFile(tree.path() + QStringLiteral("/bom.pat"), "\xEF\xBB\xBF/beta/\r\n/tail/\r\n");
    }

    // Pins the full layout of a plain search. The line number is right-aligned in 7 places and the
    // column in 5, and the column is that of the first hit on the line. "foo : 2" counts lines,
    // not occurrences: "foo" is in the file three times, but on two lines.
    void searchOutput()
    {
        const Run r = run({QStringLiteral("-e"), QStringLiteral("/foo/"), tree.path() + QStringLiteral("/a.txt")});
        QCOMPARE(r.status, 0);
        QCOMPARE(stable(r.out), (QStringList{QStringLiteral("::") + tree.path() + QStringLiteral("/a.txt"),
                                             QStringLiteral("      2:    6:beta foo"),
                                             QStringLiteral("      4:    7:gamma foo foo"),
                                             QString(49, QLatin1Char('-')), QStringLiteral("foo : 2"),
                                             QString(39, QLatin1Char('-')), QStringLiteral("該当ファイル数 1"),
                                             QStringLiteral("該当行数 2"), QString()}));
        QVERIFY(r.err.isEmpty());
    }

    // The expected lists start after the "::path" heading and may stop before the end of the
    // output. A preview line has 13 spaces before its colon, 7 + 1 + 5, so the new text stands
    // right under the old.
    void replacePreviewAndMultiLine_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("replace") << QStringList{QStringLiteral("-R"), QStringLiteral("-f"), QStringLiteral("RULES")}
                                 << QStringList{QStringLiteral("      2:    6:beta foo"),
                                                QStringLiteral("             :beta bar"),
                                                QStringLiteral("      4:    7:gamma foo foo"),
                                                QStringLiteral("             :gamma bar bar")};
        // Only "beta" matches, yet the preview is empty: the whole line is blanked, not just the
        // hit. The option is refused without -n, which is why the row passes a line count.
        QTest::newRow("to blank") << QStringList{QStringLiteral("-n"), QStringLiteral("3"), QStringLiteral("--to-blank"),
                                                 QStringLiteral("-e"), QStringLiteral("/beta/")}
                                  << QStringList{QStringLiteral("      2:    1:beta foo"), QStringLiteral("             :"),
                                                 QString(49, QLatin1Char('-'))};
        // Multi-line output is for searching; a replace preview showed nothing with it.
        QTest::newRow("replace multi-line") << QStringList{QStringLiteral("-R"), QStringLiteral("-n"), QStringLiteral("2"),
                                                           QStringLiteral("-e"), QStringLiteral("/foo/bar/")}
                                            << QStringList{QStringLiteral("      2:    6:beta foo"),
                                                           QStringLiteral("             :beta bar"),
                                                           QStringLiteral("      4:    7:gamma foo foo"),
                                                           QStringLiteral("             :gamma bar bar")};
        // -i lets GAMMA find "gamma", and -w wraps the pattern in \b on both sides. The summary
        // prints the pattern as wrapped, not as typed.
        QTest::newRow("ignore case word") << QStringList{QStringLiteral("-i"), QStringLiteral("-w"), QStringLiteral("-e"),
                                                         QStringLiteral("/GAMMA/")}
                                          << QStringList{QStringLiteral("      4:    1:gamma foo foo"),
                                                         QString(49, QLatin1Char('-')), QStringLiteral("\\bGAMMA\\b : 1")};
    }
    void replacePreviewAndMultiLine()
    {
        QFETCH(QStringList, args);
        QFETCH(QStringList, expected);
        // Works inside the strings, so the placeholder is swapped for the path wherever it stands
        // in an argument.
        args.replaceInStrings(QStringLiteral("RULES"), tree.path() + QStringLiteral("/rules.txt"));
        args << tree.path() + QStringLiteral("/a.txt");
        const Run r = run(args);
        // A row that expects hit lines starts with padding and so expects status 0; a row starting
        // with anything else would expect 1, the status for no hits.
        QCOMPARE(r.status, expected.first().startsWith(QStringLiteral("  ")) ? 0 : 1);
        const QStringList lines = stable(r.out);
        // mid(1, ...) skips the "::path" heading. If the output is too short, mid returns fewer
        // lines and the comparison fails instead of reading past the end.
        QCOMPARE(lines.mid(1, expected.size()), expected);
    }

    // The three statuses are 0 for hits or help, 1 for a search without hits and 2 for an error.
    // The message is a fragment that standard error must contain, and it is checked for status 2
    // only, so the other rows leave it empty.
    void exitStatus_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        QTest::newRow("no hits") << QStringList{QStringLiteral("-e"), QStringLiteral("/zzz/"), QStringLiteral("TREE/*.txt")} << 1 << QString();
        QTest::newRow("help") << QStringList{QStringLiteral("--help")} << 0 << QString();
        // Both the pattern and the mask are missing here; the pattern is the one reported.
        QTest::newRow("no arguments") << QStringList() << 2 << QStringLiteral("パターン");
        QTest::newRow("unknown option") << QStringList{QStringLiteral("-x"), QStringLiteral("-e"), QStringLiteral("/a/"), QStringLiteral("TREE")} << 2 << QStringLiteral("-x");
        QTest::newRow("missing value") << QStringList{QStringLiteral("-e")} << 2 << QStringLiteral("-e");
        QTest::newRow("bad line count") << QStringList{QStringLiteral("-n"), QStringLiteral("x"), QStringLiteral("-e"), QStringLiteral("/a/"), QStringLiteral("TREE")} << 2 << QStringLiteral("-n");
        QTest::newRow("to-blank alone") << QStringList{QStringLiteral("--to-blank"), QStringLiteral("-e"), QStringLiteral("/a/"), QStringLiteral("TREE")} << 2 << QStringLiteral("--to-blank");
        // A line starting with "#" is not taken as a pattern, so -e is given but nothing is left
        // to search for.
        QTest::newRow("no pattern line") << QStringList{QStringLiteral("-e"), QStringLiteral("# x"), QStringLiteral("TREE")} << 2 << QStringLiteral("検索パターン");
        QTest::newRow("bad regexp") << QStringList{QStringLiteral("-e"), QStringLiteral("/a(/"), QStringLiteral("TREE")} << 2 << QStringLiteral("正規表現");
        QTest::newRow("missing folder") << QStringList{QStringLiteral("-e"), QStringLiteral("/a/"), QStringLiteral("TREE/none/*.txt")} << 2 << QStringLiteral("フォルダが見つかりません");
        QTest::newRow("missing list") << QStringList{QStringLiteral("-e"), QStringLiteral("/a/"), QStringLiteral("@TREE/none.ini")} << 2 << QStringLiteral("リストファイル");
        QTest::newRow("missing pattern file") << QStringList{QStringLiteral("-f"), QStringLiteral("TREE/none"), QStringLiteral("TREE")} << 2 << QStringLiteral("パターンファイル");
        // A zero byte ended the pattern text there: every later pattern was lost unseen.
        QTest::newRow("pattern file with NUL") << QStringList{QStringLiteral("-f"), QStringLiteral("TREE/nul.pat"), QStringLiteral("TREE")} << 2 << QStringLiteral("NUL バイトがあります (2 行目)");
        QTest::newRow("pattern file not UTF-8") << QStringList{QStringLiteral("-f"), QStringLiteral("TREE/latin1.pat"), QStringLiteral("TREE")} << 2 << QStringLiteral("UTF-8");
        QTest::newRow("two masks") << QStringList{QStringLiteral("-e"), QStringLiteral("/a/"), QStringLiteral("TREE"), QStringLiteral("TREE")} << 2 << QStringLiteral("パスマスク");
    }
    void exitStatus()
    {
        QFETCH(QStringList, args);
        QFETCH(int, status);
        QFETCH(QString, message);
        args.replaceInStrings(QStringLiteral("TREE"), tree.path());
        const Run r = run(args);
        QCOMPARE(r.status, status);
        // These errors stop the program before it prints results, so a script reading standard
        // output must get nothing at all. An unreadable file also gives status 2 but still prints
        // its summary; that has a test of its own below.
        if (status == 2) {
            QVERIFY2(r.err.startsWith(QStringLiteral("torbalo-grep: ")), qPrintable(r.err));
            QVERIFY2(r.err.contains(message), qPrintable(r.err));
            QVERIFY(r.out.isEmpty());
        }
    }

    // The whole message of each command-line error, and which error wins when
    // a line has several: the first one on the line. Spellings other command
    // line parsers take ("--i", "-sort", "-n=3", "-ir", "--") are unknown here.
    void commandLineErrors_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("err");
        // Builds the complete standard error text: program name, message, newline and the hint
        // about --help. Because it is compared as a whole, a changed space or line end in the
        // program fails these rows.
        const auto usage = [](const QString &message) {
            return QStringLiteral("torbalo-grep: ") + message + QStringLiteral("\n(--help で使い方を表示します)\n");
        };
        const QString unknown = QStringLiteral("不明なオプション: ");
        const QString twoMasks = QStringLiteral("パスマスクは１つだけ指定してください: ");
        const QString noFile = QStringLiteral("パターンファイルを開けません: TREE/none");
        const QString badCount = QStringLiteral("-n の行数が正しくありません: ");
        const QString withApply = QStringLiteral("--apply と一緒には使えません: ");
        const QString withUndo = QStringLiteral("--undo と一緒には使えません: ");
        const QStringList pattern{QStringLiteral("-e"), QStringLiteral("/a/")};
        const QStringList mask{QStringLiteral("TREE")};

        // The argument is quoted whole in the message. In the rows below, "-ir" is not split into
        // -i and -r, and "-n3" or "-n=3" is not read as -n with a value.
        QTest::newRow("unknown") << QStringList{"-x"} + pattern + mask << 2 << usage(unknown + "-x");
        QTest::newRow("double dash") << pattern + QStringList{"--", "TREE"} << 2 << usage(unknown + "--");
        QTest::newRow("joined flags") << QStringList{"-ir"} + pattern + mask << 2 << usage(unknown + "-ir");
        QTest::newRow("joined value") << QStringList{"-n3"} + pattern + mask << 2 << usage(unknown + "-n3");
        QTest::newRow("value after =") << QStringList{"-n=3"} + pattern + mask << 2 << usage(unknown + "-n=3");
        QTest::newRow("flag with =") << QStringList{"--sort=1"} + pattern + mask << 2 << usage(unknown + "--sort=1");
        QTest::newRow("short as long") << QStringList{"--i"} + pattern + mask << 2 << usage(unknown + "--i");
        QTest::newRow("long as short") << QStringList{"-sort"} + pattern + mask << 2 << usage(unknown + "-sort");
        QTest::newRow("help as short") << QStringList{"-help"} << 2 << usage(unknown + "-help");
        QTest::newRow("help-all") << QStringList{"--help-all"} << 2 << usage(unknown + "--help-all");
        QTest::newRow("version") << QStringList{"-v"} << 2 << usage(unknown + "-v");
        QTest::newRow("no -e value") << QStringList{"-e"} << 2 << usage("-e には値が必要です");
        QTest::newRow("no -f value") << QStringList{"-i", "-f"} << 2 << usage("-f には値が必要です");
        QTest::newRow("no -n value") << pattern + QStringList{"-n"} << 2 << usage("-n には値が必要です");
        QTest::newRow("count not a number") << QStringList{"-n", "x"} + pattern + mask << 2 << usage(badCount + "x");
        // "-1" looks like an option, but it follows -n and so is taken as its value: the error is
        // a bad count, not an unknown option.
        QTest::newRow("count negative") << QStringList{"-n", "-1"} + pattern + mask << 2 << usage(badCount + "-1");
        // An empty argument still counts as a value. The message is the bad-count one with nothing
        // after its colon, not the one for a missing value.
        QTest::newRow("count empty") << QStringList{"-n", ""} + pattern + mask << 2 << usage(badCount);
        // A value is checked when it is read, so the valid "-n 3" afterwards does not make up for
        // "y".
        QTest::newRow("first bad count") << QStringList{"-n", "y", "-n", "3"} + pattern + mask << 2 << usage(badCount + "y");
        // Pattern and mask are missing too, so this also fixes that the -n requirement is reported
        // before either of them.
        QTest::newRow("to-blank alone") << QStringList{"--to-blank"} << 2 << usage("--to-blank は -n と一緒に指定してください");
        QTest::newRow("no pattern") << mask << 2 << usage("パターンを -e か -f で指定してください");
        QTest::newRow("no mask") << pattern << 2 << usage("パスマスクを指定してください");
        QTest::newRow("two masks") << pattern + QStringList{"TREE", "b"} << 2 << usage(twoMasks + "b");
        // An empty string is still a second mask; it is refused, and the message ends after the
        // colon.
        QTest::newRow("empty second mask") << pattern + QStringList{"TREE", ""} << 2 << usage(twoMasks);
        // No mask is given either. The pattern file's contents are checked before the missing mask
        // is noticed.
        QTest::newRow("pattern file NUL") << QStringList{"-f", "TREE/nul.pat"} << 2
                                          << usage("パターンファイルに NUL バイトがあります (2 行目): TREE/nul.pat");
        QTest::newRow("pattern file latin1") << QStringList{"-f", "TREE/latin1.pat"} << 2
                                             << usage("パターンファイルが UTF-8 ではありません: TREE/latin1.pat");
        QTest::newRow("masks before unknown") << QStringList{"a", "b", "-x"} << 2 << usage(twoMasks + "b");
        QTest::newRow("unknown before masks") << QStringList{"-x", "a", "b"} << 2 << usage(unknown + "-x");
        // The pattern file is opened as soon as -f is reached, so its error beats the bad count
        // after it. The next row swaps the two options and expects the other message.
        QTest::newRow("file before count") << QStringList{"-f", "TREE/none", "-n", "x"} << 2 << usage(noFile);
        QTest::newRow("count before file") << QStringList{"-n", "x", "-f", "TREE/none"} << 2 << usage(badCount + "x");
        QTest::newRow("masks before file") << QStringList{"a", "b", "-f", "TREE/none"} << 2 << usage(twoMasks + "b");
        QTest::newRow("unknown before no value") << QStringList{"-x", "-e"} << 2 << usage(unknown + "-x");
        // Help does not cancel an error that stands before it on the line, neither a missing
        // pattern file nor, in the next row, a second mask.
        QTest::newRow("file before help") << QStringList{"-f", "TREE/none", "--help"} << 2 << usage(noFile);
        QTest::newRow("masks before help") << pattern + QStringList{"a", "b", "-h"} << 2 << usage(twoMasks + "b");
        // Does not go through usage(): the command line itself is well formed and the pattern text
        // is at fault, so the message comes without the --help hint.
        QTest::newRow("no pattern line") << QStringList{"-e", "# x", "TREE"} << 2
                                         << QStringLiteral("torbalo-grep: 検索パターン(/検索文字列/置換文字列/で)を入力してください\n");
        // With --help later on the line, --apply is reported as an unknown option, although the
        // rows below show it accepted with a value.
        QTest::newRow("apply with help") << QStringList{"--apply", "R", "--help"} << 2 << usage(unknown + "--apply");
        QTest::newRow("apply =") << QStringList{"--apply=R", "-e", "/a/b/"} << 2 << usage(unknown + "--apply=R");
        QTest::newRow("apply no value") << QStringList{"-e", "/a/b/", "--apply"} << 2 << usage("--apply には値が必要です");
        // The second --apply comes before the missing pattern file and wins. The next row has the
        // file first and expects the file's error.
        QTest::newRow("apply twice") << QStringList{"--apply", "R", "--apply", "R", "-f", "TREE/none"} << 2
                                     << usage("--apply は１つだけ指定してください");
        QTest::newRow("apply file first") << QStringList{"--apply", "R", "-f", "TREE/none", "--apply", "R"} << 2 << usage(noFile);
        QTest::newRow("apply search flag") << QStringList{"--apply", "R", "-r", "-e", "/a/b/"} << 2 << usage(withApply + "-r");
        // -n is refused for standing beside --apply before its value is looked at, and the --undo
        // after it is not reported either.
        QTest::newRow("apply -n") << QStringList{"--apply", "R", "-n", "--undo"} << 2 << usage(withApply + "-n");
        // Beside --apply, "--" gets the "cannot be used with" message and not the unknown-option
        // one it gets in a plain search.
        QTest::newRow("apply double dash") << QStringList{"--apply", "R", "--", "-e", "/a/b/"} << 2 << usage(withApply + "--");
        QTest::newRow("apply mask") << QStringList{"--apply", "R", "-e", "/a/b/", "TREE"} << 2 << usage(withApply + "TREE");
        QTest::newRow("apply no pattern") << QStringList{"--apply", "R"} << 2 << usage("パターンを -e か -f で指定してください");
        // --undo takes one journal, so J1 is accepted and the error names J2.
        QTest::newRow("undo two journals") << QStringList{"--undo", "J1", "J2"} << 2 << usage(withUndo + "J2");
        QTest::newRow("undo twice") << QStringList{"--undo", "--undo"} << 2 << usage(withUndo + "--undo");
        // -i stands before --undo and is still refused because of it, so here the order on the
        // line does not decide which option is at fault.
        QTest::newRow("undo flag first") << QStringList{"-i", "--undo"} << 2 << usage(withUndo + "-i");
        // A lone "-" is not taken as a journal name.
        QTest::newRow("undo dash") << QStringList{"--undo", "-"} << 2 << usage(withUndo + "-");
        QTest::newRow("undo =") << QStringList{"--undo=J1"} << 2 << usage(unknown + "--undo=J1");
    }
    void commandLineErrors()
    {
        QFETCH(QStringList, args);
        QFETCH(int, status);
        QFETCH(QString, err);
        args.replaceInStrings(QStringLiteral("TREE"), tree.path());
        // Messages that quote a path hold the placeholder too. It has to be replaced here as in
        // the arguments, or the exact comparison fails.
        err.replace(QStringLiteral("TREE"), tree.path());
        const GrepRun r = runGrep(args);
        QCOMPARE(r.status, status);
        QCOMPARE(r.err, err);
        QVERIFY(r.out.isEmpty());
    }

    // --help wins over what follows it, not over an error before it; its text is the same however it is asked for.
    void helpWhereverAsked_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("-h") << QStringList{"-h"};
        QTest::newRow("before unknown") << QStringList{"--help", "-x"};
        // The mask is still missing at this point, but that can only be known at the end of the
        // line, so help wins.
        QTest::newRow("after pattern") << QStringList{"-e", "/a/", "-h"};
        QTest::newRow("before masks") << QStringList{"--help", "a", "b"};
        QTest::newRow("before apply") << QStringList{"-h", "--apply", "R"};
        QTest::newRow("before undo") << QStringList{"--help", "--undo"};
    }
    void helpWhereverAsked()
    {
        QFETCH(QStringList, args);
        const GrepRun help = runGrep({QStringLiteral("--help")});
        QCOMPARE(help.status, 0);
        // Guards the reference text: without this check, empty help output would equal empty
        // output from the other spellings and the test would pass.
        QVERIFY(help.out.startsWith("Usage: torbalo-grep "));
        const GrepRun r = runGrep(args);
        QCOMPARE(r.status, 0);
        QCOMPARE(r.out, help.out);
        QVERIFY(r.err.isEmpty());
    }

    // Files were left out without a trace: over the size limit, FIFOs,
    // dangling links. Each is named on standard error and counted.
    void leftOutFilesAreNamed()
    {
        QTemporaryDir dir;
        writeFile(dir.filePath(QStringLiteral("small.txt")), "foo\n");
        // 4 + 1,100,000 bytes, just over the 1 MB limit. The first line would be a hit, so size is
        // the reason the file is missing from the results.
        writeFile(dir.filePath(QStringLiteral("big.txt")), "foo\n" + QByteArray(1100000, 'x'));
        // execute returns the exit code, or a negative number if mkfifo cannot be started, so the
        // test fails on a system without that command.
        QVERIFY(QProcess::execute(QStringLiteral("mkfifo"), {dir.filePath(QStringLiteral("fifo.txt"))}) == 0);
        // The link's target is not created, which leaves a link that leads nowhere.
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("gone")), dir.filePath(QStringLiteral("dangling.txt"))));
        const Run r = run({QStringLiteral("-e"), QStringLiteral("/foo/"), dir.path() + QStringLiteral("/*.txt")});
        QCOMPARE(r.status, 0);   // what could not be searched was not unreadable
        QVERIFY2(r.err.contains(dir.filePath(QStringLiteral("big.txt")) + QStringLiteral(": サイズ上限")), qPrintable(r.err));
        QVERIFY(r.err.contains(dir.filePath(QStringLiteral("fifo.txt")) + QStringLiteral(": 通常のファイルではありません")));
        QVERIFY(r.err.contains(dir.filePath(QStringLiteral("dangling.txt")) + QStringLiteral(": 通常のファイルではありません")));
        const QStringList lines = stable(r.out);
        QVERIFY(lines.contains(QStringLiteral("サイズ上限(bigsize)を超えて検索しなかったファイル数 1")));
        // The FIFO and the dangling link share one counter, hence 2; the oversized file has its
        // own.
        QVERIFY(lines.contains(QStringLiteral("通常のファイルでないため検索しなかったもの 2")));
        QCOMPARE(lines.last(), QString());
    }

    // A list file's folder entry was dropped without -r, and nothing said so.
    void listFolderEntryWithoutSubfolders()
    {
        QTemporaryDir dir;
        writeFile(dir.filePath(QStringLiteral("one.txt")), "foo\n");
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("src")));
        writeFile(dir.filePath(QStringLiteral("src/a.txt")), "foo\n");
        // The same string goes into the list file and into the expected note, so the note must
        // repeat the entry as it is spelled there.
        const QString entry = dir.filePath(QStringLiteral("src/*.txt"));
        // The two-argument arg() fills both places in one pass, so a "%1" inside a path would not
        // be replaced again.
        writeFile(dir.filePath(QStringLiteral("list.ini")),
                  QStringLiteral("[General]\nfiles=%1, %2\n").arg(dir.filePath(QStringLiteral("one.txt")), entry).toUtf8());
        const QString list = QLatin1Char('@') + dir.filePath(QStringLiteral("list.ini"));
        const Run r = run({QStringLiteral("-e"), QStringLiteral("/foo/"), list});
        QCOMPARE(r.status, 0);
        // Takes the wording from the program's own function. The test therefore checks that the
        // note appears on both outputs, not how it is phrased.
        const QString note = ResultText::listFolderSkippedText(entry);
        QVERIFY2(r.err.contains(QStringLiteral("torbalo-grep: ") + note), qPrintable(r.err));
        const QStringList lines = stable(r.out);
        QVERIFY(lines.contains(QStringLiteral("該当ファイル数 1")));
        QVERIFY(lines.contains(note));

        // With -r the folder entry is searched: the note disappears and the file count goes from 1
        // to 2.
        const Run recursive = run({QStringLiteral("-r"), QStringLiteral("-e"), QStringLiteral("/foo/"), list});
        QVERIFY(!recursive.err.contains(note));
        QVERIFY(stable(recursive.out).contains(QStringLiteral("該当ファイル数 2")));
    }

    // A file that cannot be read makes the result partial: exit status 2.
    void unreadableFileMeansStatusTwo()
    {
        // Reading a process's own memory file from its start fails, even as root.
        if (!QFileInfo::exists(QStringLiteral("/proc/self/mem")))
            QSKIP("no /proc");
        const Run r = run({QStringLiteral("-e"), QStringLiteral("/x/"), QStringLiteral("/proc/self/mem")});
        QCOMPARE(r.status, 2);
        // Matches from "/mem" on, leaving open how the folder before it is written.
        QVERIFY2(r.err.contains(QStringLiteral("/mem: 読めません")), qPrintable(r.err));
        QVERIFY(stable(r.out).contains(QStringLiteral("読めなかったファイル数 1")));
    }

    // A bare folder searched no file at all; it means every file in it.
    void bareFolderMeansEveryFile()
    {
        // Tries the folder with and without a final slash. The expected path has a single slash
        // before a.txt, so the program must not double it.
        for (const QString &suffix : {QString(), QStringLiteral("/")}) {
            const Run r = run({QStringLiteral("-e"), QStringLiteral("/foo/"), tree.path() + suffix});
            QCOMPARE(r.status, 0);
            QVERIFY(r.out.contains(QStringLiteral("::") + tree.path() + QStringLiteral("/a.txt")));
        }
    }

    // A mask without a folder is in the current folder: "a.txt" searched every
    // file there with the mask of an earlier run.
    void maskWithoutFolderIsInCurrentFolder_data()
    {
        QTest::addColumn<QString>("mask");
        QTest::addColumn<QStringList>("files");
        QTest::newRow("name") << "a.txt" << QStringList{"a.txt"};
        // b.txt matches the mask but has no "foo". The .pat files are outside the mask, though one
        // of them does contain "foo".
        QTest::newRow("wildcard") << "*.txt" << QStringList{"a.txt", "rules.txt"};
    }
    void maskWithoutFolderIsInCurrentFolder()
    {
        QFETCH(QString, mask);
        QFETCH(QStringList, files);
        const QString before = QDir::currentPath();
        QVERIFY(QDir::setCurrent(tree.path()));
        const Run r = run({QStringLiteral("--sort"), QStringLiteral("-e"), QStringLiteral("/foo/"), mask});
        // The current folder belongs to the whole process. It is put back before the checks,
        // because a failing QCOMPARE returns at once and would leave later tests in the wrong
        // folder.
        QDir::setCurrent(before);
        QCOMPARE(r.status, 0);
        QStringList got;
        for (const QString &line : r.out.split(QLatin1Char('\n'))) {
            if (line.startsWith(QStringLiteral("::")))
                got << QFileInfo(line.mid(2)).fileName();
        }
        // Holds bare file names, so the spelling of the folder does not matter. --sort in the run
        // above makes the order fixed and lets the lists be compared directly.
        QCOMPARE(got, files);
    }

    // A byte-order mark hid the leading "/" of the first line, which was then skipped.
    void patternFileWithByteOrderMark()
    {
        const Run r = run({QStringLiteral("-f"), tree.path() + QStringLiteral("/bom.pat"), tree.path() + QStringLiteral("/a.txt")});
        QCOMPARE(r.status, 0);
        // The newlines on both sides make this a whole line: a byte-order mark or carriage return
        // left in the pattern would break the match.
        QVERIFY2(r.out.contains(QStringLiteral("\nbeta : 1\n")), qPrintable(r.out));
        QVERIFY2(r.out.contains(QStringLiteral("\ntail : 1\n")), qPrintable(r.out));
    }

    // Without --sort the files come in the order the searchers finish them.
    void sortByPath()
    {
        QTemporaryDir dir;
        // Names whose byte order differs from a tree walk's ("a/b.txt" before
        // "a-b.txt" and "a.txt"), upper case before lower, UTF-8 last, and
        // enough files for the searchers to finish them out of order.
        const QStringList expected{QStringLiteral("Z.txt"), QStringLiteral("a/b.txt"), QStringLiteral("a/c/d.txt"),
                                   QStringLiteral("a-b.txt"), QStringLiteral("a.txt"), QStringLiteral("b/c.txt"),
                                   QStringLiteral("m/f00.txt"), QStringLiteral("m/f01.txt"), QStringLiteral("m/f02.txt"),
                                   QStringLiteral("m/f03.txt"), QStringLiteral("m/f04.txt"), QStringLiteral("m/f05.txt"),
                                   QStringLiteral("m/f06.txt"), QStringLiteral("m/f07.txt"), QStringLiteral("m/f08.txt"),
                                   QStringLiteral("m/f09.txt"), QStringLiteral("m/f10.txt"), QStringLiteral("m/f11.txt"),
                                   QStringLiteral("ä.txt")};
        for (int n = 0; n < expected.size(); ++n) {
            const QString &name = expected.at(n);
            // For a name without a folder, path() is ".", which exists, so mkpath succeeds there
            // too.
            QVERIFY(QDir(dir.path()).mkpath(QFileInfo(name).path()));
            // Files of different sizes, so that the searchers do not finish them in list order.
            QByteArray body;
            // The factor n * 7 % 5 + 1 runs 1, 3, 5, 2, 4 and repeats, giving 2000 to 10000 filler
            // lines. At 12 bytes a line the largest file is about 120 KB, well under the 1 MB size
            // limit.
            for (int i = 0; i < (n * 7 % 5 + 1) * 2000; ++i)
                body += "filler line\n";
            // Two hit lines per file. The number on the first is the file's place in the expected
            // order, so a block can be matched to its heading later.
            writeFile(dir.path() + QLatin1Char('/') + name, "needle " + QByteArray::number(n) + "\n" + body + "needle\n");
        }
        const QStringList args{QStringLiteral("-r"), QStringLiteral("-e"), QStringLiteral("/needle/"),
                               dir.path() + QStringLiteral("/*.txt")};
        const Run sorted = run(QStringList{QStringLiteral("--sort")} + args);
        QCOMPARE(sorted.status, 0);
        QStringList files;
        for (const QString &line : sorted.out.split(QLatin1Char('\n'))) {
            // The offset 3 covers the "::" and the slash after the folder, leaving the relative
            // name.
            if (line.startsWith(QStringLiteral("::")))
                files << line.mid(3 + dir.path().size());
        }
        // Plain byte order would put "a-b.txt" (2D) and "a.txt" (2E) before "a/b.txt" (2F). The
        // expected order has the contents of folder a first, as if "/" sorted lowest.
        QCOMPARE(files, expected);
        // Each file's block stays whole and the summary last, as without --sort.
        const QStringList lines = stable(sorted.out);
        for (int i = 0; i < expected.size(); ++i) {
            const int at = lines.indexOf(QStringLiteral("::") + dir.path() + QLatin1Char('/') + expected.at(i));
            // indexOf gives -1 for a missing heading, and the next check would then look at the
            // first line of the output.
            QVERIFY(at >= 0);
            QCOMPARE(lines.at(at + 1), QStringLiteral("      1:    1:needle %1").arg(i));
        }
        // The last six lines are the summary and the empty string after the final newline. With 19
        // files of two hit lines each, it must show 38, 19 and 38.
        QCOMPARE(lines.mid(lines.size() - 6), (QStringList{QString(49, QLatin1Char('-')),
                                                           QStringLiteral("needle : %1").arg(2 * expected.size()),
                                                           QString(39, QLatin1Char('-')),
                                                           QStringLiteral("該当ファイル数 %1").arg(expected.size()),
                                                           QStringLiteral("該当行数 %1").arg(2 * expected.size()), QString()}));
        // The same lines as without it.
        const Run plain = run(args);
        QCOMPARE(plain.status, 0);
        // Sorting the lines of both runs removes the block order, the one thing allowed to differ;
        // a lost, added or altered line still shows.
        QStringList a = stable(sorted.out), b = stable(plain.out);
        std::sort(a.begin(), a.end());
        std::sort(b.begin(), b.end());
        QCOMPARE(a, b);
        QVERIFY(run({QStringLiteral("--help")}).out.contains(QStringLiteral("--sort")));
    }

    void manyPatternLinesAndLongLine()
    {
        QTemporaryDir dir;
        QByteArray patterns;
        // The files contain none of these words, so the 3000 lines add load but no hits.
        for (int i = 0; i < 3000; ++i)
            patterns += "/word" + QByteArray::number(i) + "x/\n";
        // Comes last, so it is found only if the whole pattern file is read.
        patterns += "/needle/\n";
        writeFile(dir.path() + QStringLiteral("/p.pat"), patterns);
        // One line of 10 MB with the hit at its very end.
        writeFile(dir.path() + QStringLiteral("/long.txt"), QByteArray(10 * 1024 * 1024, 'a') + "needle\n");
        writeFile(dir.path() + QStringLiteral("/torbalo-size.txt"), "needle\n");
        // "*.txt" keeps p.pat out of the search; it contains "needle" itself and would add a hit.
        const Run r = run({QStringLiteral("-f"), dir.path() + QStringLiteral("/p.pat"), dir.path() + QStringLiteral("/*.txt")});
        // The long file is over the size limit (1 MB) and skipped; the small one is found.
        QCOMPARE(r.status, 0);
        QVERIFY(r.out.contains(QStringLiteral("::") + dir.path() + QStringLiteral("/torbalo-size.txt")));
        // The count of 1 comes from the small file; a hit in the long one would make it 2. On
        // failure only the last 300 characters are printed, where the summary stands.
        QVERIFY2(r.out.contains(QStringLiteral("needle : 1\n")), qPrintable(r.out.right(300)));
    }
};

// Creates a QCoreApplication, so the tests run without a display. The moc file has to be included
// below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestGrepCli)
#include "tst_grepcli.moc"
