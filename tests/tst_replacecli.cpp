/*
 * Runs a copy of torbalo-grep as a child process and checks its exit status, its two output
 * streams and the bytes left on disk. Data goes round in a circle: a search with -R prints
 * results, the text is saved to a file, --apply replaces from that file with the patterns given
 * again, and the journal written in the log folder beside the program lets --undo put the files
 * back. Modification times take part, because a file newer than the results is left alone. Tests
 * that undo make their own program copy, since a plain --undo depends on which journals its log
 * folder holds.
 */
#include "documentfixtures.h"
#include "grepprocess.h"
#include "platform/platform.h"
#include "replace/replacejournal.h"
#include "replace/replacemessages.h"
#include "replace/undomessages.h"
#include "replacefixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace DocumentFixtures;

// torbalo-grep --apply: the replace of a saved result text, as a script runs it.
class TestReplaceCli : public QObject
{
    Q_OBJECT

private:
    using Run = GrepRun;
    // A copy of torbalo-grep for the whole test: the journals of its runs go
    // to its own log folder, not to the build's program folder.
    QTemporaryDir m_programFolder;
    // Path of the shared copy, set by initTestCase before the first test and passed on by grep().
    // The undo tests do not use it: the journals of other tests would lie in the same log folder
    // and a plain --undo could pick one of them.
    QString m_program;
    Run grep(const QStringList &args) const { return runGrep(args, 120000, m_program); }

    // Searches mask in replace mode and saves what it printed as the result file.
    bool search(const QStringList &patternArgs, const QString &mask, const QString &resultFile)
    {
        // Subfolders are not asked for here. A test that needs hits below the mask's folder, such
        // as undoAfterApply, builds its own call with -r.
        const Run r = grep(QStringList{QStringLiteral("-R")} + patternArgs + QStringList{mask});
        // Leaves before the file is opened, so a failed search neither creates nor empties the
        // result file.
        if (r.status != 0)
            return false;
        // The output is saved as raw bytes, with no decoding on the way, and a short write counts
        // as failure. The QFile closes when the function returns, so the text is on disk before a
        // later --apply process reads it.
        QFile f(resultFile);
        return f.open(QIODevice::WriteOnly) && f.write(r.out) == r.out.size();
    }

    // A copy of torbalo-grep in folder/bin: its journals go to folder/bin/log,
    // apart from every other test's.
    static QString programCopy(const QString &folder)
    {
        // The log folder is found beside the binary, so one folder per caller gives one set of
        // journals per caller. Call it once per folder: QFile::copy does not overwrite, and a
        // second call would find the target there and return the null string.
        const QString bin = folder + QStringLiteral("/bin");
        QDir().mkpath(bin);
        const QString program = bin + QStringLiteral("/torbalo-grep");
        if (!QFile::copy(QStringLiteral(TORBALO_GREP), program))
            return QString();
        // The copy keeps the permissions of its source, so it can be started at once. Callers tell
        // failure by the empty string.
        return program;
    }

    // Undoes the newest run of program's log folder that is not undone yet.
    static Run grepUndoNewest(const QString &program)
    {
        const QString log = QFileInfo(program).absolutePath() + QStringLiteral("/log");
        // Journal names begin with the time of the run and end with a two-digit counter, so
        // sorting by name is sorting by age, and takeLast() gives the newest one left.
        QStringList names = QDir(log).entryList({QStringLiteral("replace-*.journal")}, QDir::Files, QDir::Name);
        while (!names.isEmpty()) {
            // A journal that does not load or carries an undo time is passed over. After one run
            // has been undone, the next call therefore moves on to the run before it, which lets a
            // caller take back several runs newest first.
            ReplaceJournal j;
            const QString path = log + QLatin1Char('/') + names.takeLast();
            if (ReplaceJournal::load(path, j) == ReplaceJournal::LoadStatus::Ok && !j.undoneAt.isValid())
                return runGrep({QStringLiteral("--undo"), path}, 120000, program);
        }
        // The default Run means that nothing is left to undo; concurrentRunsLoseNothing ends its
        // loop on its status of -1.
        return Run();
    }

    // Sets a file's modification time so that a test need not wait for the clock. A failed QVERIFY
    // leaves just this helper: the test is marked as failed, but its next statement still runs.
    static void setModified(const QString &path, const QDateTime &when)
    {
        // setFileTime needs an open file. ReadWrite keeps the content, where WriteOnly alone would
        // empty it.
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.setFileTime(when, QFileDevice::FileModificationTime));
    }

