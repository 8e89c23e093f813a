#include "app/mainwindow.h"
#include "editor/codeedit.h"
#include "replace/undomessages.h"
#include "settings/appsettings.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolBar>
#include <QWidgetAction>
#include <QtTest>

#include <memory>

namespace {

// The expected command vocabulary, written out independently of the program's
// own table: number (1-based, creation order), object name, text, icon,
// shortcut, status tip.
struct Expected {
    const char *name;
    const char *text;
    const char *icon;
    const char *shortcut;
    const char *tip;
};

const Expected expectedActions[] = {
    {"actExit", "(&X) 終了", "exit.png", "Ctrl+Q", "終了します"},
    {"actNew", "(&N) 新規作成", "document-new-4.png", "Ctrl+N", "ファイルを新規作成します"},
    {"actOpen", "(&O) 開く", "document-open-5.png", "Ctrl+O", "ファイルを開きます"},
    {"actSave", "(&S) 保存", "document-save-3.png", "Ctrl+S", "ファイルを保存します"},
    {"actSaveAs", "(&A) ファイル名を変えて保存", "document-save-as-3.png", "", "ファイルを変更して保存します"},
    {"actOption", "(&O) 設定", "option.png", "", "設定を変更します"},
    {"actHelp", "(&H) ヘルプ", "question.png", "", "操作説明を表示します"},
    {"actVersion", "(&V) バージョン", "torbalo.png", "", "バージョン表示"},
    {"actAboutQt", "(&Q) Ｑｔ について", "qt-logo.png", "", " Ｑｔ ライブラリについて"},
    {"actCopy", "(&C) コピー", "edit-copy-4.png", "Ctrl+C", "選択範囲をクリップボードにコピーします"},
    {"actCut", "(&X) 切り取り", "edit-cut-4.png", "Ctrl+X", "選択範囲をクリップボードに切り取りします"},
    {"actPaste", "(&P) 貼り付け", "edit-paste-4.png", "Ctrl+V", "クリップボードから貼り付けます"},
    {"actSelectAll", "(&A) 全て選択", "edit-select-all-2.png", "Ctrl+A", "全てを選択する"},
    {"actUndo", "(&U) 戻す", "edit-undo-4.png", "Ctrl+Z", "操作を戻します"},
    {"actRedo", "(&R) 進める", "edit-redo-4.png", "Ctrl+Y", "操作を進めます"},
    {"actFindNext", "(&N) 下方向へ検索", "go-down-5.png", "Ctrl+Down", "カーソル位置から下方向へ検索します"},
    {"actFindPrev", "(&P) 上方向へ検索", "go-up-5.png", "Ctrl+Up", "カーソル位置から上方向へ検索します"},
    {"actReplace", "(&H) 置換", "edit-replace-4.png", "Ctrl+H", "文字列を置換します"},
    {"actFind", "(&F) 検索", "edit-find-5.png", "Ctrl+F", "文字列を検索します"},
    {"actJumpLine", "(&J) 行番号にジャンプ", "go-jump-3.png", "Ctrl+J", "指定した行番号にジャンプします"},
    {"actProperty", "(&B) 文書プロパティ", "fileinfo.png", "", "文字コード、改行コードを変更します"},
    {"actBoxSelect", "(&B) 箱型選択モード", "", "Ctrl+B", "箱型検索モードにします"},
    {"actOtherGrep", "(&U) pellack起動", "pellack.png", "Alt+G", "pellackを起動します"},
    {"actGrep", "(&G) テキスト内GREP", "grep.png", "Ctrl+G", "テキスト内だけでGREP抽出表示します"},
    {"actUngrep", "(&T) GREP抽出解除", "ungrep.png", "Ctrl+T", "GREP抽出表示を解除します"},
    {"actTop", "(1) 先頭へ", "go-top-4.png", "Alt+Up", "文書の先頭へカーソルを移動します。"},
    {"actBottom", "(2) 最後へ", "go-bottom-4.png", "Alt+Down", "文書の最後へカーソルを移動します。"},
    {"actLineStart", "(3) 行頭へ", "go-first-3.png", "Alt+Left", "文書の行頭へカーソルを移動します。"},
    {"actLineEnd", "(4) 行末へ", "go-last-3.png", "Alt+Right", "文書の行末へカーソルを移動します。"},
    {"actInsertWord", "文字列挿入", "", "Shift+F4", "文字列挿入ダイアログを使ってヒストリーから選択入力します"},
    {"actUpper", "(&U) 大文字変換", "", "Alt+U", "選択範囲を大文字に変換します"},
    {"actLower", "(&L) 小文字変換", "", "Alt+L", "選択範囲を小文字に変換します"},
    {"actHanToZen", "(&Z) 全角変換", "", "Alt+Z", "選択範囲を全角に変換します"},
    {"actZenToHan", "(&A) 半角変換", "", "Alt+A", "選択範囲を半角に変換します"},
    {"actHiragana", "(&N) ひらがな変換", "", "", "選択範囲をひらがなに変換します"},
    {"actKatakana", "(&M) カタカナ変換", "", "", "選択範囲をカタカナに変換します"},
    {"actKataZen", "(&O) カタカナ全角変換", "", "", "選択範囲をｶﾀｶﾅをカタカナに変換します"},
    {"actKataHan", "(&P) カタカナ半角変換", "", "", "選択範囲をカタカナをｶﾀｶﾅに変換します"},
};
constexpr int actionCount = int(sizeof(expectedActions) / sizeof(expectedActions[0]));

// Number 0 stands for the find box in tool-bar and enable lists, -1 for a separator,
// -2 for the File menu's undo of a replace run (an entry outside the action table).
constexpr int FindBox = 0;
constexpr int Sep = -1;
constexpr int UndoReplace = -2;

// Parses "2 3 11-13 box" into action numbers (box = the find box).
QSet<int> numbers(const QString &list)
{
    QSet<int> out;
    for (const QString &part : list.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (part == QLatin1String("box")) {
            out.insert(FindBox);
            continue;
        }
        const QStringList range = part.split(QLatin1Char('-'));
        for (int n = range.first().toInt(); n <= range.last().toInt(); ++n)
            out.insert(n);
    }
    return out;
}

} // namespace

