#include "editor/codeedit.h"
#include "editor/deferredlines.h"
#include "editor/lineslice.h"
#include "highlight/highlighter.h"
#include "settings/appsettings.h"

#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QtTest>

// Lines held for the results editor: shown at once by a stand-in, put into
// the document when idle or as soon as anything needs it, and then the same
// as if they had been appended one by one.
class TestDeferredLines : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir settingsDir;

    static QString lineText(int i)
    {
        return QStringLiteral("      %1:    1:foo 日本語 %1").arg(i);
    }
    // count lines in runs of 1,000, as a search delivers them.
    static void appendLines(DeferredLines &held, int count)
    {
        for (int i = 0; i < count; i += 1000) {
            QStringList run;
            for (int j = i; j < qMin(count, i + 1000); ++j)
                run << lineText(j);
            held.append(run.join(QLatin1Char('\n')));
        }
    }
    static void verifyDocument(const CodeEdit &editor, int count)
    {
        QCOMPARE(editor.document()->blockCount(), count);
        for (int i : {0, 999, 1000, count / 2, count - 1})
            QCOMPARE(editor.document()->findBlockByNumber(i).text(), lineText(i));
        // Not an edit of the user's: nothing to undo, nothing to save.
        QVERIFY(!editor.document()->isUndoAvailable());
        QVERIFY(!editor.document()->isModified());
    }
    static bool shown(CodeEdit &editor)
    {
        editor.resize(600, 300);
        editor.show();
        return QTest::qWaitForWindowExposed(&editor);
    }
    static QWidget *standIn(CodeEdit &editor)
    {
        auto *view = editor.findChild<LineSliceView *>();
        return view && view->isVisible() ? view : nullptr;
    }

