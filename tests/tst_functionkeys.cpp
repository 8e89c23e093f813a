#include "app/mainwindow.h"
#include "commands/functionkeys.h"
#include "editor/codeedit.h"
#include "settings/appsettings.h"

#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QtTest>

using FunctionKeys::Mode;
using FunctionKeys::Op;

Q_DECLARE_METATYPE(FunctionKeys::Mode)
Q_DECLARE_METATYPE(FunctionKeys::Op)

class TestFunctionKeys : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        const QString appdir = QCoreApplication::applicationDirPath() + QLatin1Char('/');
        QFile::remove(appdir + QStringLiteral("torbalo.ini"));
        AppSettings::instance().load(appdir);
    }

    // Each key does what its label says (F2 "次検索" finds the next match,
    // F3 "文字列挿入" inserts from the history); keys without a label do
    // nothing. Every mode, every key.
    void labelAndOperation_data()
    {
        QTest::addColumn<Mode>("mode");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("label");
        QTest::addColumn<Op>("op");
        QTest::addColumn<Op>("shiftOp");

        struct Row { const char *label; Op op; Op shiftOp; };
        const Row none{"", Op::None, Op::None};
        const Row find{"検索", Op::FindDialog, Op::FindDialog};
        const Row readOnly[12] = {none, none, none, none, none, find, none, none, none, none, none, none};
        const Row results[12] = {none, none, none, none, none, find, none,
                                 {"行削除", Op::DeleteLine, Op::DeleteLine}, none, none, none, none};
        const Row group[12] = {
            {"ﾓｰﾄﾞ終了", Op::GroupEditToggle, Op::GroupEditToggle}, none,
            {"文字列挿入", Op::GroupInsertText, Op::GroupInsertText},
            {"連番挿入", Op::GroupInsertNumbers, Op::GroupInsertNumbers},
            {"前単語削除", Op::GroupDeletePrevWord, Op::GroupDeletePrevWord},
            {"後単語削除", Op::GroupDeleteNextWord, Op::GroupDeleteNextWord},
            {"行頭迄削除", Op::GroupDeleteToLineStart, Op::GroupDeleteToLineStart},
            {"行末迄削除", Op::GroupDeleteToLineEnd, Op::GroupDeleteToLineEnd},
            {"カラム揃え", Op::GroupAlignColumns, Op::GroupAlignColumns},
            {"行末追加", Op::GroupAppendText, Op::GroupAppendText}, none, none};
        const Row normal[12] = {
            {"選択行編集", Op::GroupEditToggle, Op::GroupEditToggle},
            {"次検索", Op::FindNext, Op::FindPrev},
            {"文字列挿入", Op::InsertWordDialog, Op::InsertWordDialog},
            {"ｷｰﾜｰﾄﾞ挿入", Op::InsertKeyword, Op::InsertKeyword},
            {"ｷｰﾜｰﾄﾞ取得", Op::TakeKeyword, Op::TakeKeyword}, find,
            {"置換", Op::ReplaceDialog, Op::ReplaceDialog},
            {"行削除", Op::DeleteLine, Op::DeleteLine},
            {"行複写", Op::CopyLine, Op::CopyLine}, none, none, none};
        const struct { const char *name; Mode mode; const Row *rows; } modes[] = {
            {"read-only", Mode::ReadOnly, readOnly}, {"results", Mode::Results, results},
            {"group", Mode::GroupEdit, group}, {"normal", Mode::Normal, normal}};
        for (const auto &m : modes) {
            for (int key = 1; key <= 12; ++key) {
                const Row &r = m.rows[key - 1];
                const QString label = *r.label ? QString::fromUtf8(r.label) : QStringLiteral("F%1").arg(key);
                QTest::addRow("%s F%d", m.name, key) << m.mode << key << label << r.op << r.shiftOp;
            }
        }
        QTest::newRow("out of range") << Mode::Normal << 13 << "" << Op::None << Op::None;
    }

    void labelAndOperation()
    {
        QFETCH(Mode, mode);
        QFETCH(int, key);
        QFETCH(QString, label);
        QFETCH(Op, op);
        QFETCH(Op, shiftOp);
        QCOMPARE(FunctionKeys::label(mode, key), label);
        QCOMPARE(FunctionKeys::operation(mode, key, false), op);
        QCOMPARE(FunctionKeys::operation(mode, key, true), shiftOp);
    }

    void modeOrder()
    {
        QCOMPARE(FunctionKeys::mode(true, true, true), Mode::ReadOnly);
        QCOMPARE(FunctionKeys::mode(false, true, true), Mode::Results);
        QCOMPARE(FunctionKeys::mode(false, false, true), Mode::GroupEdit);
        QCOMPARE(FunctionKeys::mode(false, false, false), Mode::Normal);
    }

    // The bar follows the focused editor; its buttons never take the focus
    // from the editor they act on.
    void barFollowsFocusedEditor()
    {
        MainWindow w{QString(), QString()};
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        auto button = [&](int n) {
            return w.findChild<QPushButton *>(QStringLiteral("func%1").arg(n, 2, 10, QLatin1Char('0')));
        };
        for (int n = 1; n <= 12; ++n) {
            QVERIFY(button(n));
            QCOMPARE(button(n)->focusPolicy(), Qt::NoFocus);
            QCOMPARE(button(n)->toolTip(), QStringLiteral("F%1").arg(n));
        }
        w.patternEditor()->setFocus();
        w.refreshActionStates(true);
        QCOMPARE(button(2)->text(), QStringLiteral("次検索"));

        w.formObject().tabWidget->setCurrentIndex(1);
        w.resultsEditor()->setFocus();
        QVERIFY(QTest::qWaitFor([&] { return w.resultsEditor()->hasFocus(); }));
        w.refreshActionStates(true);
        QCOMPARE(button(8)->text(), QStringLiteral("行削除"));
        QCOMPARE(button(2)->text(), QStringLiteral("F2"));

        w.previewEditor()->setReadOnly(true);
        w.previewEditor()->setFocus();
        QVERIFY(QTest::qWaitFor([&] { return w.previewEditor()->hasFocus(); }));
        w.refreshActionStates(true);
        QCOMPARE(button(6)->text(), QStringLiteral("検索"));
        QCOMPARE(button(8)->text(), QStringLiteral("F8"));

        // Group edit: the Base colour.
        w.previewEditor()->setReadOnly(false);
        w.previewEditor()->setGroupEditMode(true);
        w.refreshActionStates(true);
        QCOMPARE(button(1)->text(), QStringLiteral("ﾓｰﾄﾞ終了"));
        QVERIFY(button(1)->styleSheet().contains(AppSettings::instance().palette_Base.name()));
        QTest::mouseClick(button(1), Qt::LeftButton);
        QVERIFY(w.previewEditor()->hasFocus());
        QVERIFY(!w.previewEditor()->isGroupEditMode());
        QCOMPARE(button(1)->text(), QStringLiteral("選択行編集"));
        QVERIFY(button(1)->styleSheet().contains(AppSettings::instance().palette_Button.name()));
        w.previewEditor()->document()->setModified(false);
    }

    // What each key does to a real editor: "|" marks the caret in the start
    // text and the caret (or the start of the selection) after the key; a dialog key names the dialog it opens (which
    // the test closes).
    void keyEffect_data()
    {
        QTest::addColumn<QString>("editor");   // pattern, results or readonly
        QTest::addColumn<bool>("group");
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("shift");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("dialog");

        QTest::newRow("F8 deletes the line") << "pattern" << false << 8 << false << "a\nb|b\nc" << "a\n|c" << "";
        QTest::newRow("F9 copies the line") << "pattern" << false << 9 << false << "a\n|b\nc" << "a\nb\n|b\nc" << "";
        QTest::newRow("F2 finds the next") << "pattern" << false << 2 << false << "|x key y key" << "x |key y key" << "";
        QTest::newRow("Shift+F2 finds backwards") << "pattern" << false << 2 << true << "x key y key|" << "x key y |key" << "";
        QTest::newRow("F4 inserts the keyword") << "pattern" << false << 4 << false << "a|b" << "akey|b" << "";
        QTest::newRow("F10 does nothing") << "pattern" << false << 10 << false << "a|b" << "a|b" << "";
        QTest::newRow("F3 asks for a word") << "pattern" << false << 3 << false << "a|b" << "a|b" << "InputDialog";
        QTest::newRow("F6 opens find") << "pattern" << false << 6 << false << "a|b" << "a|b" << "findDialog";
        QTest::newRow("F7 opens replace") << "pattern" << false << 7 << false << "a|b" << "a|b" << "replaceDialog";
        QTest::newRow("read-only F8") << "readonly" << false << 8 << false << "a\nb|b\nc" << "a\nb|b\nc" << "";
        QTest::newRow("read-only F6") << "readonly" << false << 6 << false << "a|b" << "a|b" << "findDialog";
        QTest::newRow("results F8") << "results" << false << 8 << false << "a\nb|b\nc" << "a\n|c" << "";
        QTest::newRow("results F9") << "results" << false << 9 << false << "a\nb|b\nc" << "a\nb|b\nc" << "";
        QTest::newRow("group F8 cuts to line end") << "pattern" << true << 8 << false << "a|bc\nxyz\npq" << "a|\nx\np" << "";
        QTest::newRow("group F7 cuts to line start") << "pattern" << true << 7 << false << "ab|c\nxyz\npqr" << "|c\nz\nr" << "";
        QTest::newRow("group F4 asks for numbers") << "pattern" << true << 4 << false << "a|b\nc" << "a|b\nc" << "colsNumberDialog";
        QTest::newRow("group F9 asks for alignment") << "pattern" << true << 9 << false << "a|b\nc" << "a|b\nc" << "colsAlignDialog";
        QTest::newRow("group F10 asks for text") << "pattern" << true << 10 << false << "a|b\nc" << "a|b\nc" << "InputDialog";
    }

    void keyEffect()
    {
        QFETCH(QString, editor);
        QFETCH(bool, group);
        QFETCH(int, key);
        QFETCH(bool, shift);
        QFETCH(QString, start);
        QFETCH(QString, expected);
        QFETCH(QString, dialog);

        MainWindow w{QString(), QString()};
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        CodeEdit *edit = editor == QLatin1String("results") ? w.resultsEditor()
                         : editor == QLatin1String("readonly") ? w.previewEditor()
                                                                : w.patternEditor();
        w.formObject().tabWidget->setCurrentIndex(edit == w.patternEditor() ? 0 : 1);
        const int caret = start.indexOf(QLatin1Char('|'));
        edit->setPlainText(QString(start).remove(caret, 1));
        QTextCursor cur(edit->document());
        cur.setPosition(caret);
        edit->setTextCursor(cur);
        edit->setReadOnly(editor == QLatin1String("readonly"));
        edit->setFocus();
        QVERIFY(QTest::qWaitFor([&] { return edit->hasFocus(); }));
        w.findBox()->setEditText(QStringLiteral("key"));
        if (group) {
            QTest::keyClick(edit, Qt::Key_F1);
            QVERIFY(edit->isGroupEditMode());
            // The group runs over every line below: the keys act at the caret's column.
        }

        QString opened;
        QTimer::singleShot(0, [&] {
            if (QWidget *modal = QApplication::activeModalWidget()) {
                opened = QString::fromLatin1(modal->metaObject()->className());
                modal->close();
            }
        });
        QTest::keyClick(edit, Qt::Key(Qt::Key_F1 + key - 1), shift ? Qt::ShiftModifier : Qt::NoModifier);
        QCOMPARE(opened, dialog);
        QString actual = edit->toPlainText();
        actual.insert(edit->textCursor().selectionStart(), QLatin1Char('|'));   // a find selects its match
        QCOMPARE(actual, expected);
        edit->document()->setModified(false);
    }

    // The F4 key inserts the find box's keyword at once (no animated click).
    void keyInsertsKeyword()
    {
        MainWindow w{QString(), QString()};
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.patternEditor()->setFocus();
        QVERIFY(QTest::qWaitFor([&] { return w.patternEditor()->hasFocus(); }));
        w.findBox()->setEditText(QStringLiteral("語句"));
        QTest::keyClick(w.patternEditor(), Qt::Key_F4);
        QCOMPARE(w.patternEditor()->toPlainText(), QStringLiteral("語句"));
        w.patternEditor()->document()->setModified(false);
    }
};

QTEST_MAIN(TestFunctionKeys)
#include "tst_functionkeys.moc"