class TestActions : public QObject
{
    Q_OBJECT

private:
    QString appdir;
    QMap<QString, QByteArray> savedIni;   // the program folder's settings files before the run
    QTemporaryDir settingsDir;
    std::unique_ptr<MainWindow> window;

    QAction *act(int number) const
    {
        return window->findChild<QAction *>(QLatin1String(expectedActions[number - 1].name));
    }

    QStringList entryTexts(const QList<QAction *> &actions) const
    {
        QStringList out;
        for (QAction *a : actions)
            out << (a->isSeparator() ? QStringLiteral("-") : a->text());
        return out;
    }

    QStringList expectedTexts(const QList<int> &entries) const
    {
        QStringList out;
        for (int n : entries)
            out << (n == Sep ? QStringLiteral("-")
                    : n == UndoReplace ? UndoMessages::actionText()
                                       : QString::fromUtf8(expectedActions[n - 1].text));
        return out;
    }

    QSet<int> enabledNow() const
    {
        QSet<int> on;
        for (int n = 1; n <= actionCount; ++n) {
            if (act(n)->isEnabled())
                on.insert(n);
        }
        if (window->findBox()->isEnabled())
            on.insert(FindBox);
        return on;
    }

    void resetEditors()
    {
        for (CodeEdit *e : {window->patternEditor(), window->resultsEditor(), window->previewEditor()}) {
            e->setGroupEditMode(false);
            e->setGrepView(false);
            e->setReadOnly(false);
        }
    }

private slots:
    void initTestCase()
    {
        // The window saves its settings into the program folder, which tests
        // share with the program; whatever was there is put back at the end.
        appdir = QCoreApplication::applicationDirPath() + QLatin1Char('/');
        for (const QString &name : QDir(appdir).entryList({QStringLiteral("torbalo.ini*")}, QDir::Files)) {
            QFile f(appdir + name);
            QVERIFY(f.open(QIODevice::ReadOnly));
            savedIni.insert(name, f.readAll());
        }
        QVERIFY(settingsDir.isValid());
        AppSettings &s = AppSettings::instance();
        s.load(settingsDir.path());
        s.keyhistory = QStringList{QStringLiteral("newest"), QStringLiteral("older"), QStringLiteral("oldest")};

        window.reset(new MainWindow(QString(), QString()));
        window->show();
        QApplication::setActiveWindow(window.get());
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
    }