private slots:
    // QtTest calls this before the test functions and skips them if it fails, so none of them runs
    // with an empty program path.
    void initTestCase()
    {
        m_program = programCopy(m_programFolder.path());
        QVERIFY(!m_program.isEmpty());
    }

    // What the search prints for every encoding is replaced byte-exactly.
    void searchThenApply_data() { ReplaceFixtures::addRows(); }
    // Takes one document per row through search, save and apply. The fixture supplies the bytes
    // before, the bytes expected after and the hits, so encoding, byte order mark and last line
    // break are all covered by plain byte comparisons.
    void searchThenApply()
    {
        QFETCH(int, encoding);
        QFETCH(bool, bom);
        QFETCH(bool, finalBreak);
        const ReplaceFixtures::Fixture f = ReplaceFixtures::make(Encoding(encoding), bom, finalBreak);
        QTemporaryDir dir;
        const QString doc = dir.path() + QStringLiteral("/doc.txt");
        writeBytes(doc, f.original);
        const QString res = dir.path() + QStringLiteral("/results.out");
        // The result file ends in .out so that the *.txt mask cannot match it and the search does
        // not find its own output.
        QVERIFY(search({QStringLiteral("-e"), QStringLiteral("/foo/bar/")}, dir.path() + QStringLiteral("/*.txt"), res));

        // The result text says where the hits are, and the pattern has to be given again, the same
        // as in the search.
        const Run r = grep({QStringLiteral("--apply"), res, QStringLiteral("-e"), QStringLiteral("/foo/bar/")});
        QVERIFY2(r.status == 0, r.out.constData());
        // The first number counts files and the second replaced places, so a fixture with five
        // hits gives 1 and 5.
        QCOMPARE(QString::fromUtf8(r.out), ReplaceMessages::completed().arg(1).arg(f.hits.size()) + QLatin1Char('\n'));
        const QByteArray got = readBytes(doc);
        // Compared by hand instead of with QCOMPARE, so that a failure shows the first place where
        // the bytes differ.
        QVERIFY2(got == f.expected, qPrintable(ReplaceFixtures::firstDifference(got, f.expected)));
        QCOMPARE(readBytes(doc + QStringLiteral(".bak.1")), f.original);
    }

    // The saved text, edited by the user, decides what is replaced: a hit line taken out of it is
    // left alone in the file, and a file whose hit lines are all gone is not written at all.
    void editedResultsAndCaseRule()
    {
        QTemporaryDir dir;
        const QString a = dir.path() + QStringLiteral("/a.txt");
        const QString b = dir.path() + QStringLiteral("/b.txt");
        writeBytes(a, "Foo 1\r\nfoo 2\r\nFOO 3\r\n");
        writeBytes(b, "foo\n");
        // A log as the window saves it: CR LF, notes, one hit line deleted, b's hits all gone.
        const QString res = dir.path() + QStringLiteral("/torbalo.log");
        writeBytes(res, ("my notes\r\n::" + a + "\r\n      1:    1:Foo 1\r\n             :bar 1\r\n"
                         "      3:    1:FOO 3\r\n             :bar 3\r\n::" + b + "\r\n"
                         "-------------------------------------------------\r\n該当ファイル数 2\r\n").toUtf8());
        // The -i is needed for "Foo 1" and "FOO 3" to match foo. The pattern is written with a
        // leading s here, a form that has to mean the same as /foo/bar/.
        const Run r = grep({QStringLiteral("--apply"), res, QStringLiteral("-i"), QStringLiteral("-e"),
                            QStringLiteral("s/foo/bar/")});
        QCOMPARE(r.status, 0);
        // One file and two places: b is not counted, because nothing in it was replaced. The
        // sentence is written out in full here, so a change of wording in ReplaceMessages shows up
        // in this test.
        QCOMPARE(QString::fromUtf8(r.out), QStringLiteral("1 ファイル 2 箇所置換しました\n"));
        QCOMPARE(readBytes(a), QByteArray("bar 1\r\nfoo 2\r\nbar 3\r\n"));
        QCOMPARE(readBytes(b), QByteArray("foo\n"));
        // A file that was not written gets no backup either.
        QVERIFY(!QFileInfo::exists(b + QStringLiteral(".bak.1")));
    }

    // Exit 3 names every file left as it was and every hit line passed over.
    void skippedFilesExitThree()
    {
        // Brings about both kinds of leftover in one run. File b is skipped whole because it is
        // newer than the results, while a is written, apart from the one line whose text no longer
        // agrees.
        QTemporaryDir dir;
        const QString a = dir.path() + QStringLiteral("/a.txt");
        const QString b = dir.path() + QStringLiteral("/b.txt");
        writeBytes(a, "foo 1\nfoo 2\n");
        writeBytes(b, "foo\n");
        const QString res = dir.path() + QStringLiteral("/results.out");
        QVERIFY(search({QStringLiteral("-e"), QStringLiteral("/foo/bar/")}, dir.path() + QStringLiteral("/*.txt"), res));
        // The time of the result file is the mark both documents are measured against: a is set 10
        // seconds before it and b 10 seconds after it, so the outcome does not hang on how fast
        // the test runs.
        const QDateTime written = QFileInfo(res).lastModified();
        setModified(a, written.addSecs(-10));
        setModified(b, written.addSecs(10));   // edited after the search
        // A hit line edited by hand no longer reads as the file does.
        QFile f(res);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QByteArray text = f.readAll();
        f.close();
        // Changes the saved text and not the document: a.txt still reads "foo 2" on its second
        // line, so the two disagree there.
        text.replace(":foo 2\n", ":foo two\n");
        writeBytes(res, text);
        // Writing the file again moved its time on. Putting it back keeps the distance of 10
        // seconds to either document.
        setModified(res, written);

        const Run r = grep({QStringLiteral("--apply"), res, QStringLiteral("-e"), QStringLiteral("/foo/bar/")});
        QCOMPARE(r.status, 3);
        const QStringList lines = QString::fromUtf8(r.out).split(QLatin1Char('\n'));
        // The report has a fixed order: the totals, the skipped files under a header with their
        // number, then the passed hit lines under theirs. A skipped file is named by its path, a
        // passed line by path and line number, here "a.txt:2".
        QCOMPARE(lines.at(0), ReplaceMessages::completed().arg(1).arg(1));
        QCOMPARE(lines.at(1), ReplaceMessages::skippedFilesHeader().arg(1));
        QCOMPARE(lines.at(2), QStringLiteral("  %1: 検索の後で変更されています").arg(b));
        QCOMPARE(lines.at(3), ReplaceMessages::passedLinesHeader().arg(1));
        QCOMPARE(lines.at(4), QStringLiteral("  %1:2: ファイルの行が検索結果と違います").arg(a));
        QCOMPARE(readBytes(a), QByteArray("bar 1\nfoo 2\n"));
        QCOMPARE(readBytes(b), QByteArray("foo\n"));
    }

    // RES, MISSING and LATIN1 stand for paths in a temporary folder that does not exist yet when
    // the rows are built; usageErrors() puts the real paths in.
    void usageErrors_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("message");
        QTest::newRow("no pattern") << QStringList{"--apply", "RES"} << "パターンを -e か -f で指定してください";
        // Here --apply is the last argument, so there is nothing left to serve as its value.
        QTest::newRow("no result file") << QStringList{"-e", "/a/b/", "--apply"} << "--apply には値が必要です";
        QTest::newRow("search option") << QStringList{"--apply", "RES", "-r", "-e", "/a/b/"}
                                       << "--apply と一緒には使えません: -r";
        QTest::newRow("path mask") << QStringList{"--apply", "RES", "-e", "/a/b/", "/tmp/*.txt"}
                                   << "--apply と一緒には使えません: /tmp/*.txt";
        QTest::newRow("missing result file") << QStringList{"--apply", "MISSING", "-e", "/a/b/"} << "結果ファイルを開けません";
        QTest::newRow("result file not UTF-8") << QStringList{"--apply", "LATIN1", "-e", "/a/b/"}
                                               << "結果ファイルが UTF-8 のテキストではありません";
        QTest::newRow("invalid pattern") << QStringList{"--apply", "RES", "-e", "/a(/b/"} << "正規表現が正しくありません";
    }
    // Whatever is wrong with the call, the outcome has the same shape: exit 2, the reason on
    // standard error and nothing on standard output, so a script that reads the output cannot take
    // an error for a report.
    void usageErrors()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, message);
        QTemporaryDir dir;
        writeBytes(dir.path() + QStringLiteral("/res"), "::/nowhere/a.txt\n      1:    1:a\n");
        // In UTF-8 the byte E9 opens a sequence of three bytes, and the full stop after it cannot
        // continue one, so the file is not valid UTF-8.
        writeBytes(dir.path() + QStringLiteral("/latin1"), "::/nowhere/caf\xe9.txt\n      1:    1:a\n");
        // Arguments without one of the three words pass through unchanged, so one loop serves
        // every row.
        for (QString &a : args) {
            a.replace(QStringLiteral("RES"), dir.path() + QStringLiteral("/res"));
            a.replace(QStringLiteral("MISSING"), dir.path() + QStringLiteral("/missing"));
            a.replace(QStringLiteral("LATIN1"), dir.path() + QStringLiteral("/latin1"));
        }
        const Run r = grep(args);
        QCOMPARE(r.status, 2);
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
        QVERIFY(r.out.isEmpty());
    }

    // An "--apply" that is the value of -e is a pattern of a search.
    void applyAsPatternValue()
    {
        // The word after -e is its value, whatever it looks like. A scan that looked for "--apply"
        // anywhere in the arguments would take this call for a replace; as a search it exits with
        // 0 and prints the line found.
        QTemporaryDir dir;
        writeBytes(dir.path() + QStringLiteral("/a.txt"), "x --apply y\n");
        const Run r = grep({QStringLiteral("-e"), QStringLiteral("--apply"), QStringLiteral("-e"),
                            QStringLiteral("/x --apply/"), dir.path() + QStringLiteral("/*.txt")});
        QCOMPARE(r.status, 0);
        QVERIFY(r.out.contains("x --apply y"));
    }

    // Search, apply and undo, as a script would: every file but the one
    // edited since comes back byte for byte, with its permissions; the edited
    // one is named; a second undo is refused.
    void undoAfterApply_data()
    {
        QTest::addColumn<bool>("named");
        QTest::newRow("last run") << false;
        QTest::newRow("named journal") << true;
    }
    // Both rows must end alike: the undo without a name has to pick the same journal as the one
    // that is given its path.
    void undoAfterApply()
    {
        QFETCH(bool, named);
        QTemporaryDir dir;
        const QString program = programCopy(dir.path());
        QVERIFY(!program.isEmpty());
        // The tree lies apart from the program, its log and the result file, so the search does
        // not run into them and the folder listings below can be compared exactly.
        const QString tree = dir.path() + QStringLiteral("/tree");
        QDir().mkpath(tree + QStringLiteral("/sub"));
        const QString a = tree + QStringLiteral("/a.txt");
        const QString b = tree + QStringLiteral("/b.txt");
        const QString c = tree + QStringLiteral("/sub/c.sh");
        writeBytes(a, "foo 1\r\nkeep\r\nfoo 2\r\n");
        writeBytes(b, "foo\n");
        writeBytes(c, "#!/bin/sh\necho foo\n");
        // These flags are mode 0750, a script its owner and group may run.
        const QFile::Permissions exec = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                        | QFile::ExeGroup;
        QVERIFY(QFile::setPermissions(c, exec));
        const QString res = dir.path() + QStringLiteral("/results.out");
        const QStringList pattern{QStringLiteral("-e"), QStringLiteral("/foo/bar/")};
        const Run found = runGrep(QStringList{QStringLiteral("-r"), QStringLiteral("-R")} + pattern
                                      + QStringList{tree + QStringLiteral("/*")},
                                  120000, program);
        QCOMPARE(found.status, 0);
        writeBytes(res, found.out);
        const Run applied = runGrep(QStringList{QStringLiteral("--apply"), res} + pattern, 120000, program);
        QCOMPARE(applied.status, 0);
        QCOMPARE(readBytes(a), QByteArray("bar 1\r\nkeep\r\nbar 2\r\n"));
        // The journal's path is taken before the undo, as the second row needs it for its
        // arguments.
        const QString journal = ReplaceJournal::latest(dir.path() + QStringLiteral("/bin/log"));
        QVERIFY(!journal.isEmpty());
        // The bytes of b are now neither what the replace wrote nor what was there before it, so
        // the undo has to leave the file alone.
        writeBytes(b, "edited\n");

        const QStringList undoArgs = named ? QStringList{QStringLiteral("--undo"), journal}
                                           : QStringList{QStringLiteral("--undo")};
        const Run undone = runGrep(undoArgs, 120000, program);
        QCOMPARE(undone.status, 3);
        // Two of three files came back. The skipped one follows under its header with the reason,
        // and that is what makes the exit status 3 instead of 0.
        QCOMPARE(QString::fromUtf8(undone.out),
                 UndoMessages::restored().arg(2).arg(3) + QLatin1Char('\n') + UndoMessages::skippedHeader().arg(1)
                     + QStringLiteral("\n  %1: 置換の後で変更されています\n").arg(b));
        QCOMPARE(readBytes(a), QByteArray("foo 1\r\nkeep\r\nfoo 2\r\n"));
        QCOMPARE(readBytes(b), QByteArray("edited\n"));
        QCOMPARE(readBytes(c), QByteArray("#!/bin/sh\necho foo\n"));
        // QFileInfo also reports what the current user may do, in the bits 0x0700, which the value
        // set above does not contain. The mask drops them: 0x7750 & 0x7077 is 0x7050, the same as
        // exec.
        QCOMPARE(QFileInfo(c).permissions() & 0x7077, exec & 0x7077);
        // The backup of b stays because the undo did not use it, and it is the last copy of the
        // original. The backups of a and c went back into place and are gone.
        QCOMPARE(QDir(tree).entryList(QDir::Files), (QStringList{QStringLiteral("a.txt"), QStringLiteral("b.txt"),
                                                                 QStringLiteral("b.txt.bak.1")}));
        QCOMPARE(QDir(tree + QStringLiteral("/sub")).entryList(QDir::Files), QStringList{QStringLiteral("c.sh")});

        // Although b was skipped, the run now counts as undone. Both forms of the call are refused
        // with exit 4, and b keeps its edit.
        const Run again = runGrep(undoArgs, 120000, program);
        QCOMPARE(again.status, 4);
        QVERIFY2(QString::fromUtf8(again.out).contains(QStringLiteral("二度は戻せません")), again.out.constData());
        QCOMPARE(readBytes(b), QByteArray("edited\n"));
    }

    // Files and folders named in Shift-JIS, EUC-JP or bytes of no encoding
    // (archives, old shares): found, shown by readable names in the UTF-8
    // result text, replaced from that text and given back by the undo.
    void foreignNamesSearchApplyUndo()
    {
        QTemporaryDir dir;
        const QString program = programCopy(dir.path());
        QVERIFY(!program.isEmpty());
        // Paths in this test are bytes and go to the POSIX calls directly. The names are not UTF-8
        // and this program installs no file name codec, so a way through QString could change
        // them.
        const QByteArray tree = QFile::encodeName(dir.path()) + "/tree";
        QCOMPARE(::mkdir(tree.constData(), 0755), 0);
        QCOMPARE(::mkdir((tree + "/\x8E\x91\x97\xBF").constData(), 0755), 0);   // "資料" in Shift-JIS
        struct Named {
            QByteArray name;
            QString shown;
        };
        // Each entry pairs the bytes on disk with the text the results must show. A byte that fits
        // no encoding is shown as a percent sign and its hex value, and the last entry has the
        // foreign name in its folder instead of the file.
        const QVector<Named> files{
            {"\x93\xFA\x96\x7B\x8C\xEA.txt", QStringLiteral("日本語.txt")},   // Shift-JIS
            {"\xC5\xEC\xB5\xFE.txt", QStringLiteral("東京.txt")},               // EUC-JP
            {"odd\xFF.txt", QStringLiteral("odd%FF.txt")},                       // no encoding
            {"\x8E\x91\x97\xBF/a.txt", QStringLiteral("資料/a.txt")},
        };
        // True when the open, the whole write and the close have succeeded, in that order.
        auto put = [](const QByteArray &path, const QByteArray &bytes) {
            const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            return fd >= 0 && ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size() && ::close(fd) == 0;
        };
        // Reads once, up to 4096 bytes, which is far more than the files of this test hold. A file
        // that cannot be opened gives the text "<missing>", so a check for absence can be an
        // ordinary comparison.
        auto get = [](const QByteArray &path) {
            QByteArray out(4096, '\0');
            const int fd = ::open(path.constData(), O_RDONLY);
            if (fd < 0)
                return QByteArray("<missing>");
            const ssize_t n = ::read(fd, out.data(), size_t(out.size()));
            ::close(fd);
            out.truncate(int(qMax<ssize_t>(n, 0)));
            return out;
        };
        for (const Named &f : files)
            QVERIFY(put(tree + '/' + f.name, "foo 1\nkeep\n"));

        const QString shownTree = QString::fromUtf8(tree);
        const QStringList pattern{QStringLiteral("-e"), QStringLiteral("/foo/bar/")};
        const Run found = runGrep(QStringList{QStringLiteral("-r"), QStringLiteral("-R")} + pattern
                                      + QStringList{shownTree + QStringLiteral("/*")},
                                  120000, program);
        QVERIFY2(found.status == 0, qPrintable(found.err));
        const QString text = QString::fromUtf8(found.out);
        // Decoding puts a replacement character in place of invalid bytes, so the text encodes
        // back to the same bytes just when the output was valid UTF-8.
        QCOMPARE(text.toUtf8(), found.out);   // UTF-8 throughout
        for (const Named &f : files)
            QVERIFY2(text.contains(QStringLiteral("::") + shownTree + QLatin1Char('/') + f.shown + QLatin1Char('\n')),
                     qPrintable(text));

        const QString res = dir.path() + QStringLiteral("/results.out");
        writeBytes(res, found.out);
        const Run applied = runGrep(QStringList{QStringLiteral("--apply"), res} + pattern, 120000, program);
        QVERIFY2(applied.status == 0, applied.out.constData());
        // Each file has one hit, so the number of files is also the number of places.
        QCOMPARE(QString::fromUtf8(applied.out), ReplaceMessages::completed().arg(files.size()).arg(files.size()) + QLatin1Char('\n'));
        for (const Named &f : files) {
            // The replaced file and its backup both keep the foreign bytes of the name; the
            // readable form belongs to the result text alone.
            QCOMPARE(get(tree + '/' + f.name), QByteArray("bar 1\nkeep\n"));
            QCOMPARE(get(tree + '/' + f.name + ".bak.1"), QByteArray("foo 1\nkeep\n"));
        }

        const Run undone = runGrep({QStringLiteral("--undo")}, 120000, program);
        QVERIFY2(undone.status == 0, undone.out.constData());
        for (const Named &f : files) {
            QCOMPARE(get(tree + '/' + f.name), QByteArray("foo 1\nkeep\n"));
            QCOMPARE(get(tree + '/' + f.name + ".bak.1"), QByteArray("<missing>"));
        }
    }

    // A name with a line break read as two lines of results made the replace
    // write a file the search never took. It is shown escaped, and the
    // replace refuses it; zero bytes in the result file refuse only what
    // they touch.
    void controlCharactersNameNoOtherFile()
    {
        QTemporaryDir dir;
        const QString program = programCopy(dir.path());
        QVERIFY(!program.isEmpty());
        const QString tree = dir.path() + QStringLiteral("/tree");
        QVERIFY(QDir().mkpath(tree));
        const QString odd = tree + QStringLiteral("/x\n      1:    1:victim foo\nz.txt");
        // This file exists and its first line is the very text of that false hit, so nothing but
        // the escaping keeps it from being replaced. Without a .txt ending it is not matched by
        // the mask.
        const QString victim = tree + QStringLiteral("/x");
        const QString plain = tree + QStringLiteral("/plain.txt");
        writeBytes(odd, "foo\n");
        writeBytes(victim, "victim foo\n");
        writeBytes(plain, "foo 1\nfoo 2\n");
        const QStringList pattern{QStringLiteral("-e"), QStringLiteral("/foo/bar/")};
        const Run found = runGrep(QStringList{QStringLiteral("-R")} + pattern + QStringList{tree + QStringLiteral("/*.txt")},
                                  120000, program);
        QVERIFY2(found.status == 0, qPrintable(found.err));
        QVERIFY2(found.out.contains("/x%0A      1:    1:victim foo%0Az.txt\n"), found.out.constData());

        // One hit line of plain.txt damaged by a zero byte.
        QByteArray results = found.out;
        // The length is given because a plain C string would end at the zero byte. It counts the
        // 14 bytes from the colon to the line break, the zero among them.
        results.replace(":    1:foo 2\n", QByteArray(":    1:foo\0 2\n", 14));
        const QString res = dir.path() + QStringLiteral("/results.out");
        writeBytes(res, results);
        const Run applied = runGrep(QStringList{QStringLiteral("--apply"), res} + pattern, 120000, program);
        QCOMPARE(applied.status, 3);
        const QString out = QString::fromUtf8(applied.out);
        QVERIFY2(out.contains(QStringLiteral("x%0A      1:    1:victim foo%0Az.txt: ファイル名に制御文字があるので置換しません")),
                 qPrintable(out));
        QVERIFY2(out.contains(QStringLiteral("plain.txt:2: ファイルの行が検索結果と違います")), qPrintable(out));
        QCOMPARE(readBytes(odd), QByteArray("foo\n"));
        QCOMPARE(readBytes(victim), QByteArray("victim foo\n"));
        QCOMPARE(readBytes(plain), QByteArray("bar 1\nfoo 2\n"));
    }

    // Two runs of one result file at once: the second waits for the first,
    // then finds its files changed since the search. No original is lost,
    // and undoing both, newest first, gives back the tree.
    void concurrentRunsLoseNothing()
    {
        QTemporaryDir dir;
        const QString program = programCopy(dir.path());
        QVERIFY(!program.isEmpty());
        const QString tree = dir.path() + QStringLiteral("/tree");
        QVERIFY(QDir().mkpath(tree));
        QMap<QString, QByteArray> before;
        // The number in the text makes each file's content its own, so the original of one file
        // cannot pass for that of another in the checks below.
        for (int i = 0; i < 300; ++i) {
            const QString path = tree + QStringLiteral("/f%1.txt").arg(i);
            const QByteArray bytes = QByteArray("foo ") + QByteArray::number(i) + "\nkeep\nfoo\n";
            writeBytes(path, bytes);
            // Older than the results, as files found by a search are.
            setModified(path, QDateTime::currentDateTime().addSecs(-60));
            before.insert(path, bytes);
        }
        const QString res = dir.path() + QStringLiteral("/results.out");
        const QStringList pattern{QStringLiteral("-e"), QStringLiteral("/foo/AAA/")};
        QVERIFY(search(pattern, tree + QStringLiteral("/*.txt"), res));

        QProcess first, second;
        {
            // Held here a moment, so that both runs find the folder busy.
            const QString log = QFileInfo(program).absolutePath() + QStringLiteral("/log");
            // The lock file lies inside the log folder, and no run has created that folder yet.
            QVERIFY(QDir().mkpath(log));
            Platform::FileLock held(ReplaceJournal::lockPath(log));
            QVERIFY(held.tryLock());
            // Both processes get the same result file and the same log folder, so they compete for
            // one lock. They are declared outside this block because they go on running after the
            // lock is let go at its end.
            for (QProcess *p : {&first, &second})
                p->start(program, QStringList{QStringLiteral("--apply"), res} + pattern);
            QTest::qWait(500);
        }
        for (QProcess *p : {&first, &second}) {
            QVERIFY(p->waitForFinished(120000));
            // The exit code is not compared, as it depends on how much the second run still finds
            // unchanged.
            QVERIFY(p->exitStatus() == QProcess::NormalExit);
        }
        // The output of both is read together, since it does not matter which of them reports the
        // wait.
        const QString errors = QString::fromUtf8(first.readAllStandardError() + second.readAllStandardError());
        QVERIFY2(errors.contains(ReplaceMessages::waitingForOtherRun()), qPrintable(errors));
        for (auto it = before.constBegin(); it != before.constEnd(); ++it) {
            // The original must still be in the file itself or in one of its backups. The pattern
            // f1.txt* takes f1.txt and f1.txt.bak.1 but not f10.txt.
            QStringList holders;
            for (const QString &name : QDir(tree).entryList({QFileInfo(it.key()).fileName() + QLatin1Char('*')}))
                if (readBytes(tree + QLatin1Char('/') + name) == it.value())
                    holders << name;
            QVERIFY2(!holders.isEmpty(), qPrintable(it.key()));
        }

        // Each run that wrote a file has a journal (the second may have
        // found every file changed since the search, and wrote none).
        int journals = 0;
        // Newest first is needed: an older run finds the bytes it wrote just when the later run
        // has been taken back. The counter also stops the loop if a journal were offered again
        // after its undo.
        for (Run undone = grepUndoNewest(program); undone.status != -1; undone = grepUndoNewest(program)) {
            QVERIFY2(undone.status == 0, undone.out.constData());
            QVERIFY(++journals <= 2);
        }
        QVERIFY(journals >= 1);
        for (auto it = before.constBegin(); it != before.constEnd(); ++it)
            QCOMPARE(readBytes(it.key()), it.value());
        // Hidden files are counted too, so a forgotten temporary file would show as well as a
        // leftover backup.
        QCOMPARE(QDir(tree).entryList(QDir::Files | QDir::Hidden).size(), before.size());
    }

    // Every file restored: exit 0 and the count alone.
    void undoCompleteExitsZero()
    {
        QTemporaryDir dir;
        const QString program = programCopy(dir.path());
        QVERIFY(!program.isEmpty());
        const QString a = dir.path() + QStringLiteral("/a.txt");
        writeBytes(a, "foo\n");
        const QString res = dir.path() + QStringLiteral("/results.out");
        // Written by hand, in the least form a result text needs: the file's header and its hit
        // line, without the line that previews the replacement.
        writeBytes(res, ("::" + a + "\n      1:    1:foo\n").toUtf8());
        QCOMPARE(runGrep({QStringLiteral("--apply"), res, QStringLiteral("-e"), QStringLiteral("/foo/bar/")}, 120000,
                         program).status, 0);
        const Run r = runGrep({QStringLiteral("--undo")}, 120000, program);
        QCOMPARE(r.status, 0);
        QCOMPARE(QString::fromUtf8(r.out), UndoMessages::restored().arg(1).arg(1) + QLatin1Char('\n'));
        QCOMPARE(readBytes(a), QByteArray("foo\n"));
        QVERIFY(!QFileInfo::exists(a + QStringLiteral(".bak.1")));
    }

    // J1, J2 and R need not exist, because these calls are refused for their arguments alone.
    // MISSING and NOTJOURNAL are turned into paths by undoUsageErrors().
    void undoUsageErrors_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("message");
        QTest::newRow("two journals") << QStringList{"--undo", "J1", "J2"} << "--undo と一緒には使えません: J2";
        QTest::newRow("search option") << QStringList{"--undo", "-i"} << "--undo と一緒には使えません: -i";
        QTest::newRow("with apply") << QStringList{"--undo", "--apply", "R"} << "--undo と一緒には使えません: --apply";
        QTest::newRow("no journal yet") << QStringList{"--undo"} << "元に戻せる置換の記録がありません";
        QTest::newRow("missing journal") << QStringList{"--undo", "MISSING"} << "置換の記録を読めません";
        QTest::newRow("not a journal") << QStringList{"--undo", "NOTJOURNAL"}
                                       << "置換の記録の形式が正しくありません";
    }
    void undoUsageErrors()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, message);
        QTemporaryDir dir;
        // A fresh copy has no log folder, which the row without any journal depends on.
        const QString program = programCopy(dir.path());
        QVERIFY(!program.isEmpty());
        writeBytes(dir.path() + QStringLiteral("/notjournal"), "::/nowhere/a.txt\n");
        for (QString &a : args) {
            a.replace(QStringLiteral("MISSING"), dir.path() + QStringLiteral("/missing"));
            a.replace(QStringLiteral("NOTJOURNAL"), dir.path() + QStringLiteral("/notjournal"));
        }
        const Run r = runGrep(args, 60000, program);
        // A journal that is missing or unreadable counts as a wrong call, with exit 2. The refusal
        // of a second undo has its own status, 4, as undoAfterApply checks.
        QCOMPARE(r.status, 2);
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
        QVERIFY(r.out.isEmpty());
    }

    void helpNamesApply()
    {
        const Run r = grep({QStringLiteral("--help")});
        QCOMPARE(r.status, 0);
        QVERIFY(r.out.contains("--apply RESULTFILE"));
        QVERIFY(r.out.contains("--undo [JOURNAL]"));
    }
};

// Runs on a QCoreApplication, so no display is needed. The moc file is included below because the
// class with Q_OBJECT is defined in this source and not in a header.
QTEST_GUILESS_MAIN(TestReplaceCli)
#include "tst_replacecli.moc"