private slots:
    void initTestCase()
    {
        AppSettings::instance().load(settingsDir.path() + QLatin1Char('/'));
        AppSettings::instance().chk_linenumber = true;
    }

    // The stand-in shows the lines where the editor would, numbered as it
    // numbers them; settled, the editor stands at the same line.
    void standInShowsThenEditorTakesOver()
    {
        CodeEdit editor(nullptr);
        QVERIFY(shown(editor));
        editor.setUndoRedoEnabled(true);
        editor.getHighlighter()->setGrepMode(true);
        DeferredLines held(&editor);
        held.hold();
        appendLines(held, 12000);
        QVERIFY(held.isHolding());
        QCOMPARE(held.lineCount(), 12000);
        QCOMPARE(editor.document()->blockCount(), 1);   // nothing built yet
        QVERIFY(standIn(editor));
        CodeEdit *slice = held.sliceEditor();
        QCOMPARE(slice->document()->firstBlock().text(), lineText(0));
        QVERIFY(slice->getHighlighter()->isGrepMode());   // coloured as results
        // Scrolled as the user would: the stand-in shows line 5,000 on top.
        auto *view = editor.findChild<LineSliceView *>();
        view->findChild<QScrollBar *>(QString(), Qt::FindDirectChildrenOnly)->setValue(5000);
        QCOMPARE(view->topLine(), 5000);
        QCOMPARE(slice->document()->firstBlock().text(), lineText(5000));
        QCOMPARE(slice->gutterWidth(), editor.gutterWidth() + 4 * editor.fontMetrics().horizontalAdvance('9'));

        QSignalSpy settled(&held, &DeferredLines::settled);
        held.settle();
        QCOMPARE(settled.count(), 1);
        QVERIFY(!held.isHolding());
        QVERIFY(!standIn(editor));
        verifyDocument(editor, 12000);
        QCOMPARE(editor.gutterWidth(), slice->gutterWidth());
        QCOMPARE(editor.verticalScrollBar()->value(), 5000);   // a plain text view scrolls by lines
        // Appends go straight to the document from now on.
        held.append(QStringLiteral("after"));
        QCOMPARE(editor.document()->lastBlock().text(), QStringLiteral("after"));
    }

    // A click on the stand-in lands where it would have in the editor: at
    // once over a few lines, once they are in over many, with the window
    // alive meanwhile.
    void clickLandsOnTheLineShown_data()
    {
        QTest::addColumn<int>("lines");
        QTest::addColumn<bool>("waits");
        QTest::newRow("few lines") << 1500 << false;
        QTest::newRow("many lines") << 30000 << true;
    }
    void clickLandsOnTheLineShown()
    {
        QFETCH(int, lines);
        QFETCH(bool, waits);
        CodeEdit editor(nullptr);
        QVERIFY(shown(editor));
        DeferredLines held(&editor);
        held.hold();
        appendLines(held, lines);
        auto *view = editor.findChild<LineSliceView *>();
        view->findChild<QScrollBar *>(QString(), Qt::FindDirectChildrenOnly)->setValue(100);
        CodeEdit *slice = held.sliceEditor();
        const QRect third = slice->cursorRect(QTextCursor(slice->document()->findBlockByNumber(2)));
        QTest::mouseClick(slice->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(third.x() + 40, third.center().y()));
        QCOMPARE(held.isCatchingUp(), waits);
        if (waits) {
            // The click was aimed at the lines shown: they stay shown.
            QWheelEvent wheel(QPointF(10, 10), slice->viewport()->mapToGlobal(QPoint(10, 10)), QPoint(),
                              QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(slice->viewport(), &wheel);
            QCOMPARE(view->topLine(), 100);
        }
        QTRY_VERIFY_WITH_TIMEOUT(!held.isHolding(), 30000);
        verifyDocument(editor, lines);
        QCOMPARE(editor.textCursor().blockNumber(), 102);
        QVERIFY(editor.textCursor().positionInBlock() > 0);
        QVERIFY(!editor.textCursor().hasSelection());
        QVERIFY(editor.hasFocus());
    }

    // Keys act on the whole text, in the order typed; Escape, which stops a
    // search, waits for nothing and starts nothing.
    void keysActOnWholeText_data()
    {
        QTest::addColumn<int>("lines");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<bool>("waits");
        QTest::addColumn<bool>("settles");
        QTest::addColumn<int>("caretLine");
        QTest::newRow("few lines") << 1500 << QStringLiteral("Ctrl+End") << false << true << 1499;
        QTest::newRow("many lines") << 30000 << QStringLiteral("Ctrl+End Up Up") << true << true << 29997;
        QTest::newRow("Escape") << 30000 << QStringLiteral("Esc") << false << false << 0;
    }
    void keysActOnWholeText()
    {
        QFETCH(int, lines);
        QFETCH(QString, keys);
        QFETCH(bool, waits);
        QFETCH(bool, settles);
        QFETCH(int, caretLine);
        CodeEdit editor(nullptr);
        QVERIFY(shown(editor));
        editor.setFocus();
        DeferredLines held(&editor);
        held.hold();
        appendLines(held, lines);
        for (const QString &key : keys.split(QLatin1Char(' '))) {
            const QKeySequence sequence(key);
            QTest::keyClick(&editor, Qt::Key(sequence[0] & ~Qt::KeyboardModifierMask),
                            Qt::KeyboardModifiers(sequence[0] & Qt::KeyboardModifierMask));
        }
        QCOMPARE(held.isCatchingUp(), waits);
        if (settles) {
            QTRY_VERIFY_WITH_TIMEOUT(!held.isHolding(), 30000);
            verifyDocument(editor, lines);
        } else {
            QTest::qWait(50);
            QVERIFY(held.isHolding());
        }
        QCOMPARE(editor.textCursor().blockNumber(), caretLine);
    }

    // Idle, the document takes the lines a frame at a time; a settle
    // meanwhile takes the rest at once, and nothing is doubled or lost.
    void idleSettleInSlices_data()
    {
        QTest::addColumn<bool>("settleMidway");
        QTest::newRow("idle to the end") << false;
        QTest::newRow("settled midway") << true;
    }
    void idleSettleInSlices()
    {
        QFETCH(bool, settleMidway);
        CodeEdit editor(nullptr);
        DeferredLines held(&editor);
        held.hold();
        appendLines(held, 200000);
        const qint64 characters = held.characterCount();
        held.settleWhenIdle();
        QVERIFY(held.isHolding());   // too many to take at once
        if (settleMidway) {
            QTRY_VERIFY(editor.document()->blockCount() > 1);
            held.settle();
        }
        QTRY_VERIFY_WITH_TIMEOUT(!held.isHolding(), 60000);
        verifyDocument(editor, 200000);
        QCOMPARE(qint64(editor.document()->characterCount()), characters);
    }

    // A new search drops what the last one left held.
    void discardDropsHeldLines()
    {
        CodeEdit editor(nullptr);
        DeferredLines held(&editor);
        held.hold();
        appendLines(held, 5000);
        held.settleWhenIdle();
        held.discard();
        QVERIFY(!held.isHolding());
        QVERIFY(!standIn(editor));
        editor.clear();
        QTest::qWait(50);   // no idle step left to add lines
        QCOMPARE(editor.document()->blockCount(), 1);
        QCOMPARE(held.lineCount(), 1);
    }
};

QTEST_MAIN(TestDeferredLines)
#include "tst_deferredlines.moc"