    void cleanupTestCase()
    {
        window.reset();
        for (const QString &name : QDir(appdir).entryList({QStringLiteral("torbalo.ini*")}, QDir::Files))
            QFile::remove(appdir + name);
        for (auto it = savedIni.cbegin(); it != savedIni.cend(); ++it) {
            QFile f(appdir + it.key());
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(it.value());
        }
    }

    void init()
    {
        resetEditors();
        window->formObject().tabWidget->setCurrentIndex(0);
    }

    void iconResources()
    {
        QStringList names{QStringLiteral("folder.png"), QStringLiteral("torbalo.png")};
        for (const Expected &e : expectedActions) {
            if (*e.icon)
                names << QString::fromLatin1(e.icon);
        }
        for (const QString &name : names) {
            QImage image(QStringLiteral(":/icon/") + name);
            QVERIFY2(!image.isNull(), qPrintable(name));
            QVERIFY2(image.width() >= 16 && image.height() >= 16, qPrintable(name));
        }
    }

    void actionTable()
    {
        const QList<QAction *> all = window->allActions();
        QCOMPARE(all.size(), actionCount);
        for (int n = 1; n <= actionCount; ++n) {
            const Expected &e = expectedActions[n - 1];
            QAction *a = all.at(n - 1);
            const QByteArray where = QByteArray::number(n) + ' ' + e.name;
            QVERIFY2(a == act(n), where);
            QCOMPARE(a->parent(), window.get());
            QCOMPARE(a->text(), QString::fromUtf8(e.text));
            QCOMPARE(a->shortcut(), QKeySequence(QString::fromLatin1(e.shortcut)));
            QCOMPARE(a->statusTip(), QString::fromUtf8(e.tip));
            QVERIFY2(a->icon().isNull() == (*e.icon == 0), where);
        }
        // jumpCursor() reads the operation number from the second character.
        for (int n = 26; n <= 29; ++n)
            QCOMPARE(act(n)->text().at(1), QChar(QLatin1Char('0' + n - 25)));
    }

    void menus()
    {
        const QList<QAction *> bar = window->formObject().menuBar->actions();
        const QStringList titles{QStringLiteral("(&F) ファイル"), QStringLiteral("(&E) 編集"), QStringLiteral("(&V)変換"),
                                 QStringLiteral("(&T) ツール"), QStringLiteral("(&H) ヘルプ")};
        const QList<QList<int>> entries{
            {2, 3, 4, 5, Sep, 21, Sep, UndoReplace, Sep, 1},
            {10, 11, 12, Sep, 13, Sep, 14, 15, Sep, 18, Sep, 19, 17, 16, Sep, 22, Sep, 30},
            {31, 32, 33, 34, 35, 36, 38, 37},
            {6, 20, Sep, 23, 24, 25},
            {7, 8, 9},
        };
        QCOMPARE(bar.size(), titles.size());
        for (int i = 0; i < bar.size(); ++i) {
            QCOMPARE(bar.at(i)->text(), titles.at(i));
            QVERIFY(bar.at(i)->menu());
            QCOMPARE(entryTexts(bar.at(i)->menu()->actions()), expectedTexts(entries.at(i)));
        }
    }

