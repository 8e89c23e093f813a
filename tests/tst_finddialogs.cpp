/*
 * Operates the main window and its find, replace, jump, insert, number and align dialogs as a user
 * would, then checks the editor, the status bar, the settings and the saved history. The dialogs
 * block their caller, so a test first queues its answers in a ModalDriver and then makes the call;
 * the driver's timer acts from inside the dialog's event loop. Once the call returns, done() tells
 * whether the queued windows came up. The settings object is shared by the whole process and the
 * history files lie beside the test program, so init() deletes the files and reloads the settings
 * before each test and each data row. Presets are therefore written inside the test, before the
 * window or dialog that reads them is opened.
 */
#include "app/mainwindow.h"
#include "dialogs/colsaligndialog.h"
#include "dialogs/colsnumberdialog.h"
#include "dialogs/inputdialog.h"
#include "editor/codeedit.h"
#include "find/findmessages.h"
#include "settings/appsettings.h"
#include "windowfixtures.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QStatusBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QtTest>

#include <functional>

using WindowFixtures::blocksText;
using WindowFixtures::child;

namespace {

// Works through modal windows as they come up: each step waits for a modal
// window with its object name ("QMessageBox" for any message box) and acts
// on it once.
class ModalDriver : public QObject
{
public:
    using Action = std::function<void(QWidget *)>;

    // Steps are taken strictly in the order they were queued, and the same name may be queued
    // several times to answer successive windows. A window that does not fit the next step is left
    // alone.
    void then(const QString &name, Action action) { steps.append({name, std::move(action)}); }

    explicit ModalDriver()
    {
        // The timer keeps firing inside the event loop of a modal window, which is how the driver
        // gets control while the test itself is blocked in the call that opened it.
        connect(&timer, &QTimer::timeout, this, [this] {
            if (next >= steps.size())
                return;
            QWidget *modal = QApplication::activeModalWidget();
            // A window stays active for a while after its step was taken and must not use up the
            // next one. It can have a second turn when another window was handled in between: in
            // numberDialog() the number dialog, a message box and the same dialog again are three
            // steps.
            if (!modal || modal == lastHandled)
                return;
            const Step &step = steps.at(next);
            const bool isBox = qobject_cast<QMessageBox *>(modal) != nullptr;
            // True means that this is not the awaited window. The step is then kept, and the next
            // tick looks again.
            if (step.name == QLatin1String("QMessageBox") ? !isBox : modal->objectName() != step.name)
                return;
            // The text is taken before the box is answered, and only from boxes that a step was
            // waiting for, so boxTexts follows the order of the message box steps.
            if (auto *box = qobject_cast<QMessageBox *>(modal))
                boxTexts << box->text();
            // Both are updated before the action runs. An action such as clickOk can open a
            // message box and not return until it is closed, and the timer must by then be waiting
            // for the following step.
            lastHandled = modal;
            ++next;
            // Queued: an action that opens another modal window must not run
            // inside this timer's slot, or the timer cannot fire for it.
            QPointer<QWidget> target(modal);
            // Copied, so that the queued call does not depend on an element of the vector. The
            // window is held through a QPointer, as it may be gone before the call is made.
            Action action = step.action;
            QTimer::singleShot(0, modal, [target, action] {
                if (target)
                    action(target);
            });
        });
        timer.start(10);
    }

    // Counts steps whose window appeared. It is meant to be read after the blocking call has
    // returned, and it is false if an expected window never came.
    bool done() const { return next == steps.size(); }
    QStringList boxTexts;

private:
    struct Step {
        QString name;
        Action action;
    };
    QVector<Step> steps;
    int next = 0;
    // A QPointer turns null when the window is destroyed, so a later window that happens to get
    // the same address is still treated as a new one.
    QPointer<QWidget> lastHandled;
    QTimer timer;
};

// The dialog must contain a QDialogButtonBox with an Ok button. click() runs the connected slots
// directly, so if accepting opens a message box, this returns only after that box is closed.
void clickOk(QWidget *dialog)
{
    auto *box = dialog->findChild<QDialogButtonBox *>();
    box->button(QDialogButtonBox::Ok)->click();
}

void clickCancel(QWidget *dialog)
{
    dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Cancel)->click();
}

// The cast relies on the step being queued under "QMessageBox", for which the driver passes on
// nothing but message boxes. The box must have the given button.
ModalDriver::Action answerBox(QMessageBox::StandardButton button)
{
    return [button](QWidget *w) { static_cast<QMessageBox *>(w)->button(button)->click(); };
}

// "line:column:length" of the editor's selection.
QString selectionOf(const CodeEdit *editor)
{
    // selectionStart() is the smaller end whichever way the text was selected. Without a selection
    // the result is the caret with length 0, for example "0:0:0".
    const QTextCursor c = editor->textCursor();
    const QTextBlock b = editor->document()->findBlock(c.selectionStart());
    return QStringLiteral("%1:%2:%3").arg(b.blockNumber()).arg(c.selectionStart() - b.position())
        .arg(c.selectionEnd() - c.selectionStart());
}

