/*
 * Drives a real MainWindow through search, replace and undo on files in temporary folders, and
 * compares the resulting bytes, message texts and widget states with the expected ones. A test
 * writes its files, calls runSearch to fill the results view, and from there replace or
 * undoFromMenu click through the window while a timer answers the modal boxes that would otherwise
 * block the test. Replaces are recorded in journals under the program folder's log directory,
 * which the tests share along with the AppSettings singleton. A test that needs its own journal
 * therefore asks for the latest one right after its replace. The largest test runs the same job
 * through the command-line program and demands identical trees.
 */
#include "app/mainwindow.h"
#include "documentfixtures.h"
#include "editor/codeedit.h"
#include "editor/deferredlines.h"
#include "grep/textencoding.h"
#include "replace/replacejournal.h"
#include "replace/replacemessages.h"
#include "replace/undomessages.h"
#include "settings/appsettings.h"

#include <QDirIterator>
#include <QFile>
#include <QMessageBox>
#include <QProcess>
#include <QProgressBar>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCodec>
#include <QtTest>

using namespace DocumentFixtures;

// The window's replace: from the results view to the files, the completion
// box and the state afterwards.
class TestReplaceWindow : public QObject
{
    Q_OBJECT

private:
    // The test program's folder with a trailing slash, set in initTestCase. File names are
    // appended to it directly, and the journals are looked up in the log folder below it.
    QString appdir;

    // Looks a widget up by its object name, so renaming one in the form breaks the tests at run
    // time, not at compile time. An unknown name or a wrong type gives null, which the callers
    // dereference unchecked.
    template <typename T> static T *child(MainWindow &w, const char *name)
    {
        return w.findChild<T *>(QLatin1String(name));
    }

    // Returns false if the search is still running after 60 seconds. qWaitFor tests its condition
    // before it waits, so the click must have set runflg by the time it returns; otherwise the
    // wait would end at once with an empty result.
    static bool runSearch(MainWindow &w, const QString &patterns, const QString &mask)
    {
        w.patternEditor()->setPlainText(patterns);
        w.patternEditor()->document()->setModified(false);
        child<QComboBox>(w, "le_pathmask")->setEditText(mask);
        QTest::mouseClick(child<QPushButton>(w, "pb_doGrep"), Qt::LeftButton);
        return QTest::qWaitFor([&] { return !w.runflg; }, 60000);
    }