    void toolBar()
    {
        QToolBar *bar = window->formObject().mainToolBar;
        const QList<int> order{2, 3, 4, 5, 6, 11, 10, 12, 13, 26, 27, 28, 29, 14, 15, 19,
                               FindBox, 16, 17, 18, 20, 23, 24, 25};
        const QList<QAction *> actions = bar->actions();
        QCOMPARE(actions.size(), order.size());
        for (int i = 0; i < order.size(); ++i) {
            if (order.at(i) == FindBox)
                QCOMPARE(bar->widgetForAction(actions.at(i)), window->findBox());
            else
                QCOMPARE(actions.at(i), act(order.at(i)));
        }
        QCOMPARE(bar->iconSize(), QSize(18, 18));
        QVERIFY(!bar->isFloatable());

        QComboBox *box = window->findBox();
        QVERIFY(box->isEditable());
        QCOMPARE(box->width(), 300);
        QCOMPARE(box->minimumWidth(), 300);
        QCOMPARE(box->maximumWidth(), 300);
        QCOMPARE(box->count(), 3);
        QCOMPARE(box->itemText(0), QStringLiteral("newest"));
        QCOMPARE(box->itemText(2), QStringLiteral("oldest"));
        QCOMPARE(box->currentText(), QStringLiteral("newest"));
    }

    // Enabled set = everything except the listed numbers ("box" = find box),
    // worked out by hand from the enable rules for each situation.
    void enableRules_data()
    {
        QTest::addColumn<QString>("focus");
        QTest::addColumn<bool>("editing");
        QTest::addColumn<bool>("readOnly");
        QTest::addColumn<bool>("groupEdit");
        QTest::addColumn<bool>("grepView");
        QTest::addColumn<QString>("disabled");

        const QString notEditing = QStringLiteral("4-6 10-38 box");
        const QString results = QStringLiteral("2-5 11-13 18 23-25 31-38");
        const QString groupEdit = QStringLiteral("4-6 11-13 16-21 23-27 31-38 box");
        QTest::newRow("pattern") << "pattern" << true << false << false << false << "25";
        QTest::newRow("pattern not editing") << "pattern" << false << false << false << false << notEditing;
        QTest::newRow("preview") << "preview" << true << false << false << false << "25";
        QTest::newRow("preview read-only") << "preview" << true << true << false << false
                                           << "4 5 11 12 18 25 31-38";
        QTest::newRow("preview read-only grep") << "preview" << true << true << false << true
                                                << "4 5 11 12 18 24 31-38";
        QTest::newRow("results") << "results" << true << false << false << false << results;
        QTest::newRow("results grep") << "results" << true << false << false << true << results;
        QTest::newRow("results not editing") << "results" << false << false << false << false
                                             << QStringLiteral("2-6 10-38 box");
        QTest::newRow("group edit") << "pattern" << true << false << true << false << groupEdit;
        QTest::newRow("group edit grep") << "pattern" << true << false << true << true << groupEdit;
        QTest::newRow("group edit preview") << "preview" << true << false << true << false << groupEdit;
        QTest::newRow("grep view") << "pattern" << true << false << false << true << "24";
        QTest::newRow("grep view preview") << "preview" << true << false << false << true << "24";
        QTest::newRow("grep not editing") << "pattern" << false << false << false << true << notEditing;
    }