void putCaret(CodeEdit *editor, int pos)
{
    // A fresh cursor carries no selection. Positions count through the whole document, with one
    // for each line break: in "one\ntwo" position 4 is the start of the second line.
    QTextCursor c(editor->document());
    c.setPosition(pos);
    editor->setTextCursor(c);
}

QStringList fileHistory(const QString &folder, const QString &name)
{
    // The folder must end in a slash. The name "LineEnd-Word" leads to inputLineEnd-Word.ini, and
    // a file that does not exist gives an empty list.
    QSettings ini(folder + QLatin1String("input") + name + QLatin1String(".ini"), QSettings::IniFormat);
    return ini.value(QStringLiteral("history/list")).toStringList();
}

void writeFileHistory(const QString &folder, const QString &name, const QStringList &list)
{
    // The settings object writes its data when it is destroyed at the end of this function, so a
    // dialog opened afterwards finds the list on disk.
    QSettings ini(folder + QLatin1String("input") + name + QLatin1String(".ini"), QSettings::IniFormat);
    ini.setValue(QStringLiteral("history/list"), list);
}

} // namespace

class TestFindDialogs : public QObject
{
    Q_OBJECT

private:
    QString appdir;

private slots:
    void initTestCase() { appdir = QCoreApplication::applicationDirPath() + QLatin1Char('/'); }
    void init()
    {
        // The files must be gone before load() runs, or the settings and history left by the test
        // before would be read again.
        for (const QString &name : QDir(appdir).entryList({QStringLiteral("torbalo.ini*"), QStringLiteral("input*.ini")}))
            QFile::remove(appdir + name);
        AppSettings::instance().load(appdir);
    }

    void findDialogStoresChoicesAndFinds()
    {
        AppSettings &s = AppSettings::instance();
        s.keyhistory = QStringList{QStringLiteral("newest"), QStringLiteral("older")};
        // Set to the opposite of what the test chooses in the dialog, so the later check shows
        // that the choice was really stored.
        s.find_regexp = true;
        MainWindow w{QString(), QString()};
        CodeEdit *editor = w.patternEditor();
        editor->setPlainText(QStringLiteral("abc\nx a.c"));
        putCaret(editor, 0);

        ModalDriver driver;
        QString shownFirst;
        // The captured locals can be used by reference because the call that shows the dialog
        // returns before they go out of scope.
        driver.then(QStringLiteral("findDialog"), [&](QWidget *d) {
            QCOMPARE(d->windowTitle(), QStringLiteral("Find"));
            auto *keyword = child<QComboBox>(d, "le_keyword");
            shownFirst = keyword->currentText();
            keyword->setEditText(QStringLiteral("a.c"));
            child<QCheckBox>(d, "chk_fregexp")->setChecked(false);
            child<QCheckBox>(d, "chk_fword")->setChecked(true);
            clickOk(d);
        });
        // The slot is called by name through the meta object and, in the same thread, runs
        // directly. It returns only after the dialog is closed, so the results can be checked at
        // once.
        QMetaObject::invokeMethod(&w, "findDialogPopup");
        QVERIFY(driver.done());
        QCOMPARE(shownFirst, QStringLiteral("newest"));
        QVERIFY(!s.find_regexp);
        QVERIFY(s.find_word);
        QCOMPARE(s.keyhistory.value(0), QStringLiteral("a.c"));
        QCOMPARE(w.findBox()->currentText(), QStringLiteral("a.c"));
        // Searched literally: the dot does not match the b of "abc".
        QCOMPARE(selectionOf(editor), QStringLiteral("1:2:3"));
    }

    void findSteps_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("regexp");
        QTest::addColumn<bool>("word");
        QTest::addColumn<bool>("ignoreCase");
        QTest::addColumn<QString>("steps");     // n: next, p: previous
        QTest::addColumn<QStringList>("found");  // selection after each step
        QTest::addColumn<QString>("message");   // status text after the last step

