/*
 * Drives the main window the way a user does, from patterns and path mask to the results view, the
 * status bar and the log on disk, and compares the text shown. Many tests go through runSearch,
 * which fills the fields, clicks the search button and runs the event loop until runflg drops. The
 * file trees made in initTestCase are shared by the tests, as are the settings singleton and the
 * log in the program's folder. The main log may still be being written when a search ends, so
 * tests that read it call waitForSearchLog first.
 */
#include "app/mainwindow.h"
#include "grep/boundedregex.h"
#include "editor/codeedit.h"
#include "editor/deferredlines.h"
#include "grep/resulttext.h"
#include "platform/filenames.h"
#include "replace/replacerun.h"
#include "settings/appsettings.h"

#include <QFile>
#include <QScrollBar>
#include <QStatusBar>
#include <QAbstractItemView>
#include <QCompleter>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCodec>
#include <QTextLayout>
#include <QtTest>

#include <sys/stat.h>

// The window's search from the pattern editor to the results view and the log.
class TestSearch : public QObject
{
    Q_OBJECT

private:
    // Folder of the test program, with a trailing slash: the settings are loaded from it, and
    // torbalo.log is read there.
    QString appdir;
    // A small tree whose hits are known by line and column. New files here can change the counts
    // several tests expect, so tests with special needs build their own folder.
    QTemporaryDir tree;
    // A tree large enough to keep a search busy, used by the abort test.
    QTemporaryDir bigTree;