    void enableRules()
    {
        QFETCH(QString, focus);
        QFETCH(bool, editing);
        QFETCH(bool, readOnly);
        QFETCH(bool, groupEdit);
        QFETCH(bool, grepView);
        QFETCH(QString, disabled);

        CodeEdit *editor = focus == QLatin1String("pattern") ? window->patternEditor()
                           : focus == QLatin1String("results") ? window->resultsEditor()
                                                               : window->previewEditor();
        window->formObject().tabWidget->setCurrentIndex(editor == window->patternEditor() ? 0 : 1);
        editor->setReadOnly(readOnly);
        editor->setGroupEditMode(groupEdit);
        editor->setGrepView(grepView);
        editor->setFocus();
        QTRY_VERIFY(editor->hasFocus());
        QCOMPARE(window->focusedEditor(), editor);

        window->refreshActionStates(editing);

        QSet<int> expected;
        for (int n = 0; n <= actionCount; ++n)
            expected.insert(n);
        expected -= numbers(disabled);
        const QSet<int> actual = enabledNow();
        if (actual != expected) {
            QList<int> extra = (actual - expected).values(), missing = (expected - actual).values();
            std::sort(extra.begin(), extra.end());
            std::sort(missing.begin(), missing.end());
            qWarning() << "enabled but should not be:" << extra << "disabled but should not be:" << missing;
        }
        QCOMPARE(actual, expected);
    }

    // Commands act on the document editor chosen by the tab, not on the focus.
    void editCommandsUseDocumentEditor()
    {
        window->patternEditor()->setPlainText(QStringLiteral("abc\ndef"));
        window->previewEditor()->setPlainText(QStringLiteral("xyz"));
        window->resultsEditor()->setFocus();
        act(13)->trigger();   // select all
        QCOMPARE(window->patternEditor()->textCursor().selectedText(), QStringLiteral("abc\u2029def"));
        QVERIFY(!window->previewEditor()->textCursor().hasSelection());

        window->formObject().tabWidget->setCurrentIndex(1);
        window->refreshActionStates(true);
        act(13)->trigger();
        QCOMPARE(window->previewEditor()->textCursor().selectedText(), QStringLiteral("xyz"));

        window->formObject().tabWidget->setCurrentIndex(0);
        act(2)->trigger();    // new document
        QVERIFY(window->patternEditor()->toPlainText().isEmpty());
        QCOMPARE(window->previewEditor()->toPlainText(), QStringLiteral("xyz"));
    }

    // A rebuild after the options change must replace, not add to, what is there.
    void rebuildLeavesNoDuplicates()
    {
        QPointer<QComboBox> oldBox = window->findBox();
        QPointer<QAction> oldExit = act(1);
        AppSettings::instance().keyhistory = QStringList{QStringLiteral("after")};

        window->buildActions();
        window->buildActions();

        QVERIFY(oldBox.isNull());
        QVERIFY(oldExit.isNull());
        QCOMPARE(window->allActions().size(), actionCount);
        for (const Expected &e : expectedActions)
            QCOMPARE(window->findChildren<QAction *>(QLatin1String(e.name)).size(), 1);
        QCOMPARE(window->findChildren<QComboBox *>(QStringLiteral("findBox")).size(), 1);
        QCOMPARE(window->findChildren<QComboBox *>(QStringLiteral("findBox")).first(), window->findBox());
        QCOMPARE(window->findBox()->currentText(), QStringLiteral("after"));
        QCOMPARE(window->findBox()->count(), 1);

        QMenuBar *menuBar = window->formObject().menuBar;
        QCOMPARE(menuBar->actions().size(), 5);
        QCOMPARE(menuBar->findChildren<QMenu *>(QString(), Qt::FindDirectChildrenOnly).size(), 5);
        QToolBar *bar = window->formObject().mainToolBar;
        QCOMPARE(bar->actions().size(), 24);
        QCOMPARE(bar->findChildren<QWidgetAction *>().size(), 1);
        QCOMPARE(bar->findChildren<QComboBox *>().size(), 1);

        window->refreshActionStates(true);
        QVERIFY(act(1)->isEnabled());
        QVERIFY(window->findBox()->isEnabled());
    }
};

QTEST_MAIN(TestActions)
#include "tst_actions.moc"