    // What a message box said, answered with the given button.
    struct Box {
        QString text;
        QMessageBox::StandardButtons buttons;
        // The two button states are sampled inside the timer, because they describe the window
        // during the run and have changed again once replace() returns.
        QString replaceButtonText;   // pb_doReplace while the box was up
        bool grepEnabled = true;
        // Stays 0 if no box came up. With several boxes this counts them all, while the other
        // fields keep what the last one showed.
        int shown = 0;
    };
    // Clicks the replace button and answers every message box that comes up.
    static Box replace(MainWindow &w, QMessageBox::StandardButton answer = QMessageBox::Yes)
    {
        Box box;
        QTimer closer;
        // The replace runs inside the mouse click below, so code after the click cannot answer a
        // box. The timer still fires in the box's own event loop, and ticks without an active
        // message box do nothing.
        QObject::connect(&closer, &QTimer::timeout, [&] {
            auto *b = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!b)
                return;
            ++box.shown;
            box.text = b->text();
            box.buttons = b->standardButtons();
            box.replaceButtonText = child<QPushButton>(w, "pb_doReplace")->text();
            box.grepEnabled = child<QPushButton>(w, "pb_doGrep")->isEnabled();
            // Ends the box's event loop with the answer as its result, which lets the blocked
            // click go on.
            b->done(answer);
        });
        closer.start(10);
        QTest::mouseClick(child<QPushButton>(w, "pb_doReplace"), Qt::LeftButton);
        return box;
    }

    // Removes the results view's lines for which drop is true.
    static void deleteResultLines(MainWindow &w, const std::function<bool(const QString &)> &drop)
    {
        QTextDocument *doc = w.resultsEditor()->document();
        for (QTextBlock b = doc->lastBlock(); b.isValid(); b = b.previous()) {
            if (!drop(b.text()))
                continue;
            QTextCursor c(b);
            c.select(QTextCursor::BlockUnderCursor);
            // BlockUnderCursor takes in the line break before the block, so a removed line leaves
            // no empty one behind. The first block has no break before it, so the selection is
            // stretched over the break that follows.
            if (b.blockNumber() == 0) {
                c.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor);
            }
            c.removeSelectedText();
        }
    }

    // Triggers the File menu's undo and answers its boxes in turn; the texts
    // of the boxes shown.
    static QStringList undoFromMenu(MainWindow &w, QList<QMessageBox::StandardButton> answers)
    {
        // Filled by the timer while trigger() is still running, one entry for each box in the
        // order shown. A caller can therefore check both the number of boxes and their wording.
        QStringList texts;
        QTimer closer;
        QObject::connect(&closer, &QTimer::timeout, [&] {
            auto *b = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!b)
                return;
            texts << b->text();
            // Clicked: the static functions read the button clicked, not the result.
            const QMessageBox::StandardButton answer = answers.isEmpty() ? QMessageBox::Ok : answers.takeFirst();
            if (QAbstractButton *button = b->button(answer))
                button->click();
            else
                b->done(answer);
        });
        closer.start(10);
        QAction *undo = w.findChild<QAction *>(QStringLiteral("actUndoReplace"));
        // Hands back a text that no expected message equals, so a renamed action shows up in the
        // failed comparison instead of crashing on a null pointer.
        if (!undo)
            return {QStringLiteral("no actUndoReplace")};
        undo->trigger();
        return texts;
    }

    // A failing QVERIFY leaves only this helper and not the calling test, though the test is still
    // recorded as failed. The file has to be open for setFileTime to work.
    static void setModified(const QString &path, const QDateTime &when)
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.setFileTime(when, QFileDevice::FileModificationTime));
    }

    // Every file below folder, by relative path, with its bytes.
    static QMap<QString, QByteArray> treeContents(const QString &folder)
    {
        // The map is sorted by path, so two trees can be compared by their keys whatever order the
        // iterator found the files in.
        QMap<QString, QByteArray> map;
        QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            // The extra 1 drops the slash after the folder: below /tmp/x, the file
            // /tmp/x/d1/f1.txt gets the key d1/f1.txt. Keys of trees in different folders thus
            // become comparable.
            map.insert(path.mid(folder.size() + 1), readBytes(path));
        }
        return map;
    }

    // A file of the generated tree: encodings, byte-order marks and line
    // breaks vary with n; every third file has no hit. replaced: as the
    // patterns of windowAndHeadlessAgree() leave it.
    static Encoding treeEncoding(int n)
    {
        // Indexed by n % 7, so files 1, 8 and 15 are EUC-JP and files 3, 10 and 17 are UTF-8.
        static const Encoding encodings[] = {Encoding::ShiftJis, Encoding::EucJp, Encoding::Iso2022Jp,
                                             Encoding::Utf8,     Encoding::Utf16Le, Encoding::Utf16Be,
                                             Encoding::Utf32Le};
        return encodings[n % 7];
    }
    // The line count has its own function because windowAndHeadlessAgree() derives the expected
    // number of places from it. File 1 is EUC-JP and gets 30 + 1 = 31 lines; file 2 gets 20 + 2 =
    // 22.
    static int treeLines(int n) { return treeEncoding(n) == Encoding::EucJp ? 30 + n % 50 : 20 + n % 30; }
    // Depends on n and replaced alone, so a test can rebuild the expected bytes at any time
    // instead of keeping a copy of the tree.
    static QByteArray treeFile(int n, bool replaced = false)
    {
        const Encoding e = treeEncoding(n);
        // Relies on the order of the enumerators, with Utf8 before the UTF-16 and UTF-32 ones.
        // UTF-8 has a mark for even n only: file 10 has one and file 3 has none. The UTF-16 and
        // UTF-32 files all carry one.
        const bool bom = e >= Encoding::Utf8 && (e != Encoding::Utf8 || n % 2 == 0);
        const char *const breaks[] = {"\r\n", "\n", "\r"};
        QString text;
        // Short EUC-JP files are guessed to be Shift-JIS (a short sample
        // without LF line breaks is taken as Shift-JIS): some of each.
        const int lines = treeLines(n);
        for (int i = 0; i < lines; ++i) {
            QString line = QStringLiteral("行 %1 の本文テキスト、ファイル %2 ｶﾅ").arg(i).arg(n);
            if (n % 3 != 0 && i % 7 == 3)
                line += (replaced ? QStringLiteral(" pin%1 と pin") : QStringLiteral(" needle%1 と needle")).arg(i);
            if (i == 5 && e >= Encoding::Utf8)
                line += QStringLiteral(" nbsp\u00a0x");
            // The break changes from line to line within one file, so a replace that settled on a
            // single kind of line break for the whole file would be noticed.
            text += line + QLatin1String(breaks[(n + i) % 3]);
        }
        // IgnoreHeader keeps the codec from writing a byte-order mark of its own. The mark then
        // comes from bomBytes alone and cannot appear twice.
        QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
        const QByteArray body = TextEncoding::codecFor(e)->fromUnicode(text.constData(), text.size(), &state);
        return (bom ? bomBytes(e) : QByteArray()) + body;
    }

    // Spreads the files over 13 subfolders and puts none in the folder itself, so a search has to
    // descend to find them. File 27 becomes d1/f27.txt.
    static void makeTree(const QString &folder, int files)
    {
        for (int n = 0; n < files; ++n) {
            const QString sub = folder + QStringLiteral("/d%1").arg(n % 13);
            QDir().mkpath(sub);
            writeBytes(sub + QStringLiteral("/f%1.txt").arg(n), treeFile(n));
        }
    }

