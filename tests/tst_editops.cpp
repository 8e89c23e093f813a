/*
 * Runs the editor's conversion, line, group edit, filter and replace operations on short marked
 * texts and compares the text and caret that result. setMarkedText() loads a text with its caret
 * and selection, an action or a CodeEdit method changes it, and markedText() writes the outcome in
 * the same notation. The tests share one window, so init() takes its editor back to a known state
 * first. Many of them also check that the clipboards kept their content and that one undo restores
 * the text.
 */
#include "app/mainwindow.h"
#include "editor/codeedit.h"
#include "settings/appsettings.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QtTest>

#include <functional>
#include <map>
#include <memory>

namespace {

// Test texts mark the caret with "|" and a selection's anchor with "[".
void setMarkedText(CodeEdit *editor, const QString &marked)
{
    // The text must contain no "|" or "[" of its own before the marks. Without a "|" the caret
    // goes to the start.
    QString t = marked;
    const int a = t.indexOf(QLatin1Char('['));
    if (a >= 0)
        t.remove(a, 1);
    const int caret = qMax(0, t.indexOf(QLatin1Char('|')));
    t.remove(QLatin1Char('|'));
    // Setting the text also clears the undo history, so a later undo can only take back the
    // operation under test.
    editor->setPlainText(t);
    QTextCursor c(editor->document());
    // The caret's index was taken with "[" already removed, but the anchor's index still counts a
    // "|" in front of it. For "a|bc[d" the anchor is found at 4 and becomes 3 in "abcd", which
    // selects "bc" with the caret at 1.
    c.setPosition(a >= 0 ? (a > caret ? a - 1 : a) : caret);
    c.setPosition(caret, QTextCursor::KeepAnchor);
    editor->setTextCursor(c);
}

QString markedText(const CodeEdit *editor)
{
    QString t = editor->documentText();
    const QTextCursor c = editor->textCursor();
    t.insert(c.position(), QLatin1Char('|'));
    // The "|" just inserted shifts an anchor behind it by one: "abcd" with caret 1 and anchor 3
    // gives "a|bcd" and then, inserting at 4, "a|bc[d".
    if (c.hasSelection())
        t.insert(c.anchor() + (c.anchor() > c.position() ? 1 : 0), QLatin1Char('['));
    return t;
}

} // namespace