        // document: "abc", "a.c A.C", "xa.c"
        QTest::newRow("literal dot") << "a.c" << false << false << true << "nnnn"
                                     << QStringList{"1:0:3", "1:4:3", "2:1:3", "1:0:3"} << FindMessages::wrappedToTop();
        // With case respected A.C is skipped, so the third step already wraps to the top.
        QTest::newRow("literal case") << "a.c" << false << false << false << "nnn"
                                      << QStringList{"1:0:3", "2:1:3", "1:0:3"} << FindMessages::wrappedToTop();
        QTest::newRow("regexp dot") << "a.c" << true << false << true << "nn"
                                    << QStringList{"0:0:3", "1:0:3"} << QString();
        // The first step back from the top wraps to the last match. No message is expected,
        // because the table describes the status bar after the last step and the second step does
        // not wrap.
        QTest::newRow("backward wraps") << "a.c" << false << false << true << "pp"
                                        << QStringList{"2:1:3", "1:4:3"} << QString();
        // A step back starts from the selection's start, 1:4, and so finds 1:0 rather than the
        // match that is still selected.
        QTest::newRow("there and back") << "a.c" << false << false << true << "nnp"
                                        << QStringList{"1:0:3", "1:4:3", "1:0:3"} << QString();
        // A dot or a space ends a word, so the a and the A on the middle line count. The a in
        // "abc" runs on into b, and the one in "xa.c" follows an x.
        QTest::newRow("whole word") << "a" << false << true << true << "nn"
                                    << QStringList{"1:0:1", "1:4:1"} << QString();
        QTest::newRow("brackets literal") << "[ab]" << false << false << true << "n"
                                          << QStringList{"0:0:0"} << FindMessages::notFound();
        // The c at 1:2 is followed by a space and is skipped; the C at the end of that line counts
        // because case is ignored.
        QTest::newRow("line end") << "c\\n" << false << false << true << "nnn"
                                  << QStringList{"0:2:1", "1:6:1", "2:3:1"} << QString();
        // A pattern that does not compile has its own message, apart from the one for text that is
        // not found, and leaves the caret where it was.
        QTest::newRow("bad regexp") << "a(" << true << false << true << "n"
                                    << QStringList{"0:0:0"} << FindMessages::badPattern();
    }

    void findSteps()
    {
        QFETCH(QString, text);
        QFETCH(bool, regexp);
        QFETCH(bool, word);
        QFETCH(bool, ignoreCase);
        QFETCH(QString, steps);
        QFETCH(QStringList, found);
        QFETCH(QString, message);
        AppSettings &s = AppSettings::instance();
        s.find_regexp = regexp;
        s.find_word = word;
        // find_case is true when case is to be ignored.
        s.find_case = ignoreCase;
        MainWindow w{QString(), QString()};
        CodeEdit *editor = w.patternEditor();
        editor->setPlainText(QStringLiteral("abc\na.c A.C\nxa.c"));
        putCaret(editor, 0);
        w.findBox()->setEditText(text);

        QStringList seen;
        for (QChar step : steps) {
            // Cleared before each step, so that a message seen at the end comes from the last step
            // and not from an earlier one.
            w.statusBar()->clearMessage();
            QMetaObject::invokeMethod(&w, step == QLatin1Char('n') ? "findnext" : "findprev");
            seen << selectionOf(editor);
        }
        QCOMPARE(seen, found);
        // Without a message of its own the step leaves the editor's selection note.
        const QString shown = w.statusBar()->currentMessage();
        // An empty expectation does not mean an empty status bar. The editor may have written its
        // own note, so only the absence of a search message is checked.
        if (message.isEmpty())
            QVERIFY2(!shown.contains(QStringLiteral("検索")) && shown != FindMessages::notFound(), qPrintable(shown));
        else
            QCOMPARE(shown, message);
    }

    void findStepKeepsCaretWhenNothingFound()
    {
        MainWindow w{QString(), QString()};
        CodeEdit *editor = w.patternEditor();
        editor->setPlainText(QStringLiteral("one\ntwo"));
        // Position 5 is one character into "two". A caret sent to the start or to the end, at 7,
        // would therefore be noticed.
        putCaret(editor, 5);
        w.findBox()->setEditText(QStringLiteral("three"));
        QMetaObject::invokeMethod(&w, "findnext");
        QCOMPARE(editor->textCursor().position(), 5);
        QCOMPARE(w.statusBar()->currentMessage(), FindMessages::notFound());
    }

    void replaceRuns_data()
    {
        QTest::addColumn<QString>("document");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<bool>("regexp");
        QTest::addColumn<bool>("word");
        QTest::addColumn<QString>("expected");

        QTest::newRow("swap groups") << "k1=v1\nk2=v2" << "(\\w+)=(\\w+)" << "$2=$1" << true << false << "v1=k1\nv2=k2";
        // In literal mode the dot matches only a dot, and $1 in the replacement is inserted as
        // typed instead of being read as a group.
        QTest::newRow("literal specials") << "a.c abc a.c" << "a.c" << "[$1]" << false << false << "[$1] abc [$1]";
        // The match covers a to j. $10 gives j and $1 gives a, and the k behind the match is kept,
        // which makes "jak".
        QTest::newRow("group ten") << "abcdefghijk" << "(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)" << "$10$1" << true << false
                                   << "jak";
        // The empty line in the middle gets its mark too, and inserting "> " must not make the
        // same line start match again.
        QTest::newRow("line starts") << "a\n\nb" << "^" << "> " << true << false << "> a\n> \n> b";
        // Replaced are the empty place before a, the pair of x's, the empty place right behind
        // them and the end of the text. That gives "-a", then "--b", then "-".
        QTest::newRow("empty matches") << "axxb" << "x*" << "-" << true << false << "-a--b-";
        // A line end in the pattern takes the break away with the match, although the finder does
        // not count it in the length. Both b's and the breaks after them go, leaving "acd".
        QTest::newRow("join lines") << "ab\ncb\nd" << "b\\n" << "" << false << false << "acd";
        // The escapes in the replacement are honoured in literal mode as well, so the comma
        // becomes a tab and a real line break.
        QTest::newRow("tab and break") << "a,b" << "," << "\\t\\n" << false << false << "a\t\nb";
        QTest::newRow("whole word") << "cat concat cat" << "cat" << "dog" << false << true << "dog concat dog";
        // The dot must not match half of the pair, so only a and b are replaced.
        QTest::newRow("surrogates") << QString::fromUcs4(U"a\U0001F600b") << "." << "-" << true << false
                                    << QString::fromUcs4(U"-\U0001F600-");
    }

    // Every match replaced once, from the top, with YesToAll at the first question.
    void replaceRuns()
    {
        QFETCH(QString, document);
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(bool, regexp);
        QFETCH(bool, word);
        QFETCH(QString, expected);
        MainWindow w{QString(), QString()};
        CodeEdit *editor = w.patternEditor();
        editor->setPlainText(document);
        // characterCount() includes the document's closing separator, so one less is the last
        // caret position. Starting from there, matches are found only if the run really goes back
        // to the top.
        putCaret(editor, editor->document()->characterCount() - 1);

        ModalDriver driver;
        driver.then(QStringLiteral("replaceDialog"), [&](QWidget *d) {
            QCOMPARE(d->windowTitle(), QStringLiteral("Replace"));
            child<QComboBox>(d, "le_before")->setEditText(before);
            child<QComboBox>(d, "le_after")->setEditText(after);
            child<QCheckBox>(d, "chk_regexp")->setChecked(regexp);
            child<QCheckBox>(d, "chk_word")->setChecked(word);
            child<QCheckBox>(d, "chk_case")->setChecked(false);
            child<QCheckBox>(d, "chk_top")->setChecked(true);
            clickOk(d);
        });
        // One answer is queued for the whole run, so YesToAll has to suppress the questions for
        // the later matches.
        driver.then(QStringLiteral("QMessageBox"), answerBox(QMessageBox::YesToAll));
        QMetaObject::invokeMethod(&w, "replaceDialogPopup");
        QVERIFY(driver.done());
        QCOMPARE(blocksText(editor), expected);
        // The whole run is one undo step.
        editor->undo();
        QCOMPARE(blocksText(editor), document);
    }

    void replaceAsksPerMatch()
    {
        AppSettings::instance().replace_top = true;
        MainWindow w{QString(), QString()};
        CodeEdit *editor = w.patternEditor();
        editor->setPlainText(QStringLiteral("x1 x2 x3"));
        // Position 8 is the end of the text. replace_top was set in the settings above and is not
        // touched in the dialog, so the run still has to begin at x1.
        putCaret(editor, 8);
        // The step below does not fill in the text to search for; the dialog has to take it over
        // from the find box.
        w.findBox()->setEditText(QStringLiteral("x(\\d)"));

        ModalDriver driver;
        driver.then(QStringLiteral("replaceDialog"), [](QWidget *d) {
            child<QComboBox>(d, "le_after")->setEditText(QStringLiteral("y$1"));
            child<QCheckBox>(d, "chk_regexp")->setChecked(true);
            clickOk(d);
        });
        // The three answers belong to x1, x2 and x3: the first is kept, the second replaced, and
        // Cancel ends the run before the third is changed.
        driver.then(QStringLiteral("QMessageBox"), answerBox(QMessageBox::No));
        driver.then(QStringLiteral("QMessageBox"), answerBox(QMessageBox::Yes));
        driver.then(QStringLiteral("QMessageBox"), answerBox(QMessageBox::Cancel));
        QMetaObject::invokeMethod(&w, "replaceDialogPopup");
        QVERIFY(driver.done());
        QCOMPARE(blocksText(editor), QStringLiteral("x1 y2 x3"));
        // The question names the expanded text that is inserted.
        QCOMPARE(driver.boxTexts.value(1), FindMessages::confirmReplace().arg(QStringLiteral("x2"), QStringLiteral("y2")));
        // After the cancelled run the caret is back where it was put before the dialog opened.
        QCOMPARE(editor->textCursor().position(), 8);
        // The replacement text goes into the shared key history as its newest entry, and the find
        // box shows it too.
        QCOMPARE(AppSettings::instance().keyhistory.value(0), QStringLiteral("y$1"));
        QCOMPARE(w.findBox()->currentText(), QStringLiteral("y$1"));
    }

    // setReadOnly stops typing only; a replace run edits through a cursor and
    // once changed a read-only document.
    void replaceOnReadOnlyEditorRefused()
    {
        MainWindow w{QString(), QString()};
        CodeEdit *editor = w.patternEditor();
        editor->setPlainText(QStringLiteral("aaa"));
        editor->setReadOnly(true);
        w.findBox()->setEditText(QStringLiteral("a"));

        ModalDriver driver;
        bool dialogShown = false;
        driver.then(QStringLiteral("QMessageBox"), answerBox(QMessageBox::Ok));
        // A second driver watches for the dialog that must not appear. In a single queue that step
        // would stay open and done() would be false even on success.
        ModalDriver watch;
        watch.then(QStringLiteral("replaceDialog"), [&](QWidget *d) {
            dialogShown = true;
            // Should the dialog appear after all, closing it lets the test go on to fail at the
            // check instead of waiting forever.
            clickOk(d);
        });
        QMetaObject::invokeMethod(&w, "replaceDialogPopup");
        QVERIFY(driver.done());
        QCOMPARE(driver.boxTexts, QStringList{FindMessages::readOnly()});
        QVERIFY(!dialogShown);
        QCOMPARE(blocksText(editor), QStringLiteral("aaa"));
    }

    void jumpLine_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("line");      // block of the caret afterwards
        QTest::addColumn<QString>("message");

        QTest::newRow("first") << "1" << 0 << QString();
        QTest::newRow("last") << "4" << 3 << QString();
        // Typed numbers count from 1 and blocks from 0. 99 is cut to the last of the four lines,
        // block 3, and the message names it as 4.
        QTest::newRow("past the end") << "99" << 3 << FindMessages::jumpedToLastLine().arg(4);
        // A number below 1, or text that is no number, leaves the caret in block 1, where the test
        // put it, and gives no message.
        QTest::newRow("zero") << "0" << 1 << QString();
        QTest::newRow("negative") << "-2" << 1 << QString();
        QTest::newRow("not a number") << "x" << 1 << QString();
    }

    void jumpLine()
    {
        QFETCH(QString, typed);
        QFETCH(int, line);
        QFETCH(QString, message);
        MainWindow w{QString(), QString()};
        CodeEdit *editor = w.patternEditor();
        editor->setPlainText(QStringLiteral("l1\nline two\nl3\nlast line"));
        // The second line starts at position 3, so the caret stands two characters into block 1.
        // That differs from both the first and the last line.
        putCaret(editor, 3 + 2);

        ModalDriver driver;
        QString shown;
        driver.then(QStringLiteral("jumpLineDialog"), [&](QWidget *d) {
            auto *edit = child<QLineEdit>(d, "lineEdit");
            shown = edit->text();
            edit->setText(typed);
            clickOk(d);
        });
        w.statusBar()->clearMessage();
        QMetaObject::invokeMethod(&w, "jumpLineDialogPopup");
        QVERIFY(driver.done());
        // The dialog opens with the stored value, not the current line.
        QCOMPARE(shown, QStringLiteral("1"));
        QCOMPARE(editor->textCursor().blockNumber(), line);
        QCOMPARE(w.statusBar()->currentMessage(), message);
    }

    void insertWordLearnsTypedText()
    {
        MainWindow w{QString(), QString()};
        CodeEdit *editor = w.patternEditor();
        editor->setPlainText(QStringLiteral("ab"));
        putCaret(editor, 1);
        // The find box is emptied so that the dialog's field holds nothing but the text typed
        // below.
        w.findBox()->setEditText(QString());

        ModalDriver driver;
        driver.then(QStringLiteral("inputDialog"), [](QWidget *d) {
            QCOMPARE(d->windowTitle(), InputDialog::insertWordTitle());
            auto *edit = child<QLineEdit>(d, "lineEdit");
            QTest::keyClicks(edit, QStringLiteral("c:\\x"));
            QTest::keyClick(edit, Qt::Key_Return);
        });
        QMetaObject::invokeMethod(&w, "slotInsertWord");
        QVERIFY(driver.done());
        // The text is inserted with its backslash turned into a slash, while the history keeps it
        // exactly as typed.
        QCOMPARE(blocksText(editor), QStringLiteral("ac:/xb"));
        QCOMPARE(fileHistory(appdir, QStringLiteral("Insert-Word")), QStringList{QStringLiteral("c:\\x")});
    }

    void insertWordOnReadOnlyEditorDoesNothing()
    {
        MainWindow w{QString(), QString()};
        CodeEdit *editor = w.patternEditor();
        editor->setPlainText(QStringLiteral("ab"));
        editor->setReadOnly(true);
        ModalDriver watch;
        bool shown = false;
        // This step must never be taken, so done() is not checked. If the dialog did open,
        // reject() would close it and the check on shown would fail.
        watch.then(QStringLiteral("inputDialog"), [&](QWidget *d) {
            shown = true;
            static_cast<QDialog *>(d)->reject();
        });
        QMetaObject::invokeMethod(&w, "slotInsertWord");
        QVERIFY(!shown);
        QCOMPARE(blocksText(editor), QStringLiteral("ab"));
    }

    void inputDialogDeletesChosenRow()
    {
        writeFileHistory(appdir, QStringLiteral("LineEnd-Word"), {"one", "two", "three"});
        ModalDriver driver;
        driver.then(QStringLiteral("inputDialog"), [](QWidget *d) {
            auto *edit = child<QLineEdit>(d, "lineEdit");
            // The first Down leads from the text field to the first row of the list, and the
            // second one to "two".
            QTest::keyClick(edit, Qt::Key_Down);   // row 0
            QTest::keyClick(edit, Qt::Key_Down);   // row 1
            QCOMPARE(edit->text(), QStringLiteral("two"));
            child<QPushButton>(d, "btnDel")->click();
            QCOMPARE(child<QTableView>(d, "tableView")->model()->rowCount(), 2);
            QTest::keyClick(edit, Qt::Key_Return, Qt::ShiftModifier);   // accept without learning
        });
        QString text;
        // text serves both ways: it fills the field when the dialog opens and holds the result
        // after it is accepted.
        QVERIFY(InputDialog::getText(nullptr, text, InputDialog::lineEndWordTitle(), QStringLiteral("LineEnd-Word"), appdir));
        QVERIFY(driver.done());
        QCOMPARE(fileHistory(appdir, QStringLiteral("LineEnd-Word")), QStringList({"one", "three"}));
    }

    // With no row chosen, the delete key once removed row -1's neighbour or
    // whatever equalled the typed text; now nothing goes.
    void inputDialogDeleteWithoutRowKeepsAll()
    {
        writeFileHistory(appdir, QStringLiteral("LineEnd-Word"), {"one", "two"});
        ModalDriver driver;
        driver.then(QStringLiteral("inputDialog"), [](QWidget *d) {
            auto *edit = child<QLineEdit>(d, "lineEdit");
            // Setting the text makes it equal to an entry without choosing that row, which is
            // exactly the case where the delete key must leave the list alone.
            edit->setText(QStringLiteral("two"));
            QTest::keyClick(edit, Qt::Key_Delete, Qt::ShiftModifier);
            QTest::keyClick(edit, Qt::Key_Return, Qt::ShiftModifier);
        });
        QString text;
        QVERIFY(InputDialog::getText(nullptr, text, InputDialog::lineEndWordTitle(), QStringLiteral("LineEnd-Word"), appdir));
        QCOMPARE(text, QStringLiteral("two"));
        QCOMPARE(fileHistory(appdir, QStringLiteral("LineEnd-Word")), QStringList({"one", "two"}));
    }

    // Up with nothing listed once replaced the typed text by an empty entry.
    void inputDialogUpOnEmptyListKeepsText()
    {
        writeFileHistory(appdir, QStringLiteral("LineEnd-Word"), {"abc"});
        ModalDriver driver;
        QString after;
        driver.then(QStringLiteral("inputDialog"), [&](QWidget *d) {
            auto *edit = child<QLineEdit>(d, "lineEdit");
            // Typing filters the list, and "abc" does not begin with "zz", so no row is left for
            // the Up key to move to.
            QTest::keyClicks(edit, QStringLiteral("zz"));
            QCOMPARE(child<QTableView>(d, "tableView")->model()->rowCount(), 0);
            QTest::keyClick(edit, Qt::Key_Up);
            after = edit->text();
            QTest::keyClick(edit, Qt::Key_Escape);
        });
        QString text;
        // Escape cancels the dialog, so getText returns false. The field's content was therefore
        // read inside the step, before the dialog closed.
        QVERIFY(!InputDialog::getText(nullptr, text, InputDialog::lineEndWordTitle(), QStringLiteral("LineEnd-Word"), appdir));
        QCOMPARE(after, QStringLiteral("zz"));
    }

    // The dialog opened with its text selected, so the first key replaced
    // the find box's text instead of going after it (or before it).
    void inputDialogCaretFollowsCheckBox_data()
    {
        QTest::addColumn<bool>("cursorLast");
        QTest::addColumn<int>("caret");
        QTest::addColumn<QString>("typed");
        // "keyword" has seven characters, so a caret at 7 is behind the last one and the typed x
        // is appended.
        QTest::newRow("at end") << true << 7 << "keywordx";
        QTest::newRow("at start") << false << 0 << "xkeyword";
    }
    void inputDialogCaretFollowsCheckBox()
    {
        QFETCH(bool, cursorLast);
        QFETCH(int, caret);
        QFETCH(QString, typed);
        {
            // The inner block destroys the settings object and so writes the file before the
            // dialog reads it.
            QSettings ini(appdir + QLatin1String("inputLineEnd-Word.ini"), QSettings::IniFormat);
            ini.setValue(QStringLiteral("cursorLast"), cursorLast);
        }
        ModalDriver driver;
        // These starting values are all wrong on purpose, so a dialog that never appears cannot
        // pass the comparisons.
        QString selected = QStringLiteral("<not shown>");
        int position = -1;
        bool checked = !cursorLast;
        driver.then(QStringLiteral("inputDialog"), [&](QWidget *d) {
            auto *edit = child<QLineEdit>(d, "lineEdit");
            // Keyboard focus may arrive only after the dialog is shown, and gaining it can change
            // the selection. Waiting for it makes the values read below the ones a user would
            // meet.
            QTRY_VERIFY(edit->hasFocus());
            selected = edit->selectedText();
            position = edit->cursorPosition();
            checked = child<QCheckBox>(d, "chkCursorLast")->isChecked();
            QTest::keyClicks(edit, QStringLiteral("x"));
            QTest::keyClick(edit, Qt::Key_Return, Qt::ShiftModifier);
        });
        QString text = QStringLiteral("keyword");
        QVERIFY(InputDialog::getText(nullptr, text, InputDialog::lineEndWordTitle(), QStringLiteral("LineEnd-Word"), appdir));
        QVERIFY(driver.done());
        QCOMPARE(checked, cursorLast);
        QCOMPARE(selected, QString());
        QCOMPARE(position, caret);
        QCOMPARE(text, typed);
    }

    void inputDialogFilters()
    {
        writeFileHistory(appdir, QStringLiteral("LineEnd-Word"), {"Apple", "banana", "apricot", "grape"});
        ModalDriver driver;
        QStringList prefixRows;
        QStringList containsRows;
        driver.then(QStringLiteral("inputDialog"), [&](QWidget *d) {
            auto *edit = child<QLineEdit>(d, "lineEdit");
            auto *model = child<QTableView>(d, "tableView")->model();
            // Reads whatever the model shows at the moment of the call, so the same function
            // serves before and after the filter is changed.
            const auto rows = [model] {
                QStringList out;
                for (int r = 0; r < model->rowCount(); ++r)
                    out << model->index(r, 0).data().toString();
                return out;
            };
            QTest::keyClicks(edit, QStringLiteral("ap"));
            prefixRows = rows();
            // The list has to be filtered again when the box is clicked, without another key being
            // typed. "grape" joins because it contains "ap", and "Apple" was there before because
            // case is ignored.
            child<QCheckBox>(d, "chkInstr")->click();
            containsRows = rows();
            QTest::keyClick(edit, Qt::Key_Escape);
        });
        QString text;
        InputDialog::getText(nullptr, text, InputDialog::lineEndWordTitle(), QStringLiteral("LineEnd-Word"), appdir);
        QCOMPARE(prefixRows, QStringList({"Apple", "apricot"}));
        QCOMPARE(containsRows, QStringList({"Apple", "apricot", "grape"}));
    }

    // The key history shown in front once pushed the typed entries out of
    // the file when the two lists were saved as one.
    void insertWordHistoryKeepsOwnEntries()
    {
        QStringList keys;
        for (int i = 0; i < 50; ++i)
            keys << QStringLiteral("key%1").arg(i);
        AppSettings::instance().keyhistory = keys;
        writeFileHistory(appdir, QStringLiteral("Insert-Word"), {"mine", "key3"});
        ModalDriver driver;
        QStringList firstRows;
        driver.then(QStringLiteral("inputDialog"), [&](QWidget *d) {
            auto *model = child<QTableView>(d, "tableView")->model();
            // The fifty keys come first and the file's own entries after them. key3 is in both but
            // is listed once, so only "mine" is added and stands in row 50.
            QCOMPARE(model->rowCount(), 51);
            firstRows << model->index(0, 0).data().toString() << model->index(50, 0).data().toString();
            auto *edit = child<QLineEdit>(d, "lineEdit");
            // The field opens with "start", which must go first so that the accepted text is just
            // "new".
            edit->clear();
            QTest::keyClicks(edit, QStringLiteral("new"));
            QTest::keyClick(edit, Qt::Key_Return);
        });
        QString text = QStringLiteral("start");
        QVERIFY(InputDialog::getText(nullptr, text, InputDialog::insertWordTitle(), QStringLiteral("Insert-Word"), appdir));
        QCOMPARE(text, QStringLiteral("new"));
        QCOMPARE(firstRows, QStringList({"key0", "mine"}));
        // Only the new text and the file's own entries are written, not the other keys. They are
        // stored in the order of the combined list, where key3 stands among the keys and "mine" at
        // the end.
        QCOMPARE(fileHistory(appdir, QStringLiteral("Insert-Word")), QStringList({"new", "key3", "mine"}));
    }

    void numberDialog_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("step");
        QTest::addColumn<int>("digits");
        QTest::addColumn<bool>("zero");
        QTest::addColumn<QString>("message");   // empty: accepted
        QTest::addColumn<qint64>("startValue");
        QTest::addColumn<qint64>("stepValue");

        QTest::newRow("plain") << "10" << "5" << 4 << true << QString() << qint64(10) << qint64(5);
        // Twelve digits do not fit into 32 bits, which is why the values are carried as qint64.
        QTest::newRow("twelve digits") << "999999999999" << "100000000000" << 12 << false << QString()
                                       << qint64(999999999999) << qint64(100000000000);
        QTest::newRow("negative start") << "-7" << "1" << 0 << false << QString() << qint64(-7) << qint64(1);
        // In the refused rows the last two values are fillers; numberDialog() compares them only
        // when the input is accepted.
        QTest::newRow("step zero") << "1" << "0" << 2 << false << colsNumberDialog::badStepMessage() << qint64(0) << qint64(0);
        QTest::newRow("step empty") << "1" << "" << 2 << false << colsNumberDialog::badStepMessage() << qint64(0) << qint64(0);
        QTest::newRow("start empty") << "" << "1" << 2 << false << colsNumberDialog::badStartMessage() << qint64(0) << qint64(0);
        QTest::newRow("start letters") << "abc" << "1" << 2 << false << colsNumberDialog::badStartMessage() << qint64(0) << qint64(0);
        QTest::newRow("start sign") << "-" << "1" << 2 << false << colsNumberDialog::badStartMessage() << qint64(0) << qint64(0);
        QTest::newRow("thirteen digits") << "1" << "1000000000000" << 2 << false << colsNumberDialog::badStepMessage()
                                         << qint64(0) << qint64(0);
    }

    // A bad number is named and the dialog stays; it never becomes 0.
    void numberDialog()
    {
        QFETCH(QString, start);
        QFETCH(QString, step);
        QFETCH(int, digits);
        QFETCH(bool, zero);
        QFETCH(QString, message);
        QFETCH(qint64, startValue);
        QFETCH(qint64, stepValue);

        ModalDriver driver;
        driver.then(QStringLiteral("colsNumberDialog"), [&](QWidget *d) {
            QCOMPARE(d->windowTitle(), QStringLiteral("連番挿入"));
            QCOMPARE(child<QLineEdit>(d, "le_init")->text(), QStringLiteral("3"));
            child<QLineEdit>(d, "le_init")->setText(start);
            child<QLineEdit>(d, "le_step")->setText(step);
            child<QSpinBox>(d, "sb_keta")->setValue(digits);
            child<QCheckBox>(d, "chk_zero")->setChecked(zero);
            clickOk(d);
        });
        QPointer<QWidget> dialog;
        // Bad input needs two more steps: close the message box, then cancel the number dialog,
        // which must still be open behind it.
        if (!message.isEmpty()) {
            driver.then(QStringLiteral("QMessageBox"), answerBox(QMessageBox::Ok));
            driver.then(QStringLiteral("colsNumberDialog"), [&](QWidget *d) { clickCancel(d); });
        }
        colsNumberDialog::Params params;
        params.start = 3;
        const bool ok = colsNumberDialog::run(params, nullptr);
        QVERIFY(driver.done());
        QCOMPARE(ok, message.isEmpty());
        if (ok) {
            QCOMPARE(params.start, startValue);
            QCOMPARE(params.step, stepValue);
            QCOMPARE(params.digits, digits);
            QCOMPARE(params.zeroSuppress, zero);
        } else {
            QCOMPARE(driver.boxTexts, QStringList{message});
            // A cancelled dialog leaves the caller's start value as it was, whatever was typed.
            QCOMPARE(params.start, qint64(3));
        }
    }

    void numberDialogRefusesThirteenDigits()
    {
        // The dialog is only constructed and never shown, so its fields can be tested directly
        // without a driver.
        colsNumberDialog d(colsNumberDialog::Params{});
        auto *keta = child<QSpinBox>(&d, "sb_keta");
        // A spin box cuts a value to its maximum, so 13 becomes 12.
        keta->setValue(13);
        QCOMPARE(keta->value(), 12);
        auto *init = child<QLineEdit>(&d, "le_init");
        init->clear();
        // Typed as keys because setText would bypass a validator. The letter is dropped, 12 and
        // the next ten digits fill the field, and the final 3 and 4 no longer fit.
        QTest::keyClicks(init, QStringLiteral("12a345678901234"));
        QCOMPARE(init->text(), QStringLiteral("123456789012"));
    }

    void alignDialog()
    {
        AppSettings &s = AppSettings::instance();
        s.mojihist.clear();
        for (int i = 0; i < 20; ++i)
            s.mojihist << QStringLiteral("t%1").arg(i);
        s.cols_chk_loop = false;

        // The first round changes the check box and cancels; the setting must stay false, so the
        // dialog may store its choices only when it is accepted.
        ModalDriver cancel;
        cancel.then(QStringLiteral("colsAlignDialog"), [](QWidget *d) {
            child<QCheckBox>(d, "chk_loop")->setChecked(true);
            clickCancel(d);
        });
        colsAlignDialog::Params params;
        QVERIFY(!colsAlignDialog::run(params, nullptr));
        QVERIFY(!s.cols_chk_loop);

        ModalDriver accept;
        QString shown;
        accept.then(QStringLiteral("colsAlignDialog"), [&](QWidget *d) {
            QCOMPARE(d->windowTitle(), QStringLiteral("カラム揃え"));
            auto *box = child<QComboBox>(d, "cbox_moji");
            shown = box->currentText();
            box->setEditText(QStringLiteral("="));
            child<QCheckBox>(d, "chk_loop")->setChecked(true);
            clickOk(d);
        });
        QVERIFY(colsAlignDialog::run(params, nullptr));
        QCOMPARE(shown, QStringLiteral("t0"));
        QCOMPARE(params.text, QStringLiteral("="));
        // The one check box is expected in two places: in the parameters for the caller and in the
        // settings for the next time the dialog opens.
        QVERIFY(params.toLineEnd);
        QVERIFY(s.cols_chk_loop);
        // The history keeps its size of 20: "=" enters at the front and the oldest entry, t19,
        // drops out, which leaves t18 as the last.
        QCOMPARE(s.mojihist.size(), 20);
        QCOMPARE(s.mojihist.first(), QStringLiteral("="));
        QCOMPARE(s.mojihist.last(), QStringLiteral("t18"));
    }
};

// Widgets need a full QApplication, which this main creates, unlike the one for tests without a
// user interface.
QTEST_MAIN(TestFindDialogs)
#include "tst_finddialogs.moc"