    // Creates the parent folders first, so a path like /sub/c.txt needs no preparation. The bytes
    // go out untranslated, so the line ends in the file are exactly those in the literal.
    static void writeFile(const QString &path, const QByteArray &bytes)
    {
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    // Runs one search the way the user does and waits for its end.
    static bool runSearch(MainWindow &w, const QString &patterns, const QString &mask)
    {
        w.patternEditor()->setPlainText(patterns);
        w.patternEditor()->document()->setModified(false);
        w.findChild<QComboBox *>(QStringLiteral("le_pathmask"))->setEditText(mask);
        QTest::mouseClick(w.findChild<QPushButton *>(QStringLiteral("pb_doGrep")), Qt::LeftButton);
        // The wait ends as soon as runflg is off, so true means that no search is running, not
        // that one found something. A search refused at the start returns true as well, which
        // noPatternShowsMessageOnly relies on.
        return QTest::qWaitFor([&] { return !w.runflg; }, 30000);
    }

    // A search-only run, in a shown window, over one file of count lines
    // "foo N 日本語", each a hit.
    static bool searchManyLines(MainWindow &w, const QString &folder, int count)
    {
        QByteArray body;
        for (int i = 0; i < count; ++i)
            body += "foo " + QByteArray::number(i) + " 日本語\n";
        writeFile(folder + QStringLiteral("/many.txt"), body);
        w.findChild<QGroupBox *>(QStringLiteral("chkSearch"))->setChecked(true);
        w.show();
        // The order matters: the search starts only once the window is on screen, as results that
        // are coloured or settled while shown need a visible view.
        return QTest::qWaitForWindowExposed(&w)
            && runSearch(w, QStringLiteral("/foo/\n"), folder + QStringLiteral("/*.txt"));
    }

    // Results that end in a line break give an empty last element, which several tests check as
    // the proper end of the text.
    static QStringList resultLines(MainWindow &w)
    {
        return w.resultsEditor()->toPlainText().split(QLatin1Char('\n'));
    }

    // findChild returns null unless both the type and the object name match. The callers use the
    // pointer unchecked, so a widget renamed in the window has to be renamed here too.
    template <typename T> T *child(MainWindow &w, const char *name)
    {
        return w.findChild<T *>(QLatin1String(name));
    }

private slots:
    void initTestCase()
    {
        appdir = QCoreApplication::applicationDirPath() + QLatin1Char('/');
        // Settings left by an earlier run are removed before loading, so the tests start from the
        // defaults.
        QFile::remove(appdir + QStringLiteral("torbalo.ini"));
        AppSettings::instance().load(appdir);
        // Two lines match foo, the last of them twice. The leading tab of the second line serves
        // the column check in searchOnlyResults.
        writeFile(tree.path() + QStringLiteral("/a.txt"), "first line\n\tfoo here\nnothing\nfoo and foo\n");
        // The one file with CR LF line ends; its hit must be shown without a stray CR.
        writeFile(tree.path() + QStringLiteral("/b.cpp"), "int foo = 1;\r\nint bar;\r\n");
        writeFile(tree.path() + QStringLiteral("/sub/c.txt"), "deep foo\n");
        // Shift-JIS with LF: the Japanese hit must be found and shown decoded.
        writeFile(tree.path() + QStringLiteral("/sjis.txt"),
                  QTextCodec::codecForName("Shift-JIS")->fromUnicode(QStringLiteral("日本語の行\nfoo 表示\n")));
        // The .log suffix keeps this file out of the *.txt and *.cpp searches, and so out of their
        // counts.
        writeFile(tree.path() + QStringLiteral("/multi.log"), "foo 10\nline 11\n\nline 13\nline 14\n");
        // Enough work that an abort lands while the search still runs.
        QByteArray body;
        // 1500 files of 2000 lines, each line a hit, make three million hit lines.
        for (int i = 0; i < 2000; ++i)
            body += "some text foo more text " + QByteArray::number(i) + "\n";
        for (int i = 0; i < 1500; ++i)
            writeFile(bigTree.path() + QStringLiteral("/f%1.txt").arg(i), body);
    }

    void searchOnlyResults()
    {
        MainWindow w{QString(), QString()};
        child<QGroupBox>(w, "chkSearch")->setChecked(true);
        // The comment line in the pattern text must neither search nor appear in the summary.
        QVERIFY(runSearch(w, QStringLiteral("# comment\n/foo/\n"), tree.path() + QStringLiteral("/*.txt")));
        const QStringList lines = resultLines(w);
        const QString a = QStringLiteral("::") + tree.path() + QStringLiteral("/a.txt");
        const int at = lines.indexOf(a);
        QVERIFY2(at >= 0, qPrintable(lines.join(QLatin1Char('\n'))));
        // The tab counts as four columns: foo is the second character of the line, yet the
        // expected column is 5. The text itself keeps its tab.
        QCOMPARE(lines.at(at + 1), QStringLiteral("      2:    5:\tfoo here"));
        QCOMPARE(lines.at(at + 2), QStringLiteral("      4:    1:foo and foo"));
        const int s = lines.indexOf(QStringLiteral("::") + tree.path() + QStringLiteral("/sjis.txt"));
        QVERIFY(s >= 0);
        QCOMPARE(lines.at(s + 1), QStringLiteral("      2:    1:foo 表示"));
        // Without the sub-folder option the file under sub must stay out, although its name fits
        // the mask.
        QVERIFY(!lines.contains(QStringLiteral("::") + tree.path() + QStringLiteral("/sub/c.txt")));
        // Lines are counted, not occurrences: two in a.txt and one in sjis.txt make 3, although
        // the last line of a.txt holds foo twice.
        QVERIFY(lines.contains(QStringLiteral("foo : 3")));
        QVERIFY(lines.contains(QStringLiteral("該当ファイル数 2")));
        QVERIFY(lines.contains(QStringLiteral("該当行数 3")));
        // The time is the last line before the empty one. Its value changes from run to run, so
        // only the label is compared.
        QVERIFY(lines.at(lines.size() - 2).startsWith(QStringLiteral("処理時間: ")));
        QCOMPARE(lines.last(), QString());

        QVERIFY(w.previewflg);
        QVERIFY(w.replaceflg);
        QVERIFY(child<QPushButton>(w, "pb_doGrep")->isEnabled());
        // After a search-only run there is nothing to replace, so the button stays disabled. Its
        // caption, which reads 中止 during a run, must be back to the normal one.
        QVERIFY(!child<QPushButton>(w, "pb_doReplace")->isEnabled());
        QCOMPARE(child<QPushButton>(w, "pb_doReplace")->text(), QStringLiteral("(&X)置換実行"));
        QCOMPARE(child<QTabWidget>(w, "tabWidget")->currentIndex(), 1);

        // The log may still be being written when runflg drops, so it is read only after this
        // wait.
        w.waitForSearchLog();
        QFile log(appdir + QStringLiteral("torbalo.log"));
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QByteArray bytes = log.readAll();
        QVERIFY(bytes.contains("\r\n"));
        // Equal counts mean that each line feed in the log has its carriage return.
        QCOMPARE(bytes.count('\n'), bytes.count("\r\n"));
        QVERIFY(QString::fromLocal8Bit(bytes).contains(QStringLiteral("foo 表示")));
        w.resultsEditor()->document()->setModified(false);
    }

    // The results are coloured where they are shown, not line by line as
    // they are appended (that cost a text layout per line: seconds and
    // hundreds of MB on large results); appended lines are no undo step.
    void resultsColouredWhereShown()
    {
        QTemporaryDir many;
        MainWindow w{QString(), QString()};
        // 3000 hits give a path line at block 0 and the hits at blocks 1 to 3000.
        QVERIFY(searchManyLines(w, many.path(), 3000));
        CodeEdit *results = w.resultsEditor();
        // Undo must stay switched on for the user's own edits, while the lines added by the search
        // leave nothing to undo.
        QVERIFY(results->isUndoRedoEnabled());
        QVERIFY(!results->document()->isUndoAvailable());
        results->verticalScrollBar()->setValue(0);
        // repaint paints before it returns, unlike update, so formats set while painting are there
        // when the next check reads them.
        results->viewport()->repaint();
        // Reads the formats laid over the block's layout, which is where colouring appears without
        // changing the document's text.
        auto coloured = [&](int block) {
            return !results->document()->findBlockByNumber(block).layout()->formats().isEmpty();
        };
        QVERIFY(coloured(0));   // the file line
        QVERIFY(coloured(1));   // its number and the word found
        // A block far below the visible part must still be plain, or the colouring has run over
        // lines nobody has looked at.
        QVERIFY(!coloured(2500));
        results->verticalScrollBar()->setValue(2990);   // a plain text view scrolls by lines
        results->viewport()->repaint();
        QVERIFY(coloured(2995));
    }

    // A large result is shown before the results' document holds it; once
    // the window is idle the document holds every line, as the log does.
    void largeResultSettlesWhenIdle()
    {
        QTemporaryDir many;
        MainWindow w{QString(), QString()};
        QVERIFY(searchManyLines(w, many.path(), 5000));
        // Found by type alone, as the window's object that holds lines back from the document.
        auto *backlog = w.findChild<DeferredLines *>();
        // Waiting with the event loop running gives the window the idle time it needs to move the
        // held lines into the document.
        QTRY_VERIFY_WITH_TIMEOUT(!backlog->isHolding(), 20000);
        // Not through resultsEditor(), which would settle them itself.
        const QTextDocument *doc = qobject_cast<CodeEdit *>(backlog->parent())->document();
        // Lines that arrive late must count neither as an edit nor as an undo step.
        QVERIFY(!doc->isModified());
        QVERIFY(!doc->isUndoAvailable());
        QCOMPARE(doc->findBlockByNumber(5000).text(), QStringLiteral("   5000:    1:foo 4999 日本語"));
        w.waitForSearchLog();
        QFile log(appdir + QStringLiteral("torbalo.log"));
        QVERIFY(log.open(QIODevice::ReadOnly));
        QStringList blocks;
        // The document is read block by block, so the comparison covers every line it holds, the
        // summary and the empty last block included.
        for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
            blocks << b.text();
        QCOMPARE(QString::fromUtf8(log.readAll()), blocks.join(QStringLiteral("\r\n")));
    }

    void replaceModeAndSubfolders()
    {
        MainWindow w{QString(), QString()};
        child<QCheckBox>(w, "chk_subdir")->setChecked(true);
        // The word option turns foo into \bfoo\b, and that is the form the summary names below.
        child<QCheckBox>(w, "chk_word")->setChecked(true);
        // The second mask has no folder of its own and applies to the folder of the first, which
        // is how b.cpp is found.
        QVERIFY(runSearch(w, QStringLiteral("s/foo/baz/\n"), tree.path() + QStringLiteral("/*.txt *.cpp")));
        const QStringList lines = resultLines(w);
        const int c = lines.indexOf(QStringLiteral("::") + tree.path() + QStringLiteral("/sub/c.txt"));
        QVERIFY(c >= 0);
        QCOMPARE(lines.at(c + 1), QStringLiteral("      1:    6:deep foo"));
        // Outside search-only mode each hit is followed by the line as it would read after the
        // replacement; the file itself is not changed by the search.
        QCOMPARE(lines.at(c + 2), QStringLiteral("             :deep baz"));
        const int b = lines.indexOf(QStringLiteral("::") + tree.path() + QStringLiteral("/b.cpp"));
        QCOMPARE(lines.at(b + 2), QStringLiteral("             :int baz = 1;"));
        // Two lines in a.txt and one each in sjis.txt, sub/c.txt and b.cpp make 5.
        QVERIFY(lines.contains(QStringLiteral("\\bfoo\\b : 5")));
        QVERIFY(lines.contains(QStringLiteral("該当行数 5")));
        QVERIFY(child<QPushButton>(w, "pb_doReplace")->isEnabled());
        w.resultsEditor()->document()->setModified(false);
    }

    // A name in Shift-JIS or EUC-JP is shown readable in the results, and
    // the replace finds the file from what the results show.
    void foreignNamesShownReadable()
    {
        // Installed before any of the names below is built, because the conversions between bytes
        // and paths depend on it.
        Platform::installFileNameCodec();
        QTemporaryDir dir;
        // The folder's own name is taken as bytes, so that the foreign bytes can be appended
        // without passing through a text encoding.
        const QByteArray base = QFile::encodeName(dir.path());
        QVERIFY(QDir().mkdir(Platform::pathFromBytes(base + "/\xC5\xEC\xB5\xFE")));   // "東京" in EUC-JP
        const QString sjis = Platform::pathFromBytes(base + "/\x93\xFA\x96\x7B.txt");   // "日本.txt" in Shift-JIS
        // Here only the folder part is foreign, which checks that a path is made readable part by
        // part and not just in its file name.
        const QString inEuc = Platform::pathFromBytes(base + "/\xC5\xEC\xB5\xFE/a.txt");
        writeFile(sjis, "foo 1\n");
        writeFile(inEuc, "foo 2\n");
        MainWindow w{QString(), QString()};
        child<QCheckBox>(w, "chk_subdir")->setChecked(true);
        QVERIFY(runSearch(w, QStringLiteral("/foo/bar/\n"), dir.path() + QStringLiteral("/*.txt")));
        const QStringList lines = resultLines(w);
        QVERIFY2(lines.contains(QStringLiteral("::") + dir.path() + QStringLiteral("/日本.txt")), qPrintable(lines.join('\n')));
        QVERIFY(lines.contains(QStringLiteral("::") + dir.path() + QStringLiteral("/東京/a.txt")));
        // The shown text is parsed back the way a replace does it. The result must be the paths
        // that pathFromBytes gave, not the readable names on display.
        QStringList paths;
        for (const ResultFile &f : ReplaceRun::parseResults(w.resultsEditor()->toPlainText()))
            paths << f.path;
        QStringList expected{inEuc, sjis};
        // Both lists are sorted, because the order in which the files are found is not part of the
        // check.
        paths.sort();
        expected.sort();
        QCOMPARE(paths, expected);
        w.resultsEditor()->document()->setModified(false);
    }

    void multiLineOutput()
    {
        MainWindow w{QString(), QString()};
        child<QGroupBox>(w, "chkSearch")->setChecked(true);
        child<QGroupBox>(w, "chkLine")->setChecked(true);
        child<QSpinBox>(w, "spnLine")->setValue(3);
        child<QCheckBox>(w, "chkRetLine")->setChecked(true);
        QVERIFY(runSearch(w, QStringLiteral("/foo 10/"), tree.path() + QStringLiteral("/*.log")));
        const QStringList lines = resultLines(w);
        const int m = lines.indexOf(QStringLiteral("::") + tree.path() + QStringLiteral("/multi.log"));
        QVERIFY(m >= 0);
        // The hit line keeps its number and column (it printed as a
        // continuation line, and the summary said 該当行数 0).
        QCOMPARE(lines.mid(m + 1, 4), (QStringList{QStringLiteral("      1:    1:foo 10"),
                                                   QStringLiteral("             :line 11"),
                                                   QStringLiteral("             :"),
                                                   QString(49, QLatin1Char('-'))}));
        // The two continuation lines do not count as hits.
        QVERIFY(lines.contains(QStringLiteral("該当行数 1")));
        w.resultsEditor()->document()->setModified(false);
    }

    // Options of a group box that is not ticked leaked into the search: with
    // "検索のみ" off and "結果を複数行出力する" on, no hit line was shown.
    void hiddenOptionsDoNotLeak()
    {
        MainWindow w{QString(), QString()};
        // The first run, with the group box off and its options untouched, is the reference for
        // the second.
        child<QGroupBox>(w, "chkSearch")->setChecked(false);
        QVERIFY(runSearch(w, QStringLiteral("/foo 10/bar/"), tree.path() + QStringLiteral("/multi.log")));
        QStringList plain = resultLines(w);
        w.resultsEditor()->document()->setModified(false);

        child<QGroupBox>(w, "chkSearch")->setChecked(true);
        child<QGroupBox>(w, "chkLine")->setChecked(true);
        child<QCheckBox>(w, "chk_mfind")->setChecked(true);
        // The options inside keep their ticks when the box is switched off again, which is the
        // state under test.
        child<QGroupBox>(w, "chkSearch")->setChecked(false);
        QVERIFY(runSearch(w, QStringLiteral("/foo 10/bar/"), tree.path() + QStringLiteral("/multi.log")));
        QStringList hidden = resultLines(w);
        w.resultsEditor()->document()->setModified(false);
        // The elapsed time differs between the two runs, so its line is taken out of both. indexOf
        // with a QRegExp wants the whole line to match, hence the trailing .* in the pattern.
        const QRegExp elapsed(QStringLiteral("^処理時間: .*"));
        plain.removeAll(plain.value(plain.indexOf(elapsed)));
        hidden.removeAll(hidden.value(hidden.indexOf(elapsed)));
        // Makes sure the reference really shows a replaced line, so that the comparison is not
        // between two results that both lack it.
        QVERIFY(plain.contains(QStringLiteral("             :bar")));
        QCOMPARE(hidden, plain);
    }

    // A bare folder searched no file; it means every file in that folder.
    void bareFolderSearchesEveryFile()
    {
        MainWindow w{QString(), QString()};
        child<QGroupBox>(w, "chkSearch")->setChecked(true);
        // The path is given without slash or mask; finding a .txt and a .cpp file shows that no
        // suffix is favoured.
        QVERIFY(runSearch(w, QStringLiteral("/foo/"), tree.path()));
        const QStringList lines = resultLines(w);
        QVERIFY(lines.contains(QStringLiteral("::") + tree.path() + QStringLiteral("/a.txt")));
        QVERIFY(lines.contains(QStringLiteral("::") + tree.path() + QStringLiteral("/b.cpp")));
        w.resultsEditor()->document()->setModified(false);
    }

    // A missing folder and a broken pattern line ended as "0 files, 0 lines"
    // with no word of why.
    void problemsAreShown()
    {
        MainWindow w{QString(), QString()};
        child<QGroupBox>(w, "chkSearch")->setChecked(true);
        const QString missing = tree.path() + QStringLiteral("/none/*.txt");
        QVERIFY(runSearch(w, QStringLiteral("/foo/"), missing));
        // The reason comes first, before any summary, and names the folder without the mask.
        QCOMPARE(resultLines(w).first(),
                 QStringLiteral("フォルダが見つかりません: ") + tree.path() + QStringLiteral("/none/"));
        QVERIFY(w.statusBar()->currentMessage().startsWith(QStringLiteral("フォルダが見つかりません")));
        // A mask that led nowhere must not be offered again in the history.
        QVERIFY(!AppSettings::instance().pathhistory.contains(missing));

        // A broken line is left out and named; the other lines still search.
        QVERIFY(runSearch(w, QStringLiteral("/fo(o/\n/foo/"), tree.path() + QStringLiteral("/*.txt")));
        // The opening bracket in fo(o is not closed, so that line is no valid expression, while
        // /foo/ still finds its usual three lines.
        QStringList lines = resultLines(w);
        QVERIFY2(lines.contains(QStringLiteral("foo : 3")), qPrintable(lines.join("\n")));
        QVERIFY(lines.contains(ResultText::invalidPatternText(QStringLiteral("fo(o"))));
        // The added note must not displace the empty line that ends the results.
        QCOMPARE(lines.last(), QString());
        w.resultsEditor()->document()->setModified(false);
    }

    // Files over the size limit were skipped without a trace, then counted
    // but not named: the user could not tell which of them might hold hits.
    void sizeSkippedFilesCounted()
    {
        QTemporaryDir dir;
        // Both files contain foo, so a count of one hit file shows that the large one, 1100004
        // bytes long, was really left out.
        writeFile(dir.filePath(QStringLiteral("big.txt")), "foo\n" + QByteArray(1100000, 'x'));
        writeFile(dir.filePath(QStringLiteral("small.txt")), "foo\n");
        MainWindow w{QString(), QString()};
        child<QGroupBox>(w, "chkSearch")->setChecked(true);
        QVERIFY(runSearch(w, QStringLiteral("/foo/"), dir.path() + QStringLiteral("/*.txt")));
        const QStringList lines = resultLines(w);
        QVERIFY(lines.contains(QStringLiteral("該当ファイル数 1")));
        const int count = lines.indexOf(QStringLiteral("サイズ上限(bigsize)を超えて検索しなかったファイル数 1"));
        QVERIFY2(count >= 0, qPrintable(lines.join(QLatin1Char('\n'))));
        // The path follows directly under the count, indented, with the reason behind it.
        QCOMPARE(lines.value(count + 1), QStringLiteral("  %1: サイズ上限(bigsize)を超えています").arg(dir.filePath(QStringLiteral("big.txt"))));
        w.resultsEditor()->document()->setModified(false);
    }

    // Beyond the first of a kind, the left-out paths are counted.
    void manySkippedPathsNamedInPart()
    {
        QTemporaryDir dir;
        // Three more than the number that is named one by one, so the closing line has a known
        // remainder to report.
        const int fifos = ResultText::NamedSkipped + 3;
        // Named pipes stand in for things that are not regular files. Opening one for reading
        // normally blocks until a writer comes, so the search has to pass them by. The three-digit
        // numbers make the names sort in numeric order.
        for (int i = 0; i < fifos; ++i)
            QCOMPARE(mkfifo(QFile::encodeName(dir.filePath(QStringLiteral("p%1.txt").arg(i, 3, 10, QLatin1Char('0')))).constData(), 0600), 0);
        MainWindow w{QString(), QString()};
        child<QGroupBox>(w, "chkSearch")->setChecked(true);
        QVERIFY(runSearch(w, QStringLiteral("/foo/"), dir.path() + QStringLiteral("/*.txt")));
        const QStringList lines = resultLines(w);
        QVERIFY2(lines.contains(QStringLiteral("通常のファイルでないため検索しなかったもの %1").arg(fifos)),
                 qPrintable(lines.join(QLatin1Char('\n'))));
        const QString reason = ResultText::skipReasonText(SkipReason::NotRegular);
        // One line for each named path, plus the closing line that counts the remaining three and
        // carries the same reason.
        QCOMPARE(lines.filter(QStringLiteral(": ") + reason).size(), ResultText::NamedSkipped + 1);
        QVERIFY(lines.contains(QStringLiteral("  %1: %2").arg(dir.filePath(QStringLiteral("p000.txt")), reason)));
        QVERIFY(lines.contains(ResultText::moreSkippedText(3, SkipReason::NotRegular)));
        w.resultsEditor()->document()->setModified(false);
    }

    // A list file's folder entry was dropped silently without the sub-folder
    // option: one file found instead of five, and no word why.
    void listFolderEntryNeedsSubfolders_data()
    {
        QTest::addColumn<bool>("subdir");
        QTest::addColumn<int>("hitFiles");
        QTest::newRow("without sub-folders") << false << 1;
        QTest::newRow("with sub-folders") << true << 3;
    }
    void listFolderEntryNeedsSubfolders()
    {
        QFETCH(bool, subdir);
        QFETCH(int, hitFiles);
        QTemporaryDir dir;
        writeFile(dir.filePath(QStringLiteral("one.txt")), "foo\n");
        writeFile(dir.filePath(QStringLiteral("src/a.txt")), "foo\n");
        writeFile(dir.filePath(QStringLiteral("src/b.txt")), "foo\n");
        const QString entry = dir.filePath(QStringLiteral("src/*.txt"));
        // The list is an ini file whose files key holds the entries separated by commas: one plain
        // file and one folder with a mask.
        writeFile(dir.filePath(QStringLiteral("list.ini")),
                  QStringLiteral("[General]\nfiles=%1, %2\n").arg(dir.filePath(QStringLiteral("one.txt")), entry).toUtf8());
        MainWindow w{QString(), QString()};
        child<QGroupBox>(w, "chkSearch")->setChecked(true);
        child<QCheckBox>(w, "chk_subdir")->setChecked(subdir);
        // A leading @ in the path field names a list file instead of a mask.
        QVERIFY(runSearch(w, QStringLiteral("/foo/"), QLatin1Char('@') + dir.filePath(QStringLiteral("list.ini"))));
        const QStringList lines = resultLines(w);
        QVERIFY2(lines.contains(QStringLiteral("該当ファイル数 %1").arg(hitFiles)), qPrintable(lines.join(QLatin1Char('\n'))));
        // The note about the dropped entry must appear exactly when the option is off, so a search
        // that covers everything shows no warning.
        QCOMPARE(lines.contains(ResultText::listFolderSkippedText(entry)), !subdir);
        w.resultsEditor()->document()->setModified(false);
    }

    // A line a pattern gave up on is counted and named in the summary, and
    // the search ends at once instead of backtracking for minutes.
    void runawayPatternNamed()
    {
        QTemporaryDir dir;
        // The first line has 100000 letters a and neither b nor c, so the nested repeats in the
        // pattern have a huge number of ways to fail. The second line matches, which shows that
        // the search goes on after giving up on one line.
        writeFile(dir.filePath(QStringLiteral("a.txt")), QByteArray(100000, 'a') + "\naab\n");
        MainWindow w{QString(), QString()};
        child<QGroupBox>(w, "chkSearch")->setChecked(true);
        QVERIFY(runSearch(w, QStringLiteral("/(a*)*[bc]/"), dir.path() + QStringLiteral("/*.txt")));
        const QStringList lines = resultLines(w);
        QVERIFY(lines.contains(QStringLiteral("該当行数 1")));
        QVERIFY(lines.contains(QStringLiteral("正規表現が複雑すぎるため検索できなかった行数 1")));
        QVERIFY(lines.contains(QStringLiteral("  %1:1: この行は正規表現が複雑すぎるため検索できませんでした")
                                   .arg(dir.filePath(QStringLiteral("a.txt")))));
        w.resultsEditor()->document()->setModified(false);
    }

    void noPatternShowsMessageOnly()
    {
        MainWindow w{QString(), QString()};
        // Text from an earlier search, there to show that a refused start does not clear the view.
        w.resultsEditor()->setPlainText(QStringLiteral("old results"));
        QString shown;
        // The parse services the event loop, so wait for the box to appear.
        QTimer closer;
        // The message box is modal and runs its own event loop, so the test cannot go on until it
        // is closed. The timer fires inside that loop, notes the text and accepts the box.
        connect(&closer, &QTimer::timeout, [&] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                shown = box->text();
                box->accept();
            }
        });
        closer.start(20);
        // A comment, a blank line and a line that starts with neither a slash nor an s: none of
        // them is a pattern.
        QVERIFY(runSearch(w, QStringLiteral("# nothing\n\nabc\n"), tree.path() + QStringLiteral("/*.txt")));
        QCOMPARE(shown, QStringLiteral("検索パターン(/検索文字列/置換文字列/で)を入力してください"));
        QCOMPARE(w.resultsEditor()->toPlainText(), QStringLiteral("old results"));
        // The window must stay on the pattern tab, where the user has to correct the input.
        QCOMPARE(child<QTabWidget>(w, "tabWidget")->currentIndex(), 0);
        QVERIFY(child<QPushButton>(w, "pb_doGrep")->isEnabled());
        QCOMPARE(child<QPushButton>(w, "pb_doReplace")->text(), QStringLiteral("(&X)置換実行"));
        w.resultsEditor()->document()->setModified(false);
    }

    void abortGivesBanner_data()
    {
        QTest::addColumn<bool>("byEscape");
        QTest::newRow("escape") << true;
        QTest::newRow("abort button") << false;
    }
    void abortGivesBanner()
    {
        QFETCH(bool, byEscape);
        MainWindow w{QString(), QString()};
        w.show();
        w.patternEditor()->setPlainText(QStringLiteral("/foo/"));
        w.patternEditor()->document()->setModified(false);
        child<QComboBox>(w, "le_pathmask")->setEditText(bigTree.path() + QStringLiteral("/*.*"));
        QTest::mouseClick(child<QPushButton>(w, "pb_doGrep"), Qt::LeftButton);
        // The click returns while the search goes on in the background, so the running state can
        // be checked right after it.
        QVERIFY(w.runflg);
        // During a run the replace button serves as the abort button, which is why the second row
        // clicks it.
        QCOMPARE(child<QPushButton>(w, "pb_doReplace")->text(), QStringLiteral("中止"));
        if (byEscape)
            QTest::keyClick(&w, Qt::Key_Escape);
        else
            QTest::mouseClick(child<QPushButton>(w, "pb_doReplace"), Qt::LeftButton);
        QVERIFY(w.abortflg);
        // The search button becoming enabled marks the end here, as that is when the user can
        // start again.
        QVERIFY(QTest::qWaitFor([&] { return child<QPushButton>(w, "pb_doGrep")->isEnabled(); }, 30000));
        const QStringList lines = resultLines(w);
        const int banner = lines.indexOf(QStringLiteral("/////////////////////// 中止しました ///////////////////////////"));
        QVERIFY(banner >= 0);
        // The rule opens the per-pattern counts of a completed search, and an aborted one has
        // none.
        QVERIFY(!lines.contains(QString(49, QLatin1Char('-'))));
        // A plain aborted summary has five lines: banner, files, lines, time and the empty end. If
        // the results reach beyond banner + 4, the line at that place must be the count of hits
        // not shown.
        QVERIFY(lines.at(banner + 1).startsWith(QStringLiteral("該当ファイル数 ")));
        // Lines found but no longer shown after the stop are counted, not appended.
        if (banner + 5 < lines.size())
            QVERIFY(lines.at(banner + 4).startsWith(QStringLiteral("中止したため表示しなかった結果行数 ")));
        QCOMPARE(lines.last(), QString());
        QVERIFY(!w.runflg);
        w.resultsEditor()->document()->setModified(false);
    }

    // A pattern only the backtracking matcher can take needs seconds on one
    // long line and cannot be cut short: the window gives the search up at
    // once, and the engine is deleted when it has finished the line.
    void stopDuringOneLongMatch()
    {
        const QString pattern = QStringLiteral("(a*)*[\\W]c");
        // Guards the premise of the test: if the bounded matcher could take this pattern, the line
        // would be dealt with quickly and there would be nothing to interrupt.
        QVERIFY(!BoundedRegex(pattern, false).isUsable());
        QTemporaryDir dir;
        // The pattern wants a non-word character before the c. The line has none, so the matcher
        // tries its many ways through 12000 letters before it fails.
        writeFile(dir.filePath(QStringLiteral("long.txt")), QByteArray(12000, 'a') + "c\n");
        MainWindow w{QString(), QString()};
        w.show();
        w.patternEditor()->setPlainText(QLatin1Char('/') + pattern + QLatin1Char('/'));
        w.patternEditor()->document()->setModified(false);
        child<QComboBox>(w, "le_pathmask")->setEditText(dir.path() + QStringLiteral("/*.txt"));
        child<QGroupBox>(w, "chkSearch")->setChecked(true);
        QTest::mouseClick(child<QPushButton>(w, "pb_doGrep"), Qt::LeftButton);
        QVERIFY(w.runflg);
        QTest::qWait(300);   // the engine is inside the line
        QTest::keyClick(&w, Qt::Key_Escape);
        // Five seconds is the limit for the window to be free again, while the engine is given up
        // to two minutes further down.
        QVERIFY(QTest::qWaitFor([&] { return child<QPushButton>(w, "pb_doGrep")->isEnabled(); }, 5000));
        QVERIFY(resultLines(w).contains(QStringLiteral("/////////////////////// 中止しました ///////////////////////////")));
        // The window did not wait for the line: its engine is still at it.
        QCOMPARE(w.retiredSearchCount(), 1);
        // A new search runs meanwhile.
        w.patternEditor()->setPlainText(QStringLiteral("/c$/"));
        w.patternEditor()->document()->setModified(false);
        QTest::mouseClick(child<QPushButton>(w, "pb_doGrep"), Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([&] { return child<QPushButton>(w, "pb_doGrep")->isEnabled(); }, 30000));
        QVERIFY(resultLines(w).contains(QStringLiteral("該当行数 1")));
        // The given-up engine is counted until it has finished its line; only when the count is
        // back to 0 is nothing left running.
        QVERIFY(QTest::qWaitFor([&] { return w.retiredSearchCount() == 0; }, 120000));
        QVERIFY(!MainWindow::searchLeftRunning());
        w.resultsEditor()->document()->setModified(false);
    }

    void pathHistoryIsBoundedAndUnique()
    {
        // The settings are shared by the whole program, so the history other tests have filled is
        // cleared first.
        AppSettings &s = AppSettings::instance();
        s.pathhistory.clear();
        // 60 entries are more than the 50 the history may keep.
        for (int i = 0; i < 60; ++i)
            s.pathhistory << QStringLiteral("/old/%1/*.txt").arg(i);
        const QString older = tree.path() + QStringLiteral("/*.txt");   // a path that exists
        // The path starts out in the middle of the list, so searching it has to move the old entry
        // instead of adding a second one.
        s.pathhistory[7] = older;
        MainWindow w{QString(), QString()};
        child<QGroupBox>(w, "chkSearch")->setChecked(true);
        const QString mask = tree.path() + QStringLiteral("/*.cpp");
        QVERIFY(runSearch(w, QStringLiteral("/foo/"), older));
        QVERIFY(runSearch(w, QStringLiteral("/foo/"), mask));
        // The same mask is searched twice in a row and must still appear once, at the front, with
        // the earlier search behind it.
        QVERIFY(runSearch(w, QStringLiteral("/foo/"), mask));
        QCOMPARE(s.pathhistory.first(), mask);
        QCOMPARE(s.pathhistory.at(1), older);
        QCOMPARE(s.pathhistory.count(mask), 1);
        QVERIFY(s.pathhistory.size() <= 50);
        auto *combo = child<QComboBox>(w, "le_pathmask");
        // The drop-down has to show the same list as the settings, in the same order.
        QCOMPARE(combo->count(), s.pathhistory.size());
        QCOMPARE(combo->itemText(0), mask);
        w.resultsEditor()->document()->setModified(false);
    }

    // With the history popup open, the popup handed Return past the window's
    // key handling: the first Return only closed it and searched nothing.
    void returnWithHistoryPopupStarts()
    {
        const QString mask = tree.path() + QStringLiteral("/*.txt");
        MainWindow w{QString(), QString()};
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // Typing and the completer's popup depend on keyboard focus, which needs an active window.
        QApplication::setActiveWindow(&w);
        child<QGroupBox>(w, "chkSearch")->setChecked(true);
        // An earlier search puts a longer path into the history.
        QVERIFY(runSearch(w, QStringLiteral("/foo/"), mask + QStringLiteral(" *.cpp")));
        w.resultsEditor()->clear();
        auto *combo = child<QComboBox>(w, "le_pathmask");
        combo->clearEditText();
        combo->lineEdit()->setFocus();
        // The typed mask is the beginning of the longer entry just searched, so the completer has
        // something to offer and opens its popup.
        QTest::keyClicks(combo->lineEdit(), mask);
        QAbstractItemView *popup = combo->completer()->popup();
        QTRY_VERIFY(popup->isVisible());
        // Sent to the popup, since an open popup receives the keys before the line edit does.
        QTest::keyClick(popup, Qt::Key_Return);
        QVERIFY(w.runflg);
        QVERIFY(QTest::qWaitFor([&] { return !w.runflg; }, 30000));
        QVERIFY(resultLines(w).contains(QStringLiteral("::") + tree.path() + QStringLiteral("/a.txt")));
        // b.cpp matches only the longer entry, so its absence shows that the typed text was
        // searched and not the suggestion.
        QVERIFY(!resultLines(w).contains(QStringLiteral("::") + tree.path() + QStringLiteral("/b.cpp")));
        w.resultsEditor()->document()->setModified(false);
    }

    // The headless front end prints what the view holds for the same search.
    void headlessFrontEndMatchesView()
    {
        MainWindow w{QString(), QString()};
        child<QCheckBox>(w, "chk_subdir")->setChecked(true);
        const QString mask = tree.path() + QStringLiteral("/*.txt *.cpp");
        QVERIFY(runSearch(w, QStringLiteral("/foo/bar/\n/int/"), mask));
        QProcess grep;
        // TORBALO_GREP is a string literal set by the build, naming the program to start. Each -e
        // passes one pattern line, in the order used in the window.
        grep.start(QStringLiteral(TORBALO_GREP), {QStringLiteral("-r"), QStringLiteral("-R"), QStringLiteral("-e"),
                                                   QStringLiteral("/foo/bar/"), QStringLiteral("-e"),
                                                   QStringLiteral("/int/"), mask});
        QVERIFY(grep.waitForFinished(60000));
        QCOMPARE(grep.exitCode(), 0);
        // The elapsed time is the one line that may differ between two equal searches, so it is
        // dropped on both sides.
        auto withoutTime = [](QStringList lines) {
            QStringList kept;
            for (const QString &l : lines) {
                if (!l.startsWith(QStringLiteral("処理時間: ")))
                    kept << l;
            }
            return kept;
        };
        // Files are walked in parallel, so compare each file's block, not the order of files.
        auto blocks = [](const QStringList &lines) {
            // Lines are grouped under the latest path line. The rule of dashes starts a group of
            // its own, or the summary would join the block of whichever file came last. Anything
            // before the first header goes under the empty key.
            QMap<QString, QStringList> map;
            QString file;
            for (const QString &l : lines) {
                if (l.startsWith(QStringLiteral("::")) || l == QString(49, QLatin1Char('-')))
                    file = l;
                map[file] << l;
            }
            return map;
        };
        const QStringList view = withoutTime(resultLines(w));
        const QStringList printed = withoutTime(QString::fromUtf8(grep.readAllStandardOutput()).split(QLatin1Char('\n')));
        QCOMPARE(blocks(printed), blocks(view));
        QCOMPARE(printed.size(), view.size());
        w.resultsEditor()->document()->setModified(false);
    }

    void logCopyBesideDocument()
    {
        QTemporaryDir docs;
        const QString doc = docs.path() + QStringLiteral("/rules.txt");
        writeFile(doc, "/foo/\n");
        // Opening the window with a document loads its pattern and sets the place of the log copy,
        // beside the document.
        MainWindow w{doc, QString()};
        child<QGroupBox>(w, "chkSearch")->setChecked(true);
        // Filled in by hand and not through runSearch, which would replace the pattern text that
        // came from the document.
        w.findChild<QComboBox *>(QStringLiteral("le_pathmask"))->setEditText(tree.path() + QStringLiteral("/*.cpp"));
        QTest::mouseClick(child<QPushButton>(w, "pb_doGrep"), Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([&] { return !w.runflg; }, 30000));
        QFile copy(docs.path() + QStringLiteral("/rules.log"));
        QVERIFY(copy.open(QIODevice::ReadOnly));
        // The hit must be in the copy with CR LF, as in the main log.
        QVERIFY(copy.readAll().contains("int foo = 1;\r\n"));
        QFile original(doc);
        QVERIFY(original.open(QIODevice::ReadOnly));
        // The search writes beside the document and must leave the document itself as it was.
        QCOMPARE(original.readAll(), QByteArray("/foo/\n"));
        w.resultsEditor()->document()->setModified(false);
    }

    // A log copy that could not be written was left out silently while the
    // status bar still said it had been saved.
    void logStatus_data()
    {
        QTest::addColumn<bool>("blocked");
        QTest::newRow("written") << false;
        QTest::newRow("folder in the way") << true;
    }
    void logStatus()
    {
        QFETCH(bool, blocked);
        QTemporaryDir docs;
        const QString doc = docs.path() + QStringLiteral("/rules.txt");
        const QString log = docs.path() + QStringLiteral("/rules.log");
        writeFile(doc, "/foo/\n");
        // A folder that already bears the log's name makes the copy fail while the search itself
        // goes through.
        if (blocked)
            QVERIFY(QDir().mkdir(log));
        MainWindow w{doc, QString()};
        child<QGroupBox>(w, "chkSearch")->setChecked(true);
        QVERIFY(runSearch(w, QStringLiteral("/foo/\n"), tree.path() + QStringLiteral("/*.cpp")));
        // On failure the message names the path that could not be written; the general success
        // text appears only when the copy is there.
        QCOMPARE(w.statusBar()->currentMessage(),
                 blocked ? ResultText::logFailedText(log) : ResultText::logWrittenText());
        w.resultsEditor()->document()->setModified(false);
    }
};

// Sets up a full QApplication, which the windows and the simulated mouse and keyboard input need.
QTEST_MAIN(TestSearch)
#include "tst_search.moc"