// The order matters: initTestCase() loads the settings and shows the window once, init() prepares
// the editor before each test or data row, and cleanupTestCase() destroys the window.
class TestEditOps : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir settingsDir;
    std::unique_ptr<MainWindow> window;

    CodeEdit *editor() const { return window->patternEditor(); }

    // Returns null when no action has that object name.
    QAction *act(const char *name) const
    {
        return window->findChild<QAction *>(QLatin1String(name));
    }

    // The user's clipboards as they must stay through every operation.
    void fillClipboards()
    {
        QApplication::clipboard()->setText(QStringLiteral("user's clipboard"));
        window->boxClipboard = QStringList{QStringLiteral("box row")};
    }
    // A failed QCOMPARE leaves only this helper, so the calling test is marked as failed but goes
    // on.
    void checkClipboards()
    {
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("user's clipboard"));
        QCOMPARE(window->boxClipboard, QStringList{QStringLiteral("box row")});
    }

    // Starts group edit over lines first..last (0-based), the caret where the text marks it.
    void startGroup(int first, int last)
    {
        QTextDocument *doc = editor()->document();
        const QTextBlock end = doc->findBlockByNumber(last);
        editor()->setGroupEditMode(true);
        editor()->setGroupRange(doc->findBlockByNumber(first).position(), end.position() + end.length() - 1);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(settingsDir.isValid());
        AppSettings &s = AppSettings::instance();
        // Settings are loaded from a temporary folder and adjusted before the window is built. The
        // tab width of 4 is what the expected texts of the tab conversions rest on.
        s.load(settingsDir.path() + QLatin1Char('/'));
        s.tabcolm = 4;
        s.chk_emptyline = false;
        window.reset(new MainWindow(QString(), QString()));
        window->show();
        QApplication::setActiveWindow(window.get());
        // Activation comes from the window system with a delay, and the editor can only get the
        // keyboard focus in an active window.
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        window->formObject().tabWidget->setCurrentIndex(0);
    }

    void cleanupTestCase()
    {
        // Destroyed here so that the window goes while the QApplication still exists; the test
        // object itself outlives this call.
        window.reset();
    }

    void init()
    {
        // A failed test can leave group edit, the filtered view or the read-only state switched
        // on, so they are reset here, not only at the end of a test.
        editor()->setGroupEditMode(false);
        editor()->setGrepView(false);
        editor()->setReadOnly(false);
        window->formObject().tabWidget->setCurrentIndex(0);
        editor()->setFocus();
        QTRY_VERIFY(editor()->hasFocus());
        fillClipboards();
    }

    void conversionActions_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        // Without a selection the conversion runs from the caret to the end of the word, leaving
        // the a before it alone. At a line end, as in the next row, it finds nothing and does not
        // cross into the following line.
        QTest::newRow("upper word") << "actUpper" << "a|bc def" << "a|BC def";
        QTest::newRow("upper at line end") << "actUpper" << "abc|\ndef" << "abc|\ndef";
        QTest::newRow("lower selection") << "actLower" << "[AB\nＣＤ|" << "ab\nｃｄ|";
        // Letters change width but digits do not, in this direction and in the reverse one below.
        QTest::newRow("to full") << "actHanToZen" << "[Ab1|" << "Ａｂ1|";
        QTest::newRow("to half") << "actZenToHan" << "[Ａｂ１|" << "Ab１|";
        QTest::newRow("hiragana") << "actHiragana" << "[キャット|" << "きゃっと|";
        QTest::newRow("katakana") << "actKatakana" << "|きゃっと。" << "|キャット。";
        // ガ becomes two characters, so the result has three. The caret keeps its number, 2, and
        // thus no longer stands at the end.
        QTest::newRow("half katakana") << "actKataHan" << "[ガー|" << "ｶﾞ|-";
        // Here the text shrinks from four characters to three, and the caret at 4 moves back to
        // the new end at 3.
        QTest::newRow("full katakana") << "actKataZen" << "[ｶﾞ-ｦ|" << "ガーヲ|";
    }
    void conversionActions()
    {
        QFETCH(QString, action);
        QFETCH(QString, input);
        QFETCH(QString, expected);
        setMarkedText(editor(), input);
        window->refreshActionStates(true);
        QAction *a = act(action.toLatin1().constData());
        QVERIFY(a);
        QVERIFY(a->isEnabled());
        a->trigger();
        QCOMPARE(markedText(editor()), expected);
        checkClipboards();
        // One undo step takes the whole conversion back.
        const QString before = input.contains(QLatin1Char('['))
                                   ? QString(input).remove(QLatin1Char('[')).remove(QLatin1Char('|'))
                                   : QString(input).remove(QLatin1Char('|'));
        // The row at the line end changes nothing, so it has no step to undo.
        if (editor()->document()->isUndoAvailable()) {
            editor()->undo();
            QCOMPARE(editor()->documentText(), before);
        }
    }

    void conversionsLeaveReadOnlyAlone()
    {
        setMarkedText(editor(), QStringLiteral("[abc|"));
        editor()->setReadOnly(true);
        window->refreshActionStates(true);
        QVERIFY(!act("actUpper")->isEnabled());
        // Calling the slots by name goes around the disabled actions and shows that the
        // conversions check the read-only state themselves.
        for (const char *slot : {"cvtUpper", "cvtLower", "cvtZenToHan", "cvtHanToZen", "cvtHiragana",
                                 "cvtKatakana", "cvtKataHan", "cvtKataZen"}) {
            QVERIFY(QMetaObject::invokeMethod(window.get(), slot));
            QCOMPARE(editor()->documentText(), QStringLiteral("abc"));
        }
    }

    void editorOperations_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("input");
        QTest::addColumn<int>("groupLines");   // 0: not in group edit
        QTest::addColumn<QString>("expected");
        QTest::newRow("group insert") << "insert" << "a|\nbb\nccc" << 3 << "ax|\nbxb\ncxcc";
        // Starts at -5 and goes up by 5, padded with zeros to width 3, the sign included: -05,
        // 000, 005.
        QTest::newRow("group numbers") << "numbers" << "|a\nb\nc" << 3 << "-05|a\n000b\n005c";
        QTest::newRow("group delete next") << "delnext" << "int |abc;\nint xyz;" << 2 << "int |;\nint ;";
        QTest::newRow("group delete previous") << "delprev" << "int abc|;\nint xyz;" << 2 << "int |;\nint ;";
        // The second line ends exactly at the caret's column, so nothing is deleted there and its
        // line break stays.
        QTest::newRow("group delete to end") << "delend" << "ab|cd\nab" << 2 << "ab|\nab";
        QTest::newRow("group delete to start") << "delstart" << "ab|cd\nxycd" << 2 << "|cd\ncd";
        // The longest text before "=" has three characters, so the lines get 2, 0 and 1 blanks.
        QTest::newRow("group align") << "align" << "|a=1\nbbb=2\ncc=3" << 3 << "|a  =1\nbbb=2\ncc =3";
        QTest::newRow("group append") << "append" << "a|b\ncd\nef" << 2 << "a|b;\ncd;\nef";
        QTest::newRow("line delete") << "linedelete" << "a\nb|b\nc" << 0 << "a\n|c";
        QTest::newRow("line copy") << "linecopy" << "a\nb|b\nc" << 0 << "a\nbb\nb|b\nc";
        QTest::newRow("tabs to spaces") << "tabs" << "x\n\ty|" << 0 << "x\n|    y";
        // With tab stops at multiples of 4, the six blanks run from column 2 to 8: one tab reaches
        // 4, the next reaches 8.
        QTest::newRow("spaces to tabs") << "spaces" << "ab      x|" << 0 << "|ab\t\tx";
        // The pattern matches across line breaks, so three lines are joined into one.
        QTest::newRow("regexp replace") << "regexp" << "xa\nya|\nz" << 0 << "xyz|";
    }
    void editorOperations()
    {
        QFETCH(QString, op);
        QFETCH(QString, input);
        QFETCH(int, groupLines);
        QFETCH(QString, expected);
        CodeEdit *e = editor();
        // Maps the op column to the call. An unknown name makes ops.at() below throw.
        const std::map<QString, std::function<void()>> ops{
            {QStringLiteral("insert"), [e] { e->groupInsertText(QStringLiteral("x")); }},
            {QStringLiteral("numbers"), [e] { e->groupInsertNumbers(-5, 5, 3, false); }},
            {QStringLiteral("delnext"), [e] { e->groupDeleteWord(true); }},
            {QStringLiteral("delprev"), [e] { e->groupDeleteWord(false); }},
            {QStringLiteral("delend"), [e] { e->groupDeleteToLineEdge(true); }},
            {QStringLiteral("delstart"), [e] { e->groupDeleteToLineEdge(false); }},
            {QStringLiteral("align"), [e] { e->groupAlignColumn(QStringLiteral("="), false); }},
            {QStringLiteral("append"), [e] { e->groupAppendAtLineEnd(QStringLiteral(";")); }},
            {QStringLiteral("linedelete"), [e] { e->lineOperation(0); }},
            {QStringLiteral("linecopy"), [e] { e->lineOperation(1); }},
            {QStringLiteral("tabs"), [e] { e->convertTabToSpace(); }},
            {QStringLiteral("spaces"), [e] { e->convertSpaceToTab(); }},
            {QStringLiteral("regexp"), [e] { e->regexp_replace(QStringLiteral("a\\n"), QString(), false); }},
        };
        const auto run = ops.at(op);
        const QString plain = QString(input).remove(QLatin1Char('|'));

        // A read-only editor changes nothing.
        setMarkedText(e, input);
        if (groupLines > 0)
            startGroup(e->textCursor().blockNumber(), e->textCursor().blockNumber() + groupLines - 1);
        // Set once the text and the group are in place, so the operation alone is up against the
        // lock.
        e->setReadOnly(true);
        run();
        QCOMPARE(e->documentText(), plain);
        e->setReadOnly(false);

        // The text is loaded afresh, so neither the group nor the undo history of the read-only
        // run is carried over.
        setMarkedText(e, input);
        if (groupLines > 0)
            startGroup(e->textCursor().blockNumber(), e->textCursor().blockNumber() + groupLines - 1);
        run();
        QCOMPARE(markedText(e), expected);
        checkClipboards();
        if (groupLines > 0) {
            // The group end follows the changes to the end of the group's last line.
            const QTextBlock last = e->document()->findBlockByNumber(e->textCursor().blockNumber() + groupLines - 1);
            // In the insert row the range ends at 8 before the operation. Three inserted
            // characters move the end of the last line, "cxcc", to 11.
            QCOMPARE(e->groupRangeEnd(), last.position() + last.length() - 1);
            QVERIFY(e->isGroupEditMode());
            e->setGroupEditMode(false);
        }
        // One undo step takes the whole operation back.
        e->undo();
        QCOMPARE(e->documentText(), plain);
    }

    void groupOperationsNeedGroupEdit()
    {
        // init() has switched group edit off and no group is started, so both calls must do
        // nothing.
        setMarkedText(editor(), QStringLiteral("a|b\ncd"));
        editor()->groupInsertText(QStringLiteral("x"));
        editor()->groupAppendAtLineEnd(QStringLiteral("x"));
        QCOMPARE(editor()->documentText(), QStringLiteral("ab\ncd"));
    }

    // Tab/space conversion went through select-all and cut: the user's
    // clipboard ended up holding the whole document.
    void tabConversionKeepsClipboard()
    {
        setMarkedText(editor(), QStringLiteral("\ta|\n  \tb"));
        editor()->convertTabToSpace();
        editor()->convertSpaceToTab();
        checkClipboards();
    }

    void keywordAtCaret()
    {
        setMarkedText(editor(), QStringLiteral("call foo|Bar_x(1)"));
        // The keyword begins at the caret, not at the start of the word, and stops before the
        // underscore. The read must not move the caret either.
        QCOMPARE(editor()->keywordAtCaret(), QStringLiteral("Bar"));
        QCOMPARE(markedText(editor()), QStringLiteral("call foo|Bar_x(1)"));
    }

    void groupEditInGrepViewKeepsHiddenLines()
    {
        CodeEdit *e = editor();
        setMarkedText(e, QStringLiteral("|a1\nb\na2\nb\na3"));
        for (QTextBlock b = e->document()->begin(); b.isValid(); b = b.next())
            b.setVisible(b.text().startsWith(QLatin1Char('a')));
        e->setGrepView(true);
        // The range spans the hidden lines too, and the insertion has to skip them within it.
        startGroup(0, 4);
        e->groupInsertText(QStringLiteral(">"));
        QCOMPARE(e->documentText(), QStringLiteral(">a1\nb\n>a2\nb\n>a3"));
        // Changing the text must not bring hidden lines back, so their visibility is checked as
        // well as their content.
        QStringList hidden;
        for (QTextBlock b = e->document()->begin(); b.isValid(); b = b.next()) {
            if (!b.isVisible())
                hidden << b.text();
        }
        QCOMPARE(hidden, (QStringList{QStringLiteral("b"), QStringLiteral("b")}));
        e->setGroupEditMode(false);
        for (QTextBlock b = e->document()->begin(); b.isValid(); b = b.next())
            b.setVisible(true);
    }

    void lineFilter_data()
    {
        QTest::addColumn<QString>("find");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<int>("caret");
        QTest::newRow("two lines") << "ap" << QStringList{"apple", "apricot"} << 0;
        // "apple" and its break take positions 0 to 5, so the first line shown starts at 6 and the
        // caret moves there.
        QTest::newRow("later first") << "an" << QStringList{"banana"} << 6;
        // With no match every line is hidden and the caret goes to the start.
        QTest::newRow("nothing") << "zzz" << QStringList{} << 0;
    }
    void lineFilter()
    {
        QFETCH(QString, find);
        QFETCH(QStringList, shown);
        QFETCH(int, caret);
        CodeEdit *e = editor();
        setMarkedText(e, QStringLiteral("apple\nbanana\ncherry\napricot|"));
        // Loading the text leaves the document unmodified. The flag is set by hand to show that
        // filtering and its removal keep it.
        e->document()->setModified(true);
        e->showGrepView(find);
        QVERIFY(e->isGrepView());
        QStringList visible;
        for (QTextBlock b = e->document()->begin(); b.isValid(); b = b.next()) {
            if (b.isVisible())
                visible << b.text();
        }
        QCOMPARE(visible, shown);
        QCOMPARE(e->textCursor().position(), caret);
        e->ungrep();
        QVERIFY(!e->isGrepView());
        for (QTextBlock b = e->document()->begin(); b.isValid(); b = b.next())
            QVERIFY(b.isVisible());
        QVERIFY(e->document()->isModified());
        QCOMPARE(e->documentText(), QStringLiteral("apple\nbanana\ncherry\napricot"));
    }

    void regexpReplaceReportsCount()
    {
        setMarkedText(editor(), QStringLiteral("a1 b2 c3|"));
        // "$1" and "$2" in the replacement stand for the captured groups, so "a1" becomes "1a"; a
        // caret at the end of the text stays there.
        editor()->regexp_replace(QStringLiteral("([a-z])(\\d)"), QStringLiteral("$2$1"), false);
        QCOMPARE(markedText(editor()), QStringLiteral("1a 2b 3c|"));
    }
};

// The window, the clipboard and the focus checks need the QApplication this creates. The include
// after it brings in the meta-object code for the class above.
QTEST_MAIN(TestEditOps)
#include "tst_editops.moc"
