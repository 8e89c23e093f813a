/*
 * Checks the text side of a grep tool without a GUI: pattern lines become search and replacement
 * lists, hits become result lines, and those lines end in a log file or pass through a spool to a
 * reader. Most cases are table driven, a _data slot supplying the rows that the slot of the same
 * name fetches. Tests that touch files work in temporary folders, and the settings are loaded once
 * before the first test. The last test moves a spool to a worker thread and runs a real search, so
 * it needs an event loop and registered argument types.
 */
#include "grep/patternline.h"
#include "grep/resulttext.h"
#include "grep/pendinglines.h"
#include "grep/signalspool.h"
#include "settings/appsettings.h"
#include "filesizelimit.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <unistd.h>

// Qt Test runs private slots in the order they are declared and takes the _data slots as row
// sources. The helpers sit in the plain private section, so they are not run as tests.
class TestResultText : public QObject
{
    Q_OBJECT

private:
    // A failing QVERIFY or QCOMPARE returns from this helper alone: the test is marked as failed,
    // but the caller goes on with its next line.
    static void writeBytes(const QString &path, const QByteArray &bytes)
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(f.write(bytes), qint64(bytes.size()));
    }
    // A file that cannot be opened reads as empty, so a comparison with non-empty expected bytes
    // fails instead of stopping here.
    static QByteArray readBytes(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private slots:
    void initTestCase()
    {
        // Static, so the folder outlives this slot and still exists while the later tests run; it
        // is removed when the process ends.
        static QTemporaryDir dir;
        AppSettings::instance().load(dir.path() + QLatin1Char('/'));
    }

    // The search and replacement columns of refused rows are fillers, because the test compares
    // them for accepted rows alone.
    void patternLine_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("word");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("search");
        QTest::addColumn<QString>("replacement");
        QTest::newRow("plain") << QStringLiteral("/abc/xyz/") << false << true << QStringLiteral("abc") << QStringLiteral("xyz");
        QTest::newRow("s form") << QStringLiteral("s/abc/xyz/") << false << true << QStringLiteral("abc") << QStringLiteral("xyz");
        QTest::newRow("no closing") << QStringLiteral("/abc/xyz") << false << true << QStringLiteral("abc") << QStringLiteral("xyz");
        QTest::newRow("search only") << QStringLiteral("/abc") << false << true << QStringLiteral("abc") << QString();
        QTest::newRow("empty replacement") << QStringLiteral("/abc/") << false << true << QStringLiteral("abc") << QString();
        // After C++ unescaping the line is /a\/b/c\/d/. An escaped slash does not split the line
        // and loses its backslash, which leaves a/b and c/d.
        QTest::newRow("escaped slashes") << QStringLiteral("/a\\/b/c\\/d/") << false << true << QStringLiteral("a/b") << QStringLiteral("c/d");
        QTest::newRow("trailing flag ignored") << QStringLiteral("s/foo/bar/g") << false << true << QStringLiteral("foo") << QStringLiteral("bar");
        // A full-width slash (U+FF0F) between two at signs stands for a plain slash in the search,
        // so a@／@b becomes a/b without any backslash.
        QTest::newRow("placeholder literal") << QStringLiteral("/a@\uFF0F@b/") << false << true << QStringLiteral("a/b") << QString();
        // The leading s is taken off even when no slash follows it; the rest of the line is then
        // the search, with an empty replacement.
        QTest::newRow("s without slash") << QStringLiteral("sample") << false << true << QStringLiteral("ample") << QString();
        // The word option wraps the search in \b on both sides and leaves the replacement as it
        // is.
        QTest::newRow("whole word") << QStringLiteral("/foo/bar/") << true << true << QStringLiteral("\\bfoo\\b") << QStringLiteral("bar");
        QTest::newRow("regexp kept") << QStringLiteral("/(a)(b)/$2$1/") << false << true << QStringLiteral("(a)(b)") << QStringLiteral("$2$1");
        QTest::newRow("comment") << QStringLiteral("# /foo/bar/") << false << false << QString() << QString();
        QTest::newRow("empty") << QString() << false << false << QString() << QString();
        QTest::newRow("other letter") << QStringLiteral("x/foo/bar/") << false << false << QString() << QString();
        QTest::newRow("leading blank") << QStringLiteral(" /foo/") << false << false << QString() << QString();
        // An empty search would match everywhere and, replaced, rewrite every file.
        QTest::newRow("empty search") << QStringLiteral("//x/") << false << false << QString() << QString();
        // With the word option on, an empty search would be wrapped to \b\b and no longer look
        // empty. The row pins that the line is refused all the same.
        QTest::newRow("slash only") << QStringLiteral("/") << true << false << QString() << QString();
    }
    void patternLine()
    {
        QFETCH(QString, line);
        QFETCH(bool, word);
        QFETCH(bool, accepted);
        QFETCH(QString, search);
        QFETCH(QString, replacement);
        QString s, r;
        QCOMPARE(PatternLine::parse(line, word, s, r), accepted);
        // What parse leaves in s and r for a refused line is deliberately left open here.
        if (accepted) {
            QCOMPARE(s, search);
            QCOMPARE(r, replacement);
        }
    }

    // Five lines go in and three entries come out. The comment and the blank line add nothing to
    // either list, while /c adds an empty replacement, so both lists keep the same length and an
    // index names the same pattern in each.
    void parseAllKeepsOrder()
    {
        QStringList search, replace;
        PatternLine::parseAll(QStringLiteral("/a/1/\n# note\n\ns/b/2/\n/c"), false, search, replace);
        QCOMPARE(search, (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
        QCOMPARE(replace, (QStringList{QStringLiteral("1"), QStringLiteral("2"), QString()}));
    }

    // The index selects the kind of line: 0 is a hit with its position, 1 the replaced text, 2 a
    // continuation line. The column goes in counted from zero and is printed counted from one.
    void lineFormats_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("lineno");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("hit") << 0 << 12 << 0 << QStringLiteral("abc") << QStringLiteral("     12:    1:abc");
        // The number follows two blanks and is padded to at least five characters. 12 therefore
        // takes seven characters in the row above, and 123456 takes eight here and pushes the rest
        // to the right instead of being cut.
        QTest::newRow("six digits") << 0 << 123456 << 4 << QStringLiteral("x") << QStringLiteral("  123456:    5:x");
        QTest::newRow("five digits") << 0 << 99999 << 99998 << QStringLiteral("") << QStringLiteral("  99999:99999:");
        QTest::newRow("negative") << 0 << -5 << -1 << QStringLiteral("y") << QStringLiteral("     -5:    0:y");
        // Lines without a position are filled with blanks up to the second colon, so their text
        // starts in the same place as the text of a hit with a short number.
        QTest::newRow("replaced") << 1 << 3 << 2 << QStringLiteral("new") << QStringLiteral("             :new");
        QTest::newRow("multi") << 2 << 3 << 2 << QStringLiteral("next") << QStringLiteral("             :next");
    }
    void lineFormats()
    {
        QFETCH(int, index);
        QFETCH(int, lineno);
        QFETCH(int, column);
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(ResultText::reportLine(index, lineno, column, text), expected);
        QCOMPARE(ResultText::fileLine(QStringLiteral("/a/b.txt")), QStringLiteral("::/a/b.txt"));
    }

    void summary()
    {
        // The arguments are the abort flag, the patterns, their counts, the files, the lines and
        // the milliseconds. 1234 ms prints as 1.23 seconds, and a pattern with no hits is still
        // listed with 0. The closing empty string makes the joined text end in a line break.
        const QStringList done = ResultText::summaryLines(false, {QStringLiteral("\\bfoo\\b"), QStringLiteral("bar")},
                                                          {3, 0}, 2, 3, 1234);
        QCOMPARE(done, (QStringList{QString(49, QLatin1Char('-')), QStringLiteral("\\bfoo\\b : 3"), QStringLiteral("bar : 0"),
                                    QString(39, QLatin1Char('-')), QStringLiteral("該当ファイル数 2"),
                                    QStringLiteral("該当行数 3"), QStringLiteral("処理時間: 1.23 秒"), QString()}));
        // After an abort the banner takes the place of the per-pattern counts, so the file count
        // comes directly behind it and the time is at index 3.
        const QStringList aborted = ResultText::summaryLines(true, {QStringLiteral("foo")}, {1}, 1, 1, 50);
        QCOMPARE(aborted.first(), QStringLiteral("/////////////////////// 中止しました ///////////////////////////"));
        QCOMPARE(aborted.at(1), QStringLiteral("該当ファイル数 1"));
        QCOMPARE(aborted.at(3), QStringLiteral("処理時間: 0.05 秒"));
    }

    void logPathBeside_data()
    {
        QTest::addColumn<QString>("document");
        QTest::addColumn<QString>("log");
        QTest::newRow("suffix") << QStringLiteral("/pat/rules.txt") << QStringLiteral("/pat/rules.log");
        // Only the last suffix is exchanged; the earlier dot belongs to the name.
        QTest::newRow("two dots") << QStringLiteral("/pat/a.b.txt") << QStringLiteral("/pat/a.b.log");
        QTest::newRow("no suffix") << QStringLiteral("/pat/rules") << QStringLiteral("/pat/rules.log");
        // The dot in a folder's name must not be taken for the start of a suffix, or the log would
        // land at /p.log.
        QTest::newRow("dot folder") << QStringLiteral("/p.d/rules") << QStringLiteral("/p.d/rules.log");
        // The results must never overwrite the document itself.
        QTest::newRow("log document") << QStringLiteral("/pat/notes.log") << QString();
        QTest::newRow("none") << QString() << QString();
    }
    void logPathBeside()
    {
        QFETCH(QString, document);
        QFETCH(QString, log);
        QCOMPARE(ResultText::logPathBeside(document), log);
    }

    void logIsCrLf()
    {
        QTemporaryDir dir;
        const QString path = dir.path() + QStringLiteral("/x.log");
        QVERIFY(ResultText::writeLog(path, QStringLiteral("::/a\n     1:    1:あ\n")));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        // Two CR LF pairs and two line feeds in total mean that no line feed stands without its
        // carriage return.
        QCOMPARE(bytes.count("\r\n"), 2);
        QCOMPARE(bytes.count('\n'), 2);
        // A missing folder is not created, and an empty path is refused; both are reported as
        // failures.
        QVERIFY(!ResultText::writeLog(dir.path() + QStringLiteral("/missing/x.log"), QStringLiteral("x")));
        QVERIFY(!ResultText::writeLog(QString(), QStringLiteral("x")));
    }

    // The log write returned success without looking at the stream: a full
    // disk left a cut-off log in place of the old one and was shown as saved.
    void failedLogWriteIsReported_data()
    {
        QTest::addColumn<QString>("target");   // relative to the test folder unless absolute
        QTest::addColumn<int>("limit");         // file size limit in bytes, 0 for none
        QTest::addColumn<int>("lines");
        // On Linux /dev/full can be opened for writing but fails writes as if the disk were full.
        // Where the device does not exist the test skips this row.
        QTest::newRow("full device") << QStringLiteral("/dev/full") << 0 << 2000;
        QTest::newRow("size limit") << QStringLiteral("old.log") << 1024 << 2000;
        // Small enough to sit in the file's buffer until the last flush.
        QTest::newRow("last bytes") << QStringLiteral("old.log") << 16 << 1;
        QTest::newRow("folder") << QStringLiteral("sub") << 0 << 1;
        QTest::newRow("parent is a file") << QStringLiteral("file.txt/x.log") << 0 << 1;
        QTest::newRow("missing folder") << QStringLiteral("missing/x.log") << 0 << 1;
    }
    void failedLogWriteIsReported()
    {
        QFETCH(QString, target);
        QFETCH(int, limit);
        QFETCH(int, lines);
        if (target.startsWith(QLatin1Char('/')) && !QFileInfo::exists(target))
            QSKIP("no such device here");
        QTemporaryDir dir;
        const QString oldLog = dir.path() + QStringLiteral("/old.log");
        writeBytes(oldLog, "old log\r\n");
        writeBytes(dir.path() + QStringLiteral("/file.txt"), "text");
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("sub")));
        const QString path = target.startsWith(QLatin1Char('/')) ? target : dir.path() + QLatin1Char('/') + target;
        // One repeat takes 36 bytes in the log: 6 for the path line and 30 for the hit, whose five
        // kana need three bytes each in UTF-8, both with CR LF. A single repeat is thus already
        // over the 16 byte limit.
        const QString text = QStringLiteral("::/a\n     1:    1:あいうえお\n").repeated(lines);

        bool written = true;
        {
            // The limit object lives in this block alone, around the write, and is gone before the
            // checks. A 0 in the row becomes RLIM_INFINITY, meaning no limit.
            FileSizeLimit sizeLimit(limit > 0 ? rlim_t(limit) : RLIM_INFINITY);
            QVERIFY(sizeLimit.isActive());
            written = ResultText::writeLog(path, text);
        }
        QVERIFY(!written);
        // Whatever the target was, the earlier log must be intact, and the exact file list shows
        // that no half-written or temporary file stays beside it.
        QCOMPARE(readBytes(oldLog), QByteArray("old log\r\n"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), (QStringList{QStringLiteral("file.txt"), QStringLiteral("old.log")}));
    }

    // The second log is shorter than the first, so any bytes left over from the old content would
    // show up in the comparison.
    void logReplacesOldContentAndKeepsMode()
    {
        QTemporaryDir dir;
        const QString path = dir.path() + QStringLiteral("/x.log");
        QVERIFY(ResultText::writeLog(path, QStringLiteral("a much longer first log\n")));
        const QFileDevice::Permissions mode = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup;
        QVERIFY(QFile::setPermissions(path, mode));
        QVERIFY(ResultText::writeLog(path, QStringLiteral("short\n")));
        QCOMPARE(readBytes(path), QByteArray("short\r\n"));
        // On Unix, Qt also reports what the current user may do through the User flags. They are
        // not part of the mode set above, so they are masked out before comparing.
        const QFileDevice::Permissions userBits = QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser;
        QCOMPARE(QFile::permissions(path) & ~userBits, mode);
    }

    void logInReadOnlyFolder()
    {
        // Root could create y.log in spite of the folder's mode, and the last check would fail.
        if (geteuid() == 0)
            QSKIP("root ignores folder permissions");
        QTemporaryDir dir;
        const QString existing = dir.path() + QStringLiteral("/x.log");
        writeBytes(existing, "old\r\n");
        const QFileDevice::Permissions folderMode = QFile::permissions(dir.path());
        // Without the write bit no entry can be added to the folder, but a file already in it
        // still opens for writing by its own mode.
        QVERIFY(QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        // A log the user may write is still replaced, in place.
        const bool replaced = ResultText::writeLog(existing, QStringLiteral("new\n"));
        const bool created = ResultText::writeLog(dir.path() + QStringLiteral("/y.log"), QStringLiteral("y\n"));
        // The mode is given back before the checks, since a failing check returns at once and
        // QTemporaryDir could not then empty the folder.
        QFile::setPermissions(dir.path(), folderMode);
        QVERIFY(replaced);
        QCOMPARE(readBytes(existing), QByteArray("new\r\n"));
        QVERIFY(!created);
    }

    // One path line and four result lines make five pending lines. Only index 0 counts as a hit
    // line, so the replaced line and the continuation line leave the count at 2.
    void spoolFormatsAndCounts()
    {
        SignalSpool spool(nullptr);
        spool.showSearchResultFile(QStringLiteral("/a.txt"));
        spool.showSearchResult(0, QStringLiteral("/a.txt"), 1, 0, QStringLiteral("one"));
        spool.showSearchResult(0, QStringLiteral("/a.txt"), 5, 3, QStringLiteral("two"));
        spool.showSearchResult(1, QStringLiteral("/a.txt"), 5, 3, QStringLiteral("TWO"));
        spool.showSearchResult(2, QStringLiteral("/a.txt"), 6, 0, QStringLiteral("next"));
        spool.flushStaged();
        QCOMPARE(spool.hitFileCount(), 1);
        QCOMPARE(spool.hitLineCount(), 2);
        QCOMPARE(spool.pendingCount(), 5);

        // takeResults appends to what the vector already holds and returns the number taken. Its
        // limit of 2 leaves three lines, -1 takes the rest and 0 takes none, so out ends with 1 +
        // 2 + 3 = 6 entries.
        QVector<QString> out{QStringLiteral("kept")};
        QCOMPARE(spool.takeResults(out, 2), 2);
        QCOMPARE(out, (QVector<QString>{QStringLiteral("kept"), QStringLiteral("::/a.txt"), QStringLiteral("      1:    1:one")}));
        QCOMPARE(spool.takeResults(out, -1), 3);
        QCOMPARE(out.last(), QStringLiteral("             :next"));
        QCOMPARE(spool.takeResults(out, 0), 0);
        QCOMPARE(out.size(), 6);
        spool.progressFileReport(QStringLiteral("/b.txt"));
        QCOMPARE(spool.currentFile(), QStringLiteral("/b.txt"));
    }

    // A log written run by run is the log of the whole text, wherever the
    // runs are cut (a CR LF between two runs keeps one CR), and holds the
    // lines' own characters (U+00A0 and U+2028 are no blank and no break).
    void logWrittenInRuns()
    {
        // The text mixes a bare LF, CR LF, an LF behind a CR LF, and lone CRs, the last of them at
        // the very end. A bare LF gains a CR, while an existing CR LF and a lone CR stay as they
        // are.
        const QString text = QStringLiteral("::/a.txt\n      1:    1:a\u00a0b\u2028c\r\nx\r\n\n\rtail\r");
        QTemporaryDir dir;
        const QString whole = dir.filePath(QStringLiteral("whole.log"));
        QVERIFY(ResultText::writeLog(whole, text));
        const QByteArray expected = readBytes(whole);
        // The literal is split after \xa0 and \xa8 because a hex escape in C++ takes in every hex
        // digit that follows, and b and c are hex digits.
        QVERIFY(expected.endsWith("a\xc2\xa0" "b\xe2\x80\xa8" "c\r\nx\r\n\r\n\rtail\r"));
        // The first cut visits each position, both ends included, and the second moves on from it
        // in steps of three. Empty runs are covered too, as with cut and second both 0.
        for (int cut = 0; cut <= text.size(); ++cut) {
            for (int second = cut; second <= text.size(); second += 3) {
                const QString path = dir.filePath(QStringLiteral("runs.log"));
                // The writer takes a list of targets. The empty path in it must not count as a
                // failure, since commit has to return an empty list below.
                ResultText::LogWriter log({path, QString()});
                log.append(text.left(cut));
                log.append(text.mid(cut, second - cut));
                log.append(text.mid(second));
                // The size is that of the text handed in, in UTF-16 units. The file is longer,
                // because of the added CRs and the multi-byte characters.
                QCOMPARE(log.size(), qint64(text.size()));
                QVERIFY(log.commit().isEmpty());
                QCOMPARE(readBytes(path), expected);
            }
        }
        // Not committed: the log stays as it was.
        {
            ResultText::LogWriter log({whole});
            log.append(QStringLiteral("other"));
        }
        QCOMPARE(readBytes(whole), expected);
    }

    // A long run is encoded in slices: a slice's end never splits a
    // surrogate pair, nor makes two breaks of a CR LF.
    void logOfLongRunIsWhole_data()
    {
        QTest::addColumn<QString>("middle");
        QTest::addColumn<QByteArray>("middleBytes");
        QTest::newRow("emoji") << QStringLiteral("\U0001F600") << QByteArray("\xf0\x9f\x98\x80");
        QTest::newRow("cr lf") << QStringLiteral("\r\n") << QByteArray("\r\n");
        QTest::newRow("kanji") << QStringLiteral("日本") << QByteArray("\xe6\x97\xa5\xe6\x9c\xac");
    }
    void logOfLongRunIsWhole()
    {
        QFETCH(QString, middle);
        QFETCH(QByteArray, middleBytes);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("long.log"));
        // Each middle is two UTF-16 units long. After 65535 letters they sit at indices 65535 and
        // 65536, on both sides of the 64 Ki mark; 131071 letters do the same at twice that, and
        // 65536 put both units behind the mark.
        for (int before : {64 * 1024 - 1, 64 * 1024, 128 * 1024 - 1}) {
            const QString text = QString(before, QLatin1Char('a')) + middle + QStringLiteral("z\nend");
            ResultText::LogWriter log({path});
            log.append(text);
            QVERIFY(log.commit().isEmpty());
            QCOMPARE(readBytes(path), QByteArray(before, 'a') + middleBytes + "z\r\nend");
        }
    }

    // The text a reader takes in one buffer is the lines takeResults gives,
    // each with a line feed, in order, over several takes: long lines (text
    // and path) come alone, and the buffers used again hold nothing old. A
    // take holds at most maxLines lines, and one line once it would pass maxChars.
    void spoolTextIsTheLines_data()
    {
        // A maxLines of 0 stands for no line limit, and INT_MAX leaves the characters practically
        // unlimited. With maxChars at 1 each take yields a single line, as a take holds at least
        // one line.
        QTest::addColumn<int>("maxLines");
        QTest::addColumn<int>("maxChars");
        QTest::newRow("all") << 0 << INT_MAX;
        QTest::newRow("one line") << 1 << INT_MAX;
        QTest::newRow("two lines") << 2 << INT_MAX;
        QTest::newRow("one character") << 0 << 1;
        QTest::newRow("some characters") << 3 << 20;
    }
    void spoolTextIsTheLines()
    {
        QFETCH(int, maxLines);
        QFETCH(int, maxChars);
        // The text is ten characters over LongLine and the path below three over it, so a hit and
        // a path line both cover the long case.
        const QString longText(PendingLines::LongLine + 10, QLatin1Char('x'));
        const QString longPath = QStringLiteral("/") + QString(PendingLines::LongLine, QLatin1Char('d')) + QStringLiteral("/f");
        // Each round feeds six lines, two paths and four results, and the round number in the
        // first path makes a line left from an earlier round visible.
        auto feed = [&](SignalSpool &spool, int round) {
            spool.showSearchResultFile(QStringLiteral("/a%1.txt").arg(round));
            spool.showSearchResult(0, QString(), 1, 0, QStringLiteral("one 検索"));
            spool.showSearchResult(0, QString(), 123456, 7, longText);
            spool.showSearchResult(1, QString(), 123456, 7, QStringLiteral("ONE"));
            spool.showSearchResultFile(longPath);
            spool.showSearchResult(2, QString(), 9, 0, QString());
            spool.flushStaged();
        };
        // Both spools get the same input. One is read with takeResults and serves as the
        // reference, the other is read as text in pieces.
        SignalSpool lines(nullptr);
        SignalSpool text(nullptr);
        QString expected;
        QString got;
        for (int round = 0; round < 3; ++round) {
            feed(lines, round);
            feed(text, round);
            QVector<QString> out;
            QCOMPARE(lines.takeResults(out, -1), 6);
            for (const QString &line : qAsConst(out))
                expected += line + QLatin1Char('\n');
            int taken = 0;
            QString chunk;
            while (text.pendingCount() > 0) {
                // The same string is emptied and handed in again, so anything kept from an earlier
                // take would end up in got.
                chunk.resize(0);
                const int n = text.waitForText(chunk, 0, maxLines, maxChars);
                QVERIFY(n > 0);
                // The character check below looks for the line feed before the chunk's final one,
                // which gives the length before the last line. For "ab\ncd\n" the search from -2
                // finds index 2, so 3 characters were there when the last line was added.
                QVERIFY(maxLines == 0 || n <= maxLines);
                // The last line was taken while the text was still under maxChars.
                QVERIFY(n == 1 || chunk.lastIndexOf(QLatin1Char('\n'), -2) + 1 < maxChars);
                taken += n;
                got += chunk;
            }
            QCOMPARE(taken, 6);
        }
        QCOMPARE(got, expected);
    }

    // A search through the relay on its own thread, many times over: every
    // line arrives before finished, and each relay goes cleanly.
    void spoolRunsTheEngine()
    {
        // Each of the 20 files has two lines with alpha, which gives the 40 hit lines expected
        // below and, with one path line per file, 60 pending lines.
        QTemporaryDir dir;
        for (int i = 0; i < 20; ++i) {
            QFile f(dir.path() + QStringLiteral("/f%1.txt").arg(i));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("alpha\nbeta alpha\ngamma\n");
        }
        // Arguments of queued calls are copied through the meta type system, so their types must
        // be registered by name before scan is invoked.
        qRegisterMetaType<QVector<int>>("QVector<int>");
        qRegisterMetaType<SearchRequest>("SearchRequest");
        int earlyAborts = 0;
        for (int round = 0; round < 25; ++round) {
            // Created without a parent, because moveToThread refuses an object that has one.
            auto *spool = new SignalSpool(nullptr);
            QThread thread;
            thread.start();
            spool->moveToThread(&thread);
            // Connected before the scan is queued, so even a search that ends at once is recorded.
            QSignalSpy finished(spool, &SignalSpool::finished);
            // Rounds 4, 9, 14, 19 and 24 ask for an abort: five in all, of which at least three
            // must really end aborted.
            const bool abortEarly = round % 5 == 4;
            SearchRequest request;
            request.pathmask = dir.path() + QStringLiteral("/*.txt");
            request.searchlist = QStringList{QStringLiteral("alpha")};
            request.replacelist = QStringList{QString()};
            QVERIFY(QMetaObject::invokeMethod(spool, "scan", Qt::QueuedConnection,
                                              Q_ARG(SearchRequest, request)));
            // Called directly from this thread while the scan call may still wait in the worker's
            // queue, which is how the request can come before the start.
            if (abortEarly)
                spool->abortScan();
            // Not finished.wait(): the signal may come before the wait starts.
            QTRY_VERIFY_WITH_TIMEOUT(finished.count() > 0, 20000);
            QCOMPARE(finished.count(), 1);
            // The first argument of finished tells whether the search was aborted, the second
            // holds the hit lines per pattern.
            const bool aborted = finished.at(0).at(0).toBool();
            if (aborted) {
                QVERIFY(abortEarly);
                ++earlyAborts;
            } else {
                QVERIFY(!aborted);
                QCOMPARE(spool->hitFileCount(), 20);
                QCOMPARE(spool->hitLineCount(), 40);
                QCOMPARE(spool->pendingCount(), 60);
                QCOMPARE(finished.at(0).at(1).value<QVector<int>>(), QVector<int>{40});
            }
            // The thread is ended and waited for before the delete, so that no event of the spool
            // can be running on it while the object is destroyed here.
            thread.quit();
            thread.wait();
            delete spool;
        }
        // An abort asked for before the engine started is not lost (a search
        // that outruns the queued abort may still complete now and then).
        QVERIFY(earlyAborts >= 3);
    }
};

// Sets up a QCoreApplication, which provides the event loop and needs no display.
QTEST_GUILESS_MAIN(TestResultText)
#include "tst_resulttext.moc"
