/*
 * Drives a real MainWindow over a small temporary file tree: a search fills the results, clicks
 * there move the preview, and commands start outside programs, save, close, filter and find.
 * init() resets the shared AppSettings, writes the tree and opens a window for each test;
 * cleanup() takes the window down. A modal dialog blocks the test function in its own event loop,
 * so a DialogAnswer has to exist before the action that opens one, and its timer does the
 * answering. Outside programs are shell scripts that write down their arguments, which the tests
 * then read.
 */
#include "app/mainwindow.h"
#include "dialogs/finddialog.h"
#include "document/documentmessages.h"
#include "editor/codeedit.h"
#include "find/findmessages.h"
#include "grep/resulttext.h"
#include "highlight/highlighter.h"
#include "navigation/filehistory.h"
#include "navigation/navigationmessages.h"
#include "settings/appsettings.h"

#include <QAbstractButton>
#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QCheckBox>
#include <QDesktopServices>
#include <QFileDialog>
#include <QGroupBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace {

// Answers the modal dialogs that come up: a message box with button, a file
// chooser with path (cancelled when path is empty), the find dialog with text
// (cancelled when text is null).
class DialogAnswer : public QObject
{
public:
    // The timer starts here and stops with the object, so the block a DialogAnswer lives in
    // decides which dialogs it answers. Its ticks arrive through the dialog's own event loop,
    // while the test function waits inside the call that opened it.
    explicit DialogAnswer(QMessageBox::StandardButton button, const QString &path = QString(),
                          const QString &text = QString())
        : m_button(button), m_path(path), m_text(text)
    {
        connect(&m_timer, &QTimer::timeout, this, [this] {
            // A tick that finds no modal widget does nothing, so the object may be made well
            // before the dialog comes up.
            QWidget *modal = QApplication::activeModalWidget();
            if (auto *box = qobject_cast<QMessageBox *>(modal)) {
                boxTexts << box->text();
                // The box has to offer m_button, because button() returns null for one it lacks.
                box->button(m_button)->click();
            } else if (auto *chooser = qobject_cast<QFileDialog *>(modal)) {
                // The chooser is reached as a QFileDialog and its name box by Qt's own object
                // name, so this works with Qt's dialog and not with a native one.
                ++choosers;
                chooserFolder = chooser->directory().absolutePath();
                if (m_path.isEmpty()) {
                    chooser->reject();
                } else {
                    // selectFile() leaves the name box alone while it has the focus.
                    chooser->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(m_path);
                    // QFileDialog::accept() is protected, hence the call by name. Being queued, it
                    // runs after this tick has finished and not in the middle of it.
                    QMetaObject::invokeMethod(chooser, "accept", Qt::QueuedConnection);
                }
            } else if (auto *prompt = qobject_cast<findDialog *>(modal)) {
                ++prompts;
                promptTitle = prompt->windowTitle();
                // Tests for null and not for empty, so an empty text that is not null is still
                // entered and accepted.
                if (m_text.isNull()) {
                    prompt->reject();
                } else {
                    prompt->findChild<QComboBox *>(QStringLiteral("le_keyword"))->setEditText(m_text);
                    if (wholeWord)
                        prompt->findChild<QCheckBox *>(QStringLiteral("chk_fword"))->setChecked(true);
                    // The default -1 leaves the box as the dialog came up with it; 0 clears it and
                    // 1 ticks it.
                    if (regexp >= 0)
                        prompt->findChild<QCheckBox *>(QStringLiteral("chk_fregexp"))->setChecked(regexp == 1);
                    prompt->accept();
                }
            }
        });
        m_timer.start(10);
    }

    // The timer fills these while a dialog is open and the tests read them afterwards. The counts
    // and the list's size tell how many dialogs came up, so zero shows that none was asked.
    QStringList boxTexts;
    int choosers = 0;
    QString chooserFolder;
    int prompts = 0;
    QString promptTitle;
    bool wholeWord = false;   // ticked in the find dialog before OK
    int regexp = -1;          // 0 or 1: the find dialog's regexp box before OK

private:
    // Fixed for the object's life: a test that needs another answer makes another DialogAnswer.
    QMessageBox::StandardButton m_button;
    QString m_path;
    QString m_text;
    QTimer m_timer;
};

// Receives what the desktop would be asked to open.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    // QDesktopServices::setUrlHandler() calls this by name, so it has to be a slot of a class with
    // Q_OBJECT.
    void open(const QUrl &url) { urls << url; }
};