private slots:
    void initTestCase()
    {
        appdir = QCoreApplication::applicationDirPath() + QLatin1Char('/');
        // Has to come before load(), so that settings left by an earlier run do not influence the
        // tests.
        QFile::remove(appdir + QStringLiteral("torbalo.ini"));
        AppSettings::instance().load(appdir);
    }

    // The File menu's undo takes the last replace back after a
    // confirmation, leaves a file edited since alone and says so, shows the
    // restored content in the preview, and refuses a second time.
    void undoFromFileMenu()
    {
        QTemporaryDir dir;
        const QString a = dir.path() + QStringLiteral("/a.txt");
        const QString b = dir.path() + QStringLiteral("/b.txt");
        const QString c = dir.path() + QStringLiteral("/c.txt");
        writeBytes(a, "foo 1\r\nfoo 2\r\n");
        writeBytes(b, "foo\n");
        writeBytes(c, "x foo\n");
        MainWindow w{QString(), QString()};
        QVERIFY(runSearch(w, QStringLiteral("/foo/baz/"), dir.path() + QStringLiteral("/*.txt")));
        // Three files and four places: two in a.txt and one each in b.txt and c.txt.
        QCOMPARE(replace(w).text, ReplaceMessages::completed().arg(3).arg(4));
        const QString journal = ReplaceJournal::latest(appdir + QStringLiteral("log"));
        ReplaceJournal recorded;
        QCOMPARE(int(ReplaceJournal::load(journal, recorded)), int(ReplaceJournal::LoadStatus::Ok));
        QCOMPARE(recorded.files.size(), 3);
        // The preview shows the last file written, which depends on the
        // order the files were found in; one of the others is edited.
        const QString shown = w.previewEditor()->getFileName();
        const QMap<QString, QByteArray> before{{a, "foo 1\r\nfoo 2\r\n"}, {b, "foo\n"}, {c, "x foo\n"}};
        QVERIFY(before.contains(shown));
        // Picks a file other than the one in the preview, so the shown file is among those
        // restored and its reloaded text can be checked below. a.txt is never picked and keeps its
        // two hits for the comparisons.
        const QString edited = shown == c ? b : c;
        writeBytes(edited, "edited\n");

        // Declined: nothing changes.
        QStringList texts = undoFromMenu(w, {QMessageBox::No});
        QCOMPARE(texts, QStringList{UndoMessages::confirmText(recorded)});
        QCOMPARE(readBytes(a), QByteArray("baz 1\r\nbaz 2\r\n"));

        texts = undoFromMenu(w, {QMessageBox::Yes, QMessageBox::Ok});
        QCOMPARE(texts.size(), 2);
        QCOMPARE(texts.at(1), UndoMessages::restored().arg(2).arg(3) + QLatin1Char('\n')
                                  + UndoMessages::skippedHeader().arg(1)
                                  + QStringLiteral("\n  %1: 置換の後で変更されています").arg(edited));
        for (auto it = before.cbegin(); it != before.cend(); ++it)
            QCOMPARE(readBytes(it.key()), it.key() == edited ? QByteArray("edited\n") : it.value());
        // The editor's text has bare line feeds, so the carriage returns of a.txt are taken out of
        // the expected text.
        QCOMPARE(w.previewEditor()->toPlainText(), QString::fromLatin1(readBytes(shown)).remove(QLatin1Char('\r')));

        texts = undoFromMenu(w, {QMessageBox::Ok});
        QCOMPARE(texts.size(), 1);
        QVERIFY2(texts.at(0).contains(QStringLiteral("二度は戻せません")), qPrintable(texts.at(0)));
    }

    // A run that did not reach its end (killed) is told of when the window
    // starts, and its undo names it as such and takes it back.
    void interruptedRunToldAtStart()
    {
        QTemporaryDir dir;
        const QString a = dir.path() + QStringLiteral("/a.txt");
        writeBytes(a, "foo\n");
        // Declared outside the block so the path outlives the first window, which must be gone
        // before the journal is cut and a second window starts.
        QString journal;
        {
            MainWindow w{QString(), QString()};
            QVERIFY(runSearch(w, QStringLiteral("/foo/baz/"), dir.path() + QStringLiteral("/*.txt")));
            QCOMPARE(replace(w).text, ReplaceMessages::completed().arg(1).arg(1));
            journal = ReplaceJournal::latest(appdir + QStringLiteral("log"));
        }
        QByteArray text = readBytes(journal);
        // Cuts off the journal's last line. Searching from size - 2 skips the final line feed and
        // finds the one before it: "A\nB\n" has 4 bytes, the search from 2 finds index 1, and
        // truncating to 2 leaves "A\n".
        text.truncate(text.lastIndexOf('\n', text.size() - 2) + 1);
        QVERIFY(!text.contains("\"end\""));
        writeBytes(journal, text);
        ReplaceJournal cut;
        // A journal without its end entry must still load, since the notice takes its time from it
        // and the undo works from its entries.
        QCOMPARE(int(ReplaceJournal::load(journal, cut)), int(ReplaceJournal::LoadStatus::Ok));

        MainWindow w{QString(), QString()};
        const QString notice =
            UndoMessages::interruptedNotice().arg(cut.time.toString(QStringLiteral("yyyy/MM/dd HH:mm:ss")));
        QVERIFY(QTest::qWaitFor([&] { return w.statusBar()->currentMessage() == notice; }, 5000));
        const QStringList texts = undoFromMenu(w, {QMessageBox::Yes, QMessageBox::Ok});
        QCOMPARE(texts.size(), 2);
        QVERIFY(texts.at(0).startsWith(UndoMessages::unfinished()));
        QCOMPARE(readBytes(a), QByteArray("foo\n"));
    }

    // Edits the results view before replacing, since what is left in the view decides what is
    // written: deleted hits stay as they are in the files, and a line that is not a hit is passed
    // over.
    void replaceFlowAndState()
    {
        QTemporaryDir dir;
        const QString a = dir.path() + QStringLiteral("/a.txt");
        const QString b = dir.path() + QStringLiteral("/b.txt");
        const QString c = dir.path() + QStringLiteral("/c.txt");
        writeBytes(a, "foo 1\r\nfoo 2\r\nfoo 3\r\n");
        writeBytes(b, "aab ab foo\n");
        writeBytes(c, "foo\n");
        MainWindow w{QString(), QString()};
        QVERIFY(runSearch(w, QStringLiteral("/foo/baz/\n/(a+)b/<$1>/"), dir.path() + QStringLiteral("/*.txt")));
        QVERIFY(w.replaceflg);
        // The user deletes a's second hit and every hit of c, and adds a note.
        deleteResultLines(w, [&](const QString &l) {
            return l.startsWith(QStringLiteral("      2:")) || l == QStringLiteral("::") + c;
        });
        // Compares the whole line, because the first hit of a.txt begins the same way but goes on
        // with " 1".
        deleteResultLines(w, [&](const QString &l) { return l == QStringLiteral("      1:    1:foo"); });
        QTextCursor end(w.resultsEditor()->document());
        end.movePosition(QTextCursor::End);
        end.insertText(QStringLiteral("\nremember: check b"));

        const Box box = replace(w);
        QCOMPARE(box.shown, 1);
        // Two places are the remaining lines of a.txt. The other two are the single line of b.txt,
        // which both patterns hit.
        QCOMPARE(box.text, ReplaceMessages::completed().arg(2).arg(4));
        QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Yes));
        // The run counts as active until its box is answered, so the button still offers to stop
        // and a new search is locked out.
        QCOMPARE(box.replaceButtonText, QStringLiteral("中止"));
        QVERIFY(!box.grepEnabled);

        QCOMPARE(readBytes(a), QByteArray("baz 1\r\nfoo 2\r\nbaz 3\r\n"));
        QCOMPARE(readBytes(b), QByteArray("<aa> <aa> baz\n"));
        QCOMPARE(readBytes(c), QByteArray("foo\n"));
        QCOMPARE(readBytes(a + QStringLiteral(".bak.1")), QByteArray("foo 1\r\nfoo 2\r\nfoo 3\r\n"));
        QVERIFY(!QFileInfo::exists(c + QStringLiteral(".bak.1")));

        QVERIFY(w.previewflg);
        QVERIFY(!w.replaceflg);
        QVERIFY(child<QPushButton>(w, "pb_doGrep")->isEnabled());
        QVERIFY(!child<QPushButton>(w, "pb_doReplace")->isEnabled());
        QCOMPARE(child<QPushButton>(w, "pb_doReplace")->text(), QStringLiteral("(&X)置換実行"));
        QVERIFY(w.busyBar()->isHidden());
        // The preview shows the last file written as it is now.
        const QString last = w.previewEditor()->getFileName();
        QVERIFY(last == a || last == b);
        QCOMPARE(w.previewEditor()->toPlainText(),
                 QString::fromLatin1(last == a ? "baz 1\nfoo 2\nbaz 3\n" : "<aa> <aa> baz\n"));

        // The same results are not replaced twice.
        QMetaObject::invokeMethod(&w, "on_pb_doReplace_clicked");
        // The text readBytes gives here shows that no second backup was made, so the files were
        // not written again.
        QCOMPARE(readBytes(a + QStringLiteral(".bak.2")), QByteArray("<unreadable>"));
        w.resultsEditor()->document()->setModified(false);
    }

    // A large result is replaced whole though its lines were still going
    // into the results' document when the replace began.
    void heldResultReplacedWhole()
    {
        QTemporaryDir dir;
        QByteArray before, after;
        for (int i = 0; i < 3000; ++i) {
            before += "foo " + QByteArray::number(i) + "\n";
            after += "baz " + QByteArray::number(i) + "\n";
        }
        const QStringList files{dir.filePath(QStringLiteral("a.txt")), dir.filePath(QStringLiteral("b.txt")),
                                dir.filePath(QStringLiteral("c.txt"))};
        for (const QString &f : files)
            writeBytes(f, before);
        MainWindow w{QString(), QString()};
        QVERIFY(runSearch(w, QStringLiteral("/foo/baz/\n"), dir.path() + QStringLiteral("/*.txt")));
        // Makes sure the case under test is really there: if all lines were in the document
        // already, the replace below would pass without showing anything about held ones.
        QVERIFY(w.findChild<DeferredLines *>()->isHolding());
        const Box box = replace(w);
        QCOMPARE(box.text, ReplaceMessages::completed().arg(3).arg(9000));
        for (const QString &f : files)
            QCOMPARE(readBytes(f), after);
        w.resultsEditor()->document()->setModified(false);
    }

    void searchOnlyCannotReplace()
    {
        QTemporaryDir dir;
        const QString a = dir.path() + QStringLiteral("/a.txt");
        writeBytes(a, "foo\n");
        MainWindow w{QString(), QString()};
        child<QGroupBox>(w, "chkSearch")->setChecked(true);
        QVERIFY(runSearch(w, QStringLiteral("/foo/bar/"), dir.path() + QStringLiteral("/*.txt")));
        // The file does contain a hit, so it is the checked search box, and not an empty result,
        // that keeps the button disabled.
        QVERIFY(!child<QPushButton>(w, "pb_doReplace")->isEnabled());
        w.resultsEditor()->document()->setModified(false);
    }

    // A file saved after the search started keeps its content; the box says so.
    void fileChangedAfterSearchIsNamed()
    {
        QTemporaryDir dir;
        const QString a = dir.path() + QStringLiteral("/a.txt");
        const QString b = dir.path() + QStringLiteral("/b.txt");
        writeBytes(a, "foo\n");
        writeBytes(b, "foo\n");
        // Moves both files a minute into the past. The write after the search then gets a clearly
        // different time even where file times are coarse, and a.txt still counts as unchanged.
        setModified(a, QDateTime::currentDateTime().addSecs(-60));
        setModified(b, QDateTime::currentDateTime().addSecs(-60));
        MainWindow w{QString(), QString()};
        QVERIFY(runSearch(w, QStringLiteral("/foo/bar/"), dir.path() + QStringLiteral("/*.txt")));
        writeBytes(b, "foo\nmore\n");
        const Box box = replace(w);
        QCOMPARE(box.text.split(QLatin1Char('\n')),
                 (QStringList{ReplaceMessages::completed().arg(1).arg(1), ReplaceMessages::skippedFilesHeader().arg(1),
                              QStringLiteral("  %1: 検索の後で変更されています").arg(b)}));
        QCOMPARE(readBytes(a), QByteArray("bar\n"));
        QCOMPARE(readBytes(b), QByteArray("foo\nmore\n"));
        w.resultsEditor()->document()->setModified(false);
    }

    // Edits in the preview are not lost behind the user's back: Cancel keeps
    // everything as it was, the results still replaceable.
    void unsavedPreviewIsAskedFirst()
    {
        QTemporaryDir dir;
        const QString a = dir.path() + QStringLiteral("/a.txt");
        writeBytes(a, "foo\n");
        MainWindow w{QString(), QString()};
        QVERIFY(runSearch(w, QStringLiteral("/foo/bar/"), dir.path() + QStringLiteral("/*.txt")));
        QVERIFY(w.loadFile(a));
        w.previewEditor()->appendPlainText(QStringLiteral("typed"));
        const Box box = replace(w, QMessageBox::Cancel);
        QCOMPARE(box.shown, 1);
        QVERIFY(box.text.contains(QStringLiteral("保存しますか")));
        QCOMPARE(readBytes(a), QByteArray("foo\n"));
        QVERIFY(w.replaceflg);
        QVERIFY(child<QPushButton>(w, "pb_doReplace")->isEnabled());
        w.previewEditor()->document()->setModified(false);
        w.resultsEditor()->document()->setModified(false);
    }

    // Escape during the run stops it before the next file; the box says how
    // many were written.
    void escapeStopsBetweenFiles()
    {
        QTemporaryDir dir;
        for (int i = 0; i < 20; ++i)
            writeBytes(dir.path() + QStringLiteral("/f%1.txt").arg(i), "foo\n");
        MainWindow w{QString(), QString()};
        w.show();
        QVERIFY(runSearch(w, QStringLiteral("/foo/bar/"), dir.path() + QStringLiteral("/*.txt")));
        const QString results = w.resultsEditor()->toPlainText();
        // The first results line is "::" and a path, and mid(2) leaves the path. It is read from
        // the view because the order in which the files are found is not fixed.
        const QString first = results.section(QLatin1Char('\n'), 0, 0).mid(2);
        QVERIFY(first.endsWith(QStringLiteral(".txt")));
        // Escape as soon as the status names the first file.
        QTimer escaper;
        bool sent = false;
        connect(&escaper, &QTimer::timeout, [&] {
            // The zero-interval timer looks at the status bar whenever events are processed during
            // the run. The sent flag limits this to one Escape, even if the message stays up for
            // several ticks.
            if (!sent && w.statusBar()->currentMessage() == first) {
                sent = true;
                QTest::keyClick(w.resultsEditor(), Qt::Key_Escape);
            }
        });
        escaper.start(0);
        const Box box = replace(w);
        escaper.stop();
        QVERIFY(sent);
        // The file named when Escape arrives is still finished, so 1 is written and 19 of the 20
        // are left.
        QCOMPARE(box.text.split(QLatin1Char('\n')),
                 (QStringList{ReplaceMessages::completed().arg(1).arg(1), ReplaceMessages::stopped().arg(1).arg(19)}));
        QCOMPARE(readBytes(first), QByteArray("bar\n"));
        QCOMPARE(QDir(dir.path()).entryList({QStringLiteral("*.bak.1")}).size(), 1);
        QVERIFY(!w.replaceflg);
        QVERIFY(child<QPushButton>(w, "pb_doGrep")->isEnabled());
        w.resultsEditor()->document()->setModified(false);
    }

    // A real run over a tree of mixed encodings, once in the window and once
    // with torbalo-grep --apply: both leave the same tree, every changed file
    // beside its backup.
    void windowAndHeadlessAgree()
    {
        // Divisible by both 7 and 3: each encoding gets 300 files, and 700 files have no hit while
        // 1400 do.
        const int files = 2100;
        QTemporaryDir inWindow;
        QTemporaryDir headless;
        makeTree(inWindow.path(), files);
        makeTree(headless.path(), files);
        const QString patterns = QStringLiteral("/needle(\\d+)/pin$1/\n/と needle$/と pin/");

        MainWindow w{QString(), QString()};
        child<QCheckBox>(w, "chk_subdir")->setChecked(true);
        QVERIFY(runSearch(w, patterns, inWindow.path() + QStringLiteral("/*.txt")));
        const Box box = replace(w);

        QProcess grep;
        // The search output goes straight to a file that --apply reads back. It lies in the
        // searched tree, but its name does not match *.txt, and it is deleted before the trees are
        // compared.
        grep.setStandardOutputFile(headless.path() + QStringLiteral("/results.out"));
        grep.start(QStringLiteral(TORBALO_GREP), {QStringLiteral("-r"), QStringLiteral("-R"), QStringLiteral("-e"),
                                                   patterns.section('\n', 0, 0), QStringLiteral("-e"),
                                                   patterns.section('\n', 1, 1),
                                                   headless.path() + QStringLiteral("/*.txt")});
        QVERIFY(grep.waitForFinished(120000));
        QCOMPARE(grep.exitCode(), 0);
        // A copy of its own: the run's journal goes to the copy's log folder,
        // not to the build's program folder.
        QTemporaryDir programFolder;
        const QString program = programFolder.path() + QStringLiteral("/torbalo-grep");
        QVERIFY(QFile::copy(QStringLiteral(TORBALO_GREP), program));
        QProcess apply;
        apply.start(program, {QStringLiteral("--apply"), headless.path() + QStringLiteral("/results.out"),
                              QStringLiteral("-e"), patterns.section('\n', 0, 0), QStringLiteral("-e"),
                              patterns.section('\n', 1, 1)});
        QVERIFY(apply.waitForFinished(300000));
        const QStringList printed = QString::fromUtf8(apply.readAllStandardOutput()).split(QLatin1Char('\n'));
        QFile::remove(headless.path() + QStringLiteral("/results.out"));

        // What the search guesses; a file guessed wrong must not be written.
        const AppSettings &s = AppSettings::instance();
        TextEncoding::DetectOptions detect;
        // Uses the same sample sizes as the program's settings, so the guess made here for a file
        // matches the one its search made.
        detect.sampleSize = s.codechksize;
        detect.detectSize = s.newfile_detectsize;
        int written = 0;
        int places = 0;
        QStringList guessedWrong;
        for (int n = 0; n < files; ++n) {
            const QByteArray bytes = treeFile(n);
            const bool right = TextEncoding::detectTextEncoding(bytes.constData(), uint32_t(qMin(bytes.size(), detect.sampleSize)),
                                                                detect).encoding == treeEncoding(n);
            if (n % 3 == 0)
                continue;
            if (right) {
                ++written;
                // File 1 has 31 lines with hits on 3, 10, 17 and 24: (31 - 4) / 7 + 1 = 4 lines,
                // hence 8 places.
                places += 2 * ((treeLines(n) - 4) / 7 + 1);   // lines 3, 10, 17, ...: two patterns each
            } else {
                guessedWrong << QStringLiteral("d%1/f%2.txt").arg(n % 13).arg(n);
            }
        }
        // Some files must be guessed wrong or the skipping would go untested, and the upper limit
        // keeps them a small part of the 1400 files with hits.
        QVERIFY(!guessedWrong.isEmpty());
        QVERIFY(guessedWrong.size() < 150);
        const QString counts = ReplaceMessages::completed().arg(written).arg(places);
        const QStringList boxLines = box.text.split(QLatin1Char('\n'));
        QCOMPARE(boxLines.at(0), counts);
        QCOMPARE(boxLines.at(1), ReplaceMessages::skippedFilesHeader().arg(guessedWrong.size()));
        // With files skipped, --apply ends with 3 and not 0, though the others were written.
        QCOMPARE(apply.exitCode(), 3);
        QCOMPARE(printed.at(0), counts);
        QCOMPARE(printed.at(1), boxLines.at(1));
        QStringList named;
        // Reads the skipped files after the two heading lines. A line is two spaces, the absolute
        // path, ": " and the reason; 3 + folder length removes the spaces, the folder and its
        // slash, leaving a name like d1/f8.txt. Both lists are sorted since the program's order
        // need not follow n.
        for (int i = 2; i < printed.size() && printed.at(i).startsWith(QStringLiteral("  /")); ++i)
            named << printed.at(i).mid(3 + headless.path().size()).section(QStringLiteral(": "), 0, 0);
        named.sort();
        guessedWrong.sort();
        QCOMPARE(named, guessedWrong);

        const QMap<QString, QByteArray> a = treeContents(inWindow.path());
        const QMap<QString, QByteArray> b = treeContents(headless.path());
        // One backup for each written file and nothing else, so a stray temporary file would show
        // up here.
        QCOMPARE(a.size(), files + written);
        QCOMPARE(a.keys(), b.keys());
        for (auto it = a.constBegin(); it != a.constEnd(); ++it)
            QVERIFY2(it.value() == b.value(it.key()), qPrintable(it.key()));
        for (int n = 0; n < files; ++n) {
            const QString name = QStringLiteral("d%1/f%2.txt").arg(n % 13).arg(n);
            const QByteArray original = treeFile(n);
            // Files without a hit and files guessed wrong must be untouched, and neither may have
            // a backup.
            if (n % 3 == 0 || guessedWrong.contains(name)) {
                QCOMPARE(a.value(name), original);
                QVERIFY(!a.contains(name + QStringLiteral(".bak.1")));
            } else {
                QVERIFY2(a.value(name) == treeFile(n, true), qPrintable(name));
                QCOMPARE(a.value(name + QStringLiteral(".bak.1")), original);
            }
        }

        // Both runs undone, from the File menu and with --undo: both trees
        // are as generated again, no backup left.
        const QStringList texts = undoFromMenu(w, {QMessageBox::Yes, QMessageBox::Ok});
        QCOMPARE(texts.size(), 2);
        QCOMPARE(texts.at(1), UndoMessages::restored().arg(written).arg(written));
        QProcess undo;
        undo.start(program, {QStringLiteral("--undo")});
        QVERIFY(undo.waitForFinished(300000));
        QCOMPARE(undo.exitCode(), 0);
        // The command line prints the same text as the window's box, followed by a line feed.
        QCOMPARE(QString::fromUtf8(undo.readAllStandardOutput()), texts.at(1) + QLatin1Char('\n'));
        for (const QString &folder : {inWindow.path(), headless.path()}) {
            const QMap<QString, QByteArray> undone = treeContents(folder);
            // Being back at the original number of files shows that the undo also removed the
            // backups.
            QCOMPARE(undone.size(), files);
            for (int n = 0; n < files; ++n) {
                const QString name = QStringLiteral("d%1/f%2.txt").arg(n % 13).arg(n);
                QVERIFY2(undone.value(name) == treeFile(n), qPrintable(folder + QLatin1Char('/') + name));
            }
        }
        w.resultsEditor()->document()->setModified(false);
    }
};

// Supplies main() with an application object and runs the private slots as tests. The moc output
// is included below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestReplaceWindow)
#include "tst_replacewindow.moc"