// Makes missing parent folders first, so a test can name a nested path at once, and replaces the
// content of an existing file. A failed open marks the test as failed but returns only from this
// function.
void writeBytes(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Gives an empty array for a missing file too, so comparing with expected bytes also checks that
// the file exists.
QByteArray readBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A program standing in for an outside one: it writes its arguments, one a
// line, and its working folder beside itself, then renames the file into
// place so a reader never sees half of it.
void writeRecorder(const QString &path)
{
    // $0 is the script's own path, so "my editor" leaves "my editor.args" and "my editor.pwd"
    // beside it. The ": >" line makes the list even when there are no arguments. The folder is
    // written before the rename, so once .args exists .pwd is complete as well.
    writeBytes(path, "#!/bin/sh\n"
                     "out=\"$0.args\"\n"
                     ": > \"$out.tmp\"\n"
                     "for a in \"$@\"; do printf '%s\\n' \"$a\" >> \"$out.tmp\"; done\n"
                     "pwd > \"$0.pwd\"\n"
                     "mv \"$out.tmp\" \"$out\"\n");
    // Without the owner's execute bit the system would refuse to start the script.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// Waits up to ten seconds for the recorder's list and splits it into one entry for each argument.
// On a timeout it returns a marker entry, so the caller's comparison fails with a readable
// message.
QStringList recordedArguments(const QString &recorder)
{
    if (!QTest::qWaitFor([&] { return QFileInfo::exists(recorder + QStringLiteral(".args")); }, 10000))
        return {QStringLiteral("<not started>")};
    QString text = QString::fromUtf8(readBytes(recorder + QStringLiteral(".args")));
    // Takes off the line break after the last argument, which would otherwise add an empty entry:
    // "+3\n/x\n" is cut to "+3\n/x" and gives two.
    text.chop(1);
    return text.split(QLatin1Char('\n'));
}

} // namespace

// The preview that follows the results, the external programs, and the
// document commands of the window, over a real search.
class TestPreview : public QObject
{
    Q_OBJECT

private:
    // The test program's own folder, with a trailing slash. The settings file, the manual and the
    // sibling program are expected there.
    QString appdir;
    std::unique_ptr<QTemporaryDir> tree;   // a new one for each test
    QString root;
    // Files of the tree, set by writeTree(). oddPath has blanks and quotes in it, so a path that
    // was split or quoted on its way would show.
    QString aPath, oddPath, cPath;
    // Declared after tree, so the window is destroyed before the folder its files lie in.
    std::unique_ptr<MainWindow> w;

    CodeEdit *results() const { return w->resultsEditor(); }
    CodeEdit *preview() const { return w->previewEditor(); }
    QString status() const { return w->statusBar()->currentMessage(); }
    // Finds an action by its object name; a name the window does not have gives null.
    QAction *act(const char *name) const { return w->findChild<QAction *>(QLatin1String(name)); }

    // Number, from 0, of the first results line with exactly this text, or -1, which clickLine()
    // turns into a failure. Tests build the text with ResultText, so a line is found by its
    // content and not by its place.
    int lineOf(const QString &text) const
    {
        const QStringList lines = results()->toPlainText().split(QLatin1Char('\n'));
        return lines.indexOf(text);
    }

    // Scrolls line lineno into view (the caret stays) and gives its place.
    QPoint pointOfLine(int lineno, int column = 0) const
    {
        // The value is held at 0 for the first two lines. Scrolling has to come before
        // cursorRect(), whose answer is relative to the viewport as it stands at that moment.
        results()->verticalScrollBar()->setValue(qMax(0, lineno - 2));
        QTextCursor c(results()->document()->findBlockByNumber(lineno));
        c.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor, column);
        return results()->cursorRect(c).center();
    }

    // Offscreen, a closed message box leaves no window active.
    void activate()
    {
        QApplication::setActiveWindow(w.get());
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
    }

    // A click on results line lineno, as the user does it.
    void clickLine(int lineno, int column = 0)
    {
        // Catches a line that lineOf() did not find, before a click on some other line could give
        // a misleading result.
        QVERIFY(lineno >= 0);
        activate();
        QTest::mouseClick(results()->viewport(), Qt::LeftButton, Qt::NoModifier, pointOfLine(lineno, column));
        // Makes sure the click landed on the intended line before the test judges what the preview
        // did.
        QCOMPARE(results()->textCursor().blockNumber(), lineno);
    }

    // Enters patterns and mask, presses the search button and lets the event loop run until runflg
    // drops, for 30 seconds at most. The preview has to be switched on, and the results end up
    // with the focus, as the clicks that follow expect.
    void runSearch(const QString &patterns)
    {
        w->patternEditor()->setPlainText(patterns);
        w->findChild<QComboBox *>(QStringLiteral("le_pathmask"))->setEditText(root + QStringLiteral("/*.txt"));
        // The mask names the tree's top folder only; with subfolders on, oddPath is searched as
        // well.
        w->findChild<QCheckBox *>(QStringLiteral("chk_subdir"))->setChecked(true);
        QTest::mouseClick(w->findChild<QPushButton *>(QStringLiteral("pb_doGrep")), Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([&] { return !w->runflg; }, 30000));
        QVERIFY(w->previewflg);
        results()->setFocus();
        QTRY_VERIFY(results()->hasFocus());
    }

    // The new window is built before reset() destroys the old one, so a test that needs the old
    // one gone first has to reset w itself.
    void freshWindow()
    {
        w.reset(new MainWindow(QString(), QString()));
        w->resize(1200, 760);
        w->show();
        QApplication::setActiveWindow(w.get());
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
    }

    // Puts foo on four lines: 2 and 4 of a.txt, 3 of the odd file and the only line of c.txt. The
    // summary checks count on that number, and replacing the old QTemporaryDir deletes the
    // previous test's tree.
    void writeTree()
    {
        tree.reset(new QTemporaryDir);
        QVERIFY(tree->isValid());
        root = tree->path();
        aPath = root + QStringLiteral("/a.txt");
        oddPath = root + QStringLiteral("/my dir/my \"odd\" file.txt");
        cPath = root + QStringLiteral("/c.txt");
        writeBytes(aPath, "first line\n\tfoo here\nnothing\nfoo and foo\n");
        writeBytes(oddPath, "x\nx\nbar foo\n");
        writeBytes(cPath, "foo\n");
    }

private slots:
    void initTestCase()
    {
        appdir = QCoreApplication::applicationDirPath() + QLatin1Char('/');
    }

    // Runs before each test and each data row. AppSettings is one object shared by them all, so
    // whatever a test changed has to be set back here.
    void init()
    {
        // The trailing star also takes files whose names go on after .ini. They must be gone
        // before load(), or one test's settings would reach the next.
        for (const QString &name : QDir(appdir).entryList({QStringLiteral("torbalo.ini*")}))
            QFile::remove(appdir + name);
        AppSettings &s = AppSettings::instance();
        s.load(appdir);
        s.chk_filehistory = true;
        s.maxfhist = 100;
        s.filehistory.clear();
        // A tab fills four columns, so in "\tfoo here" the word starts at column 5 although only
        // one character stands before it.
        s.tabcolm = 4;
        // The caret goes to the hit's column too, not only to its line.
        s.chk_column = false;
        writeTree();
        // Comes last, so the window is built with these settings and with the tree in place.
        freshWindow();
    }

    // Runs after failed tests too. The modified marks are cleared because no DialogAnswer is left
    // here to answer a question about saving.
    void cleanup()
    {
        if (w) {
            for (CodeEdit *e : {w->patternEditor(), w->previewEditor(), w->resultsEditor()})
                e->document()->setModified(false);
        }
        w.reset();
    }

    void hitLineLoadsFileAtLineAndColumn()
    {
        runSearch(QStringLiteral("/foo/baz/"));
        // hitLine() counts lines from 1 and columns from 0: (3, 4) is the foo in "bar foo".
        // caretLineColumn() counts both from 1 and gives 3:5, while the position inside the block
        // is again 4.
        clickLine(lineOf(ResultText::hitLine(3, 4, QStringLiteral("bar foo"))));
        QCOMPARE(preview()->getFileName(), oddPath);
        QCOMPARE(preview()->caretLineColumn(), qMakePair(3, 5));
        QCOMPARE(preview()->textCursor().positionInBlock(), 4);
        // 12 is the length of the file: "x\nx\nbar foo\n" has 2 + 2 + 8 characters.
        QCOMPARE(status(), DocumentMessages::loaded().arg(12));
        // The searched words are marked in the preview too.
        QVERIFY(preview()->getHighlighter()->ruleNames().contains(QStringLiteral("zFinds_0")));
        // The results keep the focus and their caret.
        QVERIFY(results()->hasFocus());
        QCOMPARE(w->windowTitle(), QStringLiteral("torbalo - ") + oddPath);

        clickLine(lineOf(ResultText::hitLine(2, 4, QStringLiteral("\tfoo here"))));
        QCOMPARE(preview()->getFileName(), aPath);
        QCOMPARE(preview()->textCursor().blockNumber(), 1);
    }

    void continuationLinePreviewsItsHit()
    {
        runSearch(QStringLiteral("/foo/baz/"));
        const int hit = lineOf(ResultText::hitLine(4, 0, QStringLiteral("foo and foo")));
        clickLine(hit);
        // Moves the preview's caret away first, so its place at 4:1 below can only come from the
        // second click.
        preview()->moveCursor(1);
        clickLine(hit + 1);   // the replaced line below it
        QCOMPARE(results()->textCursor().blockNumber(), hit + 1);
        QCOMPARE(preview()->getFileName(), aPath);
        QCOMPARE(preview()->caretLineColumn(), qMakePair(4, 1));
        // The file is already in the preview, so the status names path and place and not a newly
        // loaded file.
        QCOMPARE(status(), aPath + QStringLiteral("  ---- 4:1"));
    }

    void fileLineShowsFileFromStart()
    {
        runSearch(QStringLiteral("/foo/baz/"));
        clickLine(lineOf(ResultText::hitLine(4, 0, QStringLiteral("foo and foo"))));
        clickLine(lineOf(ResultText::fileLine(aPath)));
        QCOMPARE(preview()->getFileName(), aPath);
        QCOMPARE(preview()->textCursor().position(), 0);
        QCOMPARE(status(), aPath + QStringLiteral("  ---- 0:1"));

        clickLine(lineOf(ResultText::fileLine(oddPath)));
        QCOMPARE(preview()->getFileName(), oddPath);
        QCOMPARE(preview()->textCursor().position(), 0);
    }

    void sameLineTwiceLoadsNothingNew()
    {
        runSearch(QStringLiteral("/foo/baz/"));
        const int hit = lineOf(ResultText::hitLine(2, 4, QStringLiteral("\tfoo here")));
        clickLine(hit);
        // Stands for a user who has moved on in the preview: a second click on the same results
        // line must not pull the caret back.
        preview()->moveCursor(2);
        const int moved = preview()->textCursor().position();
        preview()->document()->setModified(true);   // a reload would have to ask
        {
            DialogAnswer answer(QMessageBox::Cancel);
            // Another column of the same line still counts as the same line.
            clickLine(hit, 5);
            // That nothing happens cannot be waited for, so the loop runs for 50 ms to let a late
            // question show itself.
            QTest::qWait(50);
            QVERIFY(answer.boxTexts.isEmpty());
        }
        QCOMPARE(preview()->textCursor().position(), moved);
        // The repeated click leaves no message behind either.
        QVERIFY(status().isEmpty());
        preview()->document()->setModified(false);
    }

    // The same hit text in two files: each line shows its own file.
    void identicalLinesOfTwoFiles()
    {
        // Has the same content as c.txt, so both files produce an identical hit line and only the
        // place in the results tells them apart.
        writeBytes(root + QStringLiteral("/d.txt"), "foo\n");
        runSearch(QStringLiteral("/foo/"));
        const QString same = ResultText::hitLine(1, 0, QStringLiteral("foo"));
        const QStringList lines = results()->toPlainText().split(QLatin1Char('\n'));
        const int first = lines.indexOf(same);
        const int second = lines.indexOf(same, first + 1);
        QVERIFY(second > first);
        clickLine(first);
        const QString firstFile = preview()->getFileName();
        clickLine(second);
        QVERIFY(preview()->getFileName() != firstFile);
        // Which file comes first in the results is left open; it is enough that one of the two is
        // c.txt and the other is not.
        QVERIFY(preview()->getFileName() == cPath || firstFile == cPath);
    }

    // The typed text exists only in the preview, so after Cancel its file name, its text and its
    // modified mark must be untouched, although the results caret already stands on another file's
    // line.
    void modifiedPreviewAsksAndCancelKeepsIt()
    {
        runSearch(QStringLiteral("/foo/baz/"));
        clickLine(lineOf(ResultText::hitLine(2, 4, QStringLiteral("\tfoo here"))));
        preview()->textCursor().insertText(QStringLiteral("typed "));
        const QString edited = preview()->toPlainText();
        const int other = lineOf(ResultText::hitLine(1, 0, QStringLiteral("foo")));
        {
            DialogAnswer answer(QMessageBox::Cancel);
            clickLine(other);
            QTRY_COMPARE(answer.boxTexts.size(), 1);
            QCOMPARE(answer.boxTexts.first(), NavigationMessages::askToSave().arg(aPath));
        }
        QCOMPARE(preview()->getFileName(), aPath);
        QCOMPARE(preview()->toPlainText(), edited);
        QVERIFY(preview()->document()->isModified());

        // Chosen again, the line asks again; No drops the edit.
        {
            DialogAnswer answer(QMessageBox::No);
            clickLine(other, 2);
            QCOMPARE(answer.boxTexts.size(), 1);
        }
        QCOMPARE(preview()->getFileName(), cPath);
        // The edit is given up and never written, so the file still holds what writeTree() put
        // there.
        QCOMPARE(readBytes(aPath), QByteArray("first line\n\tfoo here\nnothing\nfoo and foo\n"));
    }

    void modifiedPreviewYesSavesFirst()
    {
        runSearch(QStringLiteral("/foo/baz/"));
        clickLine(lineOf(ResultText::hitLine(1, 0, QStringLiteral("foo"))));
        QCOMPARE(preview()->getFileName(), cPath);
        // The hit has put the caret at the start of the line, so "foo" becomes "saved foo".
        preview()->textCursor().insertText(QStringLiteral("saved "));
        {
            DialogAnswer answer(QMessageBox::Yes);
            clickLine(lineOf(ResultText::fileLine(aPath)));
            QCOMPARE(answer.boxTexts.size(), 1);
        }
        // The text went to the file the preview held before the click, and only then was a.txt
        // loaded.
        QCOMPARE(readBytes(cPath), QByteArray("saved foo\n"));
        QCOMPARE(preview()->getFileName(), aPath);
    }

    void leavingAFileTwiceKeepsOneHistoryEntry()
    {
        // Each click that changes the file notes the place left behind: a.txt at 2:5, then c.txt
        // at 1:1, then a.txt at 4:1. The last one replaces the first entry of a.txt and stands at
        // the end of the list.
        runSearch(QStringLiteral("/foo/baz/"));
        clickLine(lineOf(ResultText::hitLine(2, 4, QStringLiteral("\tfoo here"))));
        clickLine(lineOf(ResultText::hitLine(1, 0, QStringLiteral("foo"))));
        clickLine(lineOf(ResultText::hitLine(4, 0, QStringLiteral("foo and foo"))));
        clickLine(lineOf(ResultText::fileLine(cPath)));
        // A reference, so the final check sees the list as it is after the last click.
        const QStringList &history = AppSettings::instance().filehistory;
        QCOMPARE(history.filter(aPath).size(), 1);
        QCOMPARE(history.last(), FileHistory::entry(aPath, 4, 1));
        QCOMPARE(history.filter(cPath).size(), 1);

        // With the history switched off, leaving c.txt adds nothing, and a.txt stays the last
        // entry.
        AppSettings::instance().chk_filehistory = false;
        clickLine(lineOf(ResultText::fileLine(oddPath)));
        QCOMPARE(history.last(), FileHistory::entry(aPath, 4, 1));
    }

    void externalEditorReceivesPathAndLine_data()
    {
        QTest::addColumn<QString>("parameters");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("line option") << "+%l %f" << QStringList{QStringLiteral("+3"), QStringLiteral("<file>")};
        // %c gives the column counted from 1: the hit's column 4 becomes 5.
        QTest::newRow("line and column") << "-j%l,%c %f" << QStringList{QStringLiteral("-j3,5"), QStringLiteral("<file>")};
        // A setting without %f gets no path added to it.
        QTest::newRow("no file") << "--new" << QStringList{QStringLiteral("--new")};
    }
    void externalEditorReceivesPathAndLine()
    {
        QFETCH(QString, parameters);
        QFETCH(QStringList, expected);
        QTemporaryDir bin;
        // The blank in the name shows that the setting is taken as one program path and not split
        // into words.
        const QString recorder = bin.path() + QStringLiteral("/my editor");
        writeRecorder(recorder);
        AppSettings &s = AppSettings::instance();
        s.editor_editor = recorder;
        s.editor_para = parameters;

        runSearch(QStringLiteral("/foo/"));
        const QPoint at = pointOfLine(lineOf(ResultText::hitLine(3, 4, QStringLiteral("bar foo"))));
        // A user's double click begins with a single one, which puts the caret on the line; the
        // double click after it starts the editor.
        QTest::mouseClick(results()->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseDClick(results()->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        expected.replaceInStrings(QStringLiteral("<file>"), oddPath);
        QCOMPARE(recordedArguments(recorder), expected);
        // The editor is started in its own folder, and the recorder had written that down before
        // its argument list appeared.
        QCOMPARE(QString::fromUtf8(readBytes(recorder + QStringLiteral(".pwd"))).trimmed(), bin.path());
    }

    void siblingSearchReceivesMaskAndKeyword()
    {
        // The command starts pellack from the program's own folder, so the recorder has to have
        // this name and place.
        const QString recorder = appdir + QStringLiteral("pellack");
        writeRecorder(recorder);
        runSearch(QStringLiteral("/foo/"));
        clickLine(lineOf(ResultText::hitLine(2, 4, QStringLiteral("\tfoo here"))));
        // The keyword has a blank in it and must still arrive as one argument.
        w->findBox()->setEditText(QStringLiteral("two words"));
        preview()->setFocus();
        QTRY_VERIFY(preview()->hasFocus());
        act("actOtherGrep")->trigger();
        const QStringList args = recordedArguments(recorder);
        // Cleared away before the comparison, since a failing QCOMPARE returns at once and would
        // leave the recorder in a folder that all tests share.
        for (const QString &suffix : {QString(), QStringLiteral(".args"), QStringLiteral(".pwd")})
            QFile::remove(recorder + suffix);
        QCOMPARE(args, (QStringList{root + QStringLiteral("/*.txt"), QStringLiteral("two words")}));
    }

    // Lines the user edited into something else, a file gone since the
    // search, an editor setting that names nothing or no program: a status
    // message, the preview as it was.
    void badInputOnlyReports()
    {
        runSearch(QStringLiteral("/foo/baz/"));
        clickLine(lineOf(ResultText::hitLine(2, 4, QStringLiteral("\tfoo here"))));

        QTextCursor edit(results()->document());
        edit.insertText(QStringLiteral("   nonsense\n"));
        clickLine(0);
        QCOMPARE(status(), NavigationMessages::notAResultLine());
        QCOMPARE(preview()->getFileName(), aPath);

        // Deleted only after the search, so the results still name a file that is no longer there.
        QVERIFY(QFile::remove(cPath));
        clickLine(lineOf(ResultText::hitLine(1, 0, QStringLiteral("foo"))));
        QCOMPARE(status(), DocumentMessages::missing());
        QCOMPARE(preview()->getFileName(), aPath);
        // The caret is still on the first hit, where one tab of width 4 puts foo at column 5.
        QCOMPARE(preview()->caretLineColumn(), qMakePair(2, 5));

        AppSettings &s = AppSettings::instance();
        // With no program set there is nothing to start, however the parameters read.
        s.editor_editor.clear();
        s.editor_para = QStringLiteral("%f");
        const int hit = lineOf(ResultText::hitLine(4, 0, QStringLiteral("foo and foo")));
        clickLine(hit);
        QTest::mouseDClick(results()->viewport(), Qt::LeftButton, Qt::NoModifier, pointOfLine(hit));
        QCOMPARE(status(), NavigationMessages::noEditorSet());

        s.editor_editor = root + QStringLiteral("/no such editor");
        QTest::mouseDClick(results()->viewport(), Qt::LeftButton, Qt::NoModifier, pointOfLine(hit));
        QCOMPARE(status(), NavigationMessages::cannotStart().arg(s.editor_editor));

        // A double click on the summary starts nothing.
        s.editor_editor = QStringLiteral("/bin/true");
        // Emptied first, so an empty status at the end shows that neither click reported anything.
        w->statusBar()->clearMessage();
        // The summary counts lines and not matches: "foo and foo" adds one to the four.
        const int summary = lineOf(QStringLiteral("該当行数 4"));
        QVERIFY(summary > 0);
        clickLine(summary);
        QTest::mouseDClick(results()->viewport(), Qt::LeftButton, Qt::NoModifier, pointOfLine(summary));
        QCOMPARE(status(), QString());
    }

    // Ctrl+N once wiped typed pattern lines without asking.
    void newDocumentAsksFirst()
    {
        CodeEdit *patterns = w->patternEditor();
        patterns->setFocus();
        QTRY_VERIFY(patterns->hasFocus());
        QTest::keyClicks(patterns, QStringLiteral("/typed/"));
        {
            // Two rounds: Cancel must keep both the typed text and its modified mark, and No must
            // empty the editor.
            DialogAnswer answer(QMessageBox::Cancel);
            QTest::keySequence(w.get(), QKeySequence(QStringLiteral("Ctrl+N")));
            QTRY_COMPARE(answer.boxTexts.size(), 1);
            QCOMPARE(answer.boxTexts.first(),
                     NavigationMessages::askToSave().arg(NavigationMessages::unnamedDocument().arg(QStringLiteral("/検索/置換/パターン"))));
        }
        QCOMPARE(patterns->toPlainText(), QStringLiteral("/typed/"));
        QVERIFY(patterns->document()->isModified());
        activate();
        {
            DialogAnswer answer(QMessageBox::No);
            QTest::keySequence(w.get(), QKeySequence(QStringLiteral("Ctrl+N")));
            QCOMPARE(answer.boxTexts.size(), 1);
        }
        QVERIFY(patterns->toPlainText().isEmpty());
        QCOMPARE(w->windowTitle(), QStringLiteral("torbalo - 新規作成"));
    }

    void newDocumentAfterReadOnlyIsWritable()
    {
        const QString path = root + QStringLiteral("/locked.txt");
        writeBytes(path, "locked\n");
        // Takes the owner's write permission away, so loadFile() opens the document read-only.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup);
        QVERIFY(w->loadFile(path));
        QVERIFY(w->patternEditor()->isReadOnly());
        // A new document has no file behind it, so the read-only state and the lock flags taken
        // over from the old one have to go.
        act("actNew")->trigger();
        QVERIFY(!w->patternEditor()->isReadOnly());
        QCOMPARE(w->patternEditor()->getLockFlags(), 0);
        QCOMPARE(w->windowTitle(), QStringLiteral("torbalo - 新規作成"));
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    }

    // Closing with typed pattern lines once asked about a document without a
    // name, and Yes neither saved nor closed.
    void closeAsksAndEveryButtonWorks_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<bool>("closed");
        QTest::addColumn<bool>("saved");
        QTest::newRow("yes") << int(QMessageBox::Yes) << true << true;
        QTest::newRow("no") << int(QMessageBox::No) << true << false;
        QTest::newRow("cancel") << int(QMessageBox::Cancel) << false << false;
    }
    // Types patterns that were never saved and closes the window with each button. Yes leads on to
    // a file chooser, because the document has no name yet, and DialogAnswer enters path there.
    void closeAsksAndEveryButtonWorks()
    {
        QFETCH(int, button);
        QFETCH(bool, closed);
        QFETCH(bool, saved);
        const QString path = root + QStringLiteral("/saved patterns.txt");
        // Ensures that the file can exist later only because this close saved it.
        QFile::remove(path);
        QTest::keyClicks(w->patternEditor(), QStringLiteral("/a/b/"));
        DialogAnswer answer(QMessageBox::StandardButton(button), path);
        // close() returns whether the window agreed to close, which has to fit the button pressed.
        QCOMPARE(w->close(), closed);
        QCOMPARE(answer.boxTexts.size(), 1);
        QCOMPARE(answer.boxTexts.first(),
                 NavigationMessages::askToSave().arg(NavigationMessages::unnamedDocument().arg(QStringLiteral("/検索/置換/パターン"))));
        QCOMPARE(w->isVisible(), !closed);
        QCOMPARE(QFileInfo::exists(path), saved);
        // Closing hides the window without destroying it, since w still owns it, so the editor can
        // be read even in the "no" row.
        if (saved)
            QCOMPARE(readBytes(path), QByteArray("/a/b/"));
        else
            QCOMPARE(w->patternEditor()->toPlainText(), QStringLiteral("/a/b/"));
    }

    // Yes, then a cancelled file chooser: nothing saved, the window stays.
    void closeYesWithoutFileStays()
    {
        QTest::keyClicks(w->patternEditor(), QStringLiteral("/a/b/"));
        DialogAnswer answer(QMessageBox::Yes);
        QVERIFY(!w->close());
        // Cancelling the chooser has to carry through to close(), or the typed lines would go with
        // the window.
        QCOMPARE(answer.choosers, 1);
        QVERIFY(w->isVisible());
    }

    void saveAsStartsInThePathMaskFolder()
    {
        QTemporaryDir other;
        // No document has been named, so the folder part of the mask is what the chooser can start
        // from.
        w->findChild<QComboBox *>(QStringLiteral("le_pathmask"))->setEditText(other.path() + QStringLiteral("/*.cpp"));
        // No message box is expected here, so the button is of no account; the empty path makes it
        // cancel the chooser.
        DialogAnswer answer(QMessageBox::Ok);
        // Starts as true, so the false checked below must come from the call. invokeMethod()
        // itself returns false when there is no such method, hence the two separate checks.
        bool saved = true;
        QVERIFY(QMetaObject::invokeMethod(w.get(), "saveAsFile", Q_RETURN_ARG(bool, saved)));
        QVERIFY(!saved);
        QCOMPARE(answer.choosers, 1);
        QCOMPARE(answer.chooserFolder, other.path());
    }

    // Opens the chooser three times: without a file it starts in defaultpath, and once c.txt has
    // been opened it starts in that file's folder.
    void openStartsInTheDocumentsFolder()
    {
        QTemporaryDir start;
        AppSettings::instance().defaultpath = start.path();
        {
            DialogAnswer answer(QMessageBox::Ok);
            act("actOpen")->trigger();
            QCOMPARE(answer.choosers, 1);
            QCOMPARE(answer.chooserFolder, start.path());
        }
        {
            DialogAnswer answer(QMessageBox::Ok, cPath);
            act("actOpen")->trigger();
            QCOMPARE(answer.choosers, 1);
        }
        QCOMPARE(w->patternEditor()->getFileName(), cPath);
        {
            DialogAnswer answer(QMessageBox::Ok);
            act("actOpen")->trigger();
            QCOMPARE(answer.chooserFolder, root);
        }
    }

    void cursorJumps_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("position");
        // Positions in "abc\ndef\nghi" with each line break counted as one: the second line runs
        // from 4 to 7 and the text ends at 11. The caret starts at 5, so none of the jumps can
        // pass by standing still.
        QTest::newRow("top") << "actTop" << 0;
        QTest::newRow("bottom") << "actBottom" << 11;
        QTest::newRow("line start") << "actLineStart" << 4;
        QTest::newRow("line end") << "actLineEnd" << 7;
    }
    void cursorJumps()
    {
        QFETCH(QString, action);
        QFETCH(int, position);
        CodeEdit *doc = w->patternEditor();
        doc->setPlainText(QStringLiteral("abc\ndef\nghi"));
        QTextCursor c(doc->document()->findBlockByNumber(1));
        c.movePosition(QTextCursor::Right);
        doc->setTextCursor(c);
        doc->setFocus();
        act(action.toLatin1().constData())->trigger();
        QCOMPARE(doc->textCursor().position(), position);
    }

    void boxModeSwitches()
    {
        CodeEdit *doc = w->patternEditor();
        doc->setFocus();
        QTRY_VERIFY(doc->hasFocus());
        act("actBoxSelect")->trigger();
        QVERIFY(doc->isBoxSelectMode());
        QCOMPARE(status(), NavigationMessages::boxModeOn());
        // Ordinary copying is disabled while box mode is on and comes back when it ends.
        QVERIFY(!act("actCopy")->isEnabled());
        act("actBoxSelect")->trigger();
        QVERIFY(!doc->isBoxSelectMode());
        QCOMPARE(status(), NavigationMessages::boxModeOff());
        QVERIFY(act("actCopy")->isEnabled());

        // A box selection changes nothing, so a read-only document has one too.
        doc->setReadOnly(true);
        // Calls the window's slot by name and not through the action, so the slot's own conditions
        // are what is tested.
        QMetaObject::invokeMethod(w.get(), "boxselmode");
        QVERIFY(doc->isBoxSelectMode());
        QMetaObject::invokeMethod(w.get(), "boxselmode");
        QVERIFY(!doc->isBoxSelectMode());
        doc->setReadOnly(false);
        // Group editing and box mode exclude each other: the request is refused, and the action's
        // check mark must not claim otherwise.
        doc->setGroupEditMode(true);
        QMetaObject::invokeMethod(w.get(), "boxselmode");
        QVERIFY(!doc->isBoxSelectMode());
        QVERIFY(!act("actBoxSelect")->isChecked());
        doc->setGroupEditMode(false);
    }

    // The window only heard of modes it switched itself: a box ended by the
    // editor's own key left the status text and the actions saying box mode.
    void modeShownWhateverKeyChangedIt()
    {
        CodeEdit *doc = w->patternEditor();
        doc->setPlainText(QStringLiteral("int a;\nint b;\nint c;"));
        doc->moveCursor(1);
        doc->setFocus();
        QTRY_VERIFY(doc->hasFocus());
        // The key goes straight to the editor and not through the window's action, so the window
        // has to learn of the change from the editor.
        QTest::keyClick(doc, Qt::Key_B, Qt::ControlModifier);
        QVERIFY(doc->isBoxSelectMode());
        QVERIFY(act("actBoxSelect")->isChecked());
        QCOMPARE(status(), NavigationMessages::boxModeOn());
        QTest::keyClick(doc, Qt::Key_B, Qt::ControlModifier);
        QVERIFY(!doc->isBoxSelectMode());
        QVERIFY(!act("actBoxSelect")->isChecked());
        QCOMPARE(status(), NavigationMessages::boxModeOff());
        QVERIFY(act("actCopy")->isEnabled());

        // Box mode, one step to the right, then a copy. The copy ends box mode by itself, and
        // status and actions must follow that too.
        QTest::keyClick(doc, Qt::Key_B, Qt::ControlModifier);
        QTest::keyClick(doc, Qt::Key_Right);
        QTest::keyClick(doc, Qt::Key_C, Qt::ControlModifier);
        QVERIFY(!doc->isBoxSelectMode());
        QCOMPARE(status(), NavigationMessages::boxModeOff());
        QVERIFY(act("actCopy")->isEnabled());

        QTest::keyClick(doc, Qt::Key_F1);
        QVERIFY(doc->isGroupEditMode());
        QCOMPARE(status(), NavigationMessages::groupModeOn());
        QVERIFY(!act("actPaste")->isEnabled());
        // Each group edit shows its busy feedback; the mode stays in sight.
        QTest::keyClick(doc, Qt::Key_X);
        // One typed character lands at the start of each of the three lines.
        QCOMPARE(doc->toPlainText(), QStringLiteral("xint a;\nxint b;\nxint c;"));
        // A label of its own beside the passing messages: currentMessage() may be replaced by
        // other feedback, while this text stays until the mode ends.
        auto *mode = w->statusBar()->findChild<QLabel *>(QStringLiteral("modeLabel"));
        QVERIFY(mode);
        QCOMPARE(mode->text(), NavigationMessages::groupModeOn());
        QTest::keyClick(doc, Qt::Key_F1);
        QVERIFY(!doc->isGroupEditMode());
        QCOMPARE(status(), NavigationMessages::groupModeOff());
        QVERIFY(act("actPaste")->isEnabled());
        QVERIFY(mode->text().isEmpty());
    }

    void lineFilterShowsMatchingLinesOnly()
    {
        CodeEdit *doc = w->patternEditor();
        doc->setPlainText(QStringLiteral("alpha\nbeta\nalphabet\ngamma"));
        // Moves the caret first, so position 0 after the filter shows that the filter itself set
        // it.
        doc->moveCursor(2);
        doc->setFocus();
        QTRY_VERIFY(doc->hasFocus());
        {
            DialogAnswer answer(QMessageBox::Ok, QString(), QStringLiteral("alpha"));
            act("actGrep")->trigger();
            QCOMPARE(answer.prompts, 1);
            QCOMPARE(answer.promptTitle, QStringLiteral("Grep"));
        }
        QVector<bool> visible;
        for (QTextBlock b = doc->document()->begin(); b.isValid(); b = b.next())
            visible << b.isVisible();
        // Without the whole-word option a part of a word is enough, so alphabet stays in view for
        // alpha.
        QCOMPARE(visible, (QVector<bool>{true, false, true, false}));
        QVERIFY(doc->isGrepView());
        QCOMPARE(doc->textCursor().position(), 0);
        // The filter text goes into the find box and to the front of the key history, so a
        // following find step looks for the same text.
        QCOMPARE(w->findBox()->currentText(), QStringLiteral("alpha"));
        QCOMPARE(AppSettings::instance().keyhistory.first(), QStringLiteral("alpha"));
        QVERIFY(!act("actGrep")->isEnabled());
        QVERIFY(act("actUngrep")->isEnabled());
        // The hidden lines take no room, and the caret steps over them.
        QVERIFY(doc->document()->documentLayout()->blockBoundingRect(doc->document()->findBlockByNumber(1)).height() == 0);
        QTest::keyClick(doc, Qt::Key_Down);
        QCOMPARE(doc->textCursor().blockNumber(), 2);

        // Cleared here so that isModified() below tells whether showing the lines again marks the
        // document as changed.
        doc->document()->setModified(false);
        act("actUngrep")->trigger();
        for (QTextBlock b = doc->document()->begin(); b.isValid(); b = b.next())
            QVERIFY(b.isVisible());
        QVERIFY(!doc->isGrepView());
        QVERIFY(!doc->document()->isModified());
        QCOMPARE(doc->toPlainText(), QStringLiteral("alpha\nbeta\nalphabet\ngamma"));
        QVERIFY(act("actGrep")->isEnabled());

        // A cancelled prompt filters nothing.
        {
            DialogAnswer answer(QMessageBox::Ok);
            act("actGrep")->trigger();
            QCOMPARE(answer.prompts, 1);
        }
        QVERIFY(!doc->isGrepView());
    }

    // The filter asked with a bare text prompt, so the whole-word and case
    // options it applies could not be chosen for it.
    void lineFilterTakesTheDialogsOptions()
    {
        CodeEdit *doc = w->patternEditor();
        doc->setPlainText(QStringLiteral("alpha\nbeta\nalphabet\ngamma"));
        doc->setFocus();
        QTRY_VERIFY(doc->hasFocus());
        // Off at the start, so the true checked after the dialog can only come from the box ticked
        // there.
        AppSettings::instance().find_word = false;
        {
            DialogAnswer answer(QMessageBox::Ok, QString(), QStringLiteral("alpha"));
            answer.wholeWord = true;
            act("actGrep")->trigger();
            QCOMPARE(answer.prompts, 1);
        }
        QVERIFY(AppSettings::instance().find_word);
        QVector<bool> visible;
        for (QTextBlock b = doc->document()->begin(); b.isValid(); b = b.next())
            visible << b.isVisible();
        // As a whole word, alpha no longer matches alphabet, and only the first line is left.
        QCOMPARE(visible, (QVector<bool>{true, false, false, false}));
        act("actUngrep")->trigger();
        doc->document()->setModified(false);
    }

    // Ctrl+G (and the F5 mark) took a text as a pattern where Ctrl+F, with
    // the regexp box off, took it literally: "A.C" filtered lines that the
    // find step never found.
    void lineFilterAndFindShareOneRule_data()
    {
        QTest::addColumn<int>("regexp");
        QTest::addColumn<QVector<bool>>("shown");
        QTest::addColumn<int>("found");
        // Taken literally, A.C stands only in the second line, so that line is shown and found. As
        // a pattern the dot also matches the B of ABC, so the first line is shown too and the find
        // step stops there, at block 0.
        QTest::newRow("literal") << 0 << QVector<bool>{false, true, false} << 1;
        QTest::newRow("regexp") << 1 << QVector<bool>{true, true, false} << 0;
    }
    void lineFilterAndFindShareOneRule()
    {
        QFETCH(int, regexp);
        QFETCH(QVector<bool>, shown);
        QFETCH(int, found);
        CodeEdit *doc = w->patternEditor();
        doc->setPlainText(QStringLiteral("ABC\nx A.C\ngamma"));
        doc->setFocus();
        QTRY_VERIFY(doc->hasFocus());
        // Set to the opposite of what the dialog will choose, so the check below proves that the
        // choice was stored.
        AppSettings::instance().find_regexp = !regexp;
        {
            DialogAnswer answer(QMessageBox::Ok, QString(), QStringLiteral("A.C"));
            answer.regexp = regexp;
            act("actGrep")->trigger();
            QCOMPARE(answer.prompts, 1);
        }
        QCOMPARE(AppSettings::instance().find_regexp, bool(regexp));
        QVector<bool> visible;
        for (QTextBlock b = doc->document()->begin(); b.isValid(); b = b.next())
            visible << b.isVisible();
        QCOMPARE(visible, shown);
        act("actUngrep")->trigger();

        // Moves the caret before the find step, so that the step does not go on from where the
        // filter left it.
        doc->moveCursor(1);
        QCOMPARE(w->findBox()->currentText(), QStringLiteral("A.C"));
        QMetaObject::invokeMethod(w.get(), "findnext");
        QCOMPARE(doc->textCursor().blockNumber(), found);
        // Both ABC and A.C have three characters, so either match must be selected in full.
        QCOMPARE(doc->textCursor().selectedText().size(), 3);
        doc->document()->setModified(false);
    }

    // A pattern that does not compile hid every line.
    void lineFilterRefusesABrokenPattern()
    {
        CodeEdit *doc = w->patternEditor();
        doc->setPlainText(QStringLiteral("f(x)\ny"));
        doc->setFocus();
        QTRY_VERIFY(doc->hasFocus());
        {
            // As a pattern this has an unclosed group, although as plain text it does occur in the
            // first line. The regexp box is ticked below so that it is taken as a pattern.
            DialogAnswer answer(QMessageBox::Ok, QString(), QStringLiteral("f("));
            answer.regexp = 1;
            act("actGrep")->trigger();
        }
        QVERIFY(!doc->isGrepView());
        QCOMPARE(status(), FindMessages::badPattern());
        for (QTextBlock b = doc->document()->begin(); b.isValid(); b = b.next())
            QVERIFY(b.isVisible());
        doc->document()->setModified(false);
    }

    // Enter on a results line split it (an edit of the results) although the
    // option dialog says Enter opens the file in the editor.
    void enterOpensTheHitLikeADoubleClick_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("return") << int(Qt::Key_Return);
        QTest::newRow("enter") << int(Qt::Key_Enter);
    }
    void enterOpensTheHitLikeADoubleClick()
    {
        QFETCH(int, key);
        QTemporaryDir bin;
        const QString recorder = bin.path() + QStringLiteral("/my editor");
        writeRecorder(recorder);
        AppSettings &s = AppSettings::instance();
        s.editor_editor = recorder;
        s.editor_para = QStringLiteral("+%l %f");

        runSearch(QStringLiteral("/foo/"));
        const int hit = lineOf(ResultText::hitLine(3, 4, QStringLiteral("bar foo")));
        // Puts the caret inside the line, where a line break typed by the key would show in the
        // text.
        clickLine(hit, 8);
        const QString before = results()->toPlainText();
        QTest::keyClick(results(), Qt::Key(key));
        QCOMPARE(recordedArguments(recorder), (QStringList{QStringLiteral("+3"), oddPath}));
        QCOMPARE(results()->toPlainText(), before);
        // The caret must not have moved to another line either.
        QCOMPARE(results()->textCursor().blockNumber(), hit);

        // On the summary it starts nothing and still edits nothing.
        QFile::remove(recorder + QStringLiteral(".args"));
        const int summary = lineOf(QStringLiteral("該当行数 4"));
        QVERIFY(summary > 0);
        clickLine(summary, 2);
        QTest::keyClick(results(), Qt::Key(key));
        // There is no event to wait for when nothing starts, so a program started by mistake is
        // given 200 ms to leave its list.
        QTest::qWait(200);
        QVERIFY(!QFileInfo::exists(recorder + QStringLiteral(".args")));
        QCOMPARE(results()->toPlainText(), before);
    }

    // The file-position history was written and never read: a file opened
    // again started at its top.
    void reopenedFileReturnsToItsPosition()
    {
        CodeEdit *doc = w->patternEditor();
        QVERIFY(w->loadFile(aPath));
        QCOMPARE(doc->caretLineColumn(), qMakePair(1, 1));
        doc->setCursor(4, 5);
        QVERIFY(w->loadFile(cPath));
        QCOMPARE(doc->caretLineColumn(), qMakePair(1, 1));
        QVERIFY(w->loadFile(aPath));
        QCOMPARE(doc->caretLineColumn(), qMakePair(4, 5));

        // Also in the next session: closing notes where the caret is.
        doc->setCursor(2, 5);
        QVERIFY(w->close());
        // Destroys the first window before the next is built, as two separate sessions would;
        // freshWindow() alone would build the new one first.
        w.reset();
        freshWindow();
        // The old pointer led into the destroyed window, so the editor has to be fetched again.
        doc = w->patternEditor();
        QVERIFY(w->loadFile(aPath));
        QCOMPARE(doc->caretLineColumn(), qMakePair(2, 5));

        // A file that got shorter keeps the caret on its last line.
        doc->setCursor(4, 1);
        QVERIFY(w->loadFile(cPath));
        writeBytes(aPath, "one\ntwo");
        QVERIFY(w->loadFile(aPath));
        QCOMPARE(doc->caretLineColumn().first, 2);

        // Switched off, every file starts at its top.
        AppSettings::instance().chk_filehistory = false;
        doc->setCursor(2, 3);
        QVERIFY(w->loadFile(cPath));
        QVERIFY(w->loadFile(aPath));
        QCOMPARE(doc->caretLineColumn(), qMakePair(1, 1));
    }

    // Where no program opens web pages, the help command showed nothing
    // ("Unable to detect a launcher" on standard error): the manual is then
    // shown inside the program.
    void helpOpensThePageOrSaysItIsMissing_data()
    {
        QTest::addColumn<QByteArray>("xdgMime");   // what "xdg-mime query default" prints; empty: no xdg-open
        QTest::addColumn<bool>("byDesktop");
        QTest::newRow("desktop handler") << QByteArray("browser.desktop") << true;
        QTest::newRow("no handler") << QByteArray("\n") << false;
        QTest::newRow("no xdg-open") << QByteArray() << false;
    }
    // Asks for the manual first without the page and then with it, each time reading what the
    // desktop was given and what the program showed by itself. Environment and URL handler are
    // changed for the whole process and must be set back before the row ends.
    void helpOpensThePageOrSaysItIsMissing()
    {
        QFETCH(QByteArray, xdgMime);
        QFETCH(bool, byDesktop);
        const QString page = appdir + QStringLiteral("doc/torbalo.html");
        QFile::remove(page);
        // With no page on disk, only a status message naming the expected path may appear.
        act("actHelp")->trigger();
        QCOMPARE(status(), NavigationMessages::noHelpPage().arg(page));

        // Uses the manual from the source tree, so the title looked for below is the real one.
        QFile manual(QStringLiteral(TESTDATA_DIR "/../../resources/doc/torbalo.html"));
        QVERIFY(manual.open(QIODevice::ReadOnly));
        writeBytes(page, manual.readAll());
        QTemporaryDir bin;
        // The row without xdg-open leaves the folder empty, so the search through PATH finds no
        // launcher.
        if (!xdgMime.isEmpty()) {
            writeBytes(bin.filePath(QStringLiteral("xdg-open")), "#!/bin/sh\nexit 0\n");
            writeBytes(bin.filePath(QStringLiteral("xdg-mime")), "#!/bin/sh\necho '" + xdgMime.trimmed() + "'\n");
            for (const char *name : {"xdg-open", "xdg-mime"})
                QFile::setPermissions(bin.filePath(QLatin1String(name)), QFile::ReadOwner | QFile::ExeOwner);
        }
        const QByteArray path = qgetenv("PATH");
        const QByteArray browser = qgetenv("BROWSER");
        // Only the scripts written above can now be found. They still run, because /bin/sh is
        // named in full and echo and exit are built into the shell.
        qputenv("PATH", QFile::encodeName(bin.path()));
        // BROWSER can name a program for web pages by itself, which would upset the rows that
        // expect none.
        qunsetenv("BROWSER");
        UrlCatcher catcher;
        // Takes over file URLs, so nothing is really opened and a call meant for the desktop ends
        // up in catcher.
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
        act("actHelp")->trigger();
        // What the window shows is kept in locals and checked only at the end: a failing check
        // returns at once and would leave PATH and the handler changed for later tests.
        QDialog *viewer = w->findChild<QDialog *>(QStringLiteral("helpViewer"));
        QTextBrowser *shown = viewer ? viewer->findChild<QTextBrowser *>(QStringLiteral("helpBrowser")) : nullptr;
        const bool visible = viewer && viewer->isVisible();
        const QString text = shown ? shown->toPlainText() : QString();
        const Qt::TextInteractionFlags flags = shown ? shown->textInteractionFlags() : Qt::NoTextInteraction;
        // A second help command shows the same window again.
        if (viewer)
            viewer->close();
        act("actHelp")->trigger();
        // Counted after the second help command, so a second viewer would show up as 2.
        const int viewers = w->findChildren<QDialog *>(QStringLiteral("helpViewer")).size();
        const bool again = viewer && viewer->isVisible();
        if (viewer)
            viewer->close();
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        qputenv("PATH", path);
        // qgetenv() gives the same empty value for an unset and an empty variable, and in both
        // cases BROWSER is left unset.
        if (!browser.isEmpty())
            qputenv("BROWSER", browser);
        QFile::remove(page);
        // rmdir() removes the folder only when it is empty, so other files in doc would be kept.
        QDir(appdir).rmdir(QStringLiteral("doc"));

        if (byDesktop) {
            // Both help commands reached the desktop, hence the same URL twice, and no viewer was
            // shown.
            QCOMPARE(catcher.urls, (QList<QUrl>{QUrl::fromLocalFile(page), QUrl::fromLocalFile(page)}));
            QVERIFY(!visible);
            return;
        }
        QVERIFY(catcher.urls.isEmpty());
        QVERIFY(visible);
        QVERIFY(text.contains(QStringLiteral("torbalo 操作説明")));
        // The page has to be selectable by keyboard and not only by mouse.
        QVERIFY(flags & Qt::TextSelectableByKeyboard);
        QCOMPARE(viewers, 1);
        QVERIFY(again);
    }
};

// Creates a full QApplication, which the widgets in these tests need.
QTEST_MAIN(TestPreview)
#include "tst_preview.moc"
