/*
 * Turns a table into the window's commands, places them on the menu bar and tool bar, and switches
 * them on and off as the editor's state changes. A command's id is its row in the table and its
 * index in actionList, so menus, tool bar and state rules name commands by id alone.
 * buildActions() starts by having clearActions() drop what an earlier build left, so it can run
 * again on the same window. refreshActionStates() does nothing until the list is full, then sets
 * the enabled states from the focused editor's mode and ends by relabelling the function keys.
 */
#include "app/mainwindow.h"

#include "editor/codeedit.h"
#include "navigation/navigationmessages.h"
#include "settings/appsettings.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QIcon>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QVector>

#include <iterator>

namespace {

// Text and status tip are decoded as UTF-8; name and icon go through QLatin1String, so they must
// stay plain ASCII.
struct ActionEntry {
    const char *name;       // object name, for tests and look-ups
    const char *text;
    const char *icon;       // file under :/icon/, or null
    const char *shortcut;   // key-sequence text, or null
    const char *statusTip;
};

// In ActionId order. The jump actions keep their operation number as the
// second character of the text: jumpCursor() reads it from there.
const ActionEntry actionTable[] = {
    {"actExit", "(&X) 終了", "exit.png", "Ctrl+Q", "終了します"},
    {"actNew", "(&N) 新規作成", "document-new-4.png", "Ctrl+N", "ファイルを新規作成します"},
    {"actOpen", "(&O) 開く", "document-open-5.png", "Ctrl+O", "ファイルを開きます"},
    {"actSave", "(&S) 保存", "document-save-3.png", "Ctrl+S", "ファイルを保存します"},
    {"actSaveAs", "(&A) ファイル名を変えて保存", "document-save-as-3.png", nullptr, "ファイルを変更して保存します"},
    {"actOption", "(&O) 設定", "option.png", nullptr, "設定を変更します"},
    {"actHelp", "(&H) ヘルプ", "question.png", nullptr, "操作説明を表示します"},
    {"actVersion", "(&V) バージョン", "torbalo.png", nullptr, "バージョン表示"},
    {"actAboutQt", "(&Q) Ｑｔ について", "qt-logo.png", nullptr, " Ｑｔ ライブラリについて"},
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
    {"actProperty", "(&B) 文書プロパティ", "fileinfo.png", nullptr, "文字コード、改行コードを変更します"},
    {"actBoxSelect", "(&B) 箱型選択モード", nullptr, "Ctrl+B", "箱型検索モードにします"},
    {"actOtherGrep", "(&U) pellack起動", "pellack.png", "Alt+G", "pellackを起動します"},
    {"actGrep", "(&G) テキスト内GREP", "grep.png", "Ctrl+G", "テキスト内だけでGREP抽出表示します"},
    {"actUngrep", "(&T) GREP抽出解除", "ungrep.png", "Ctrl+T", "GREP抽出表示を解除します"},
    {"actTop", "(1) 先頭へ", "go-top-4.png", "Alt+Up", "文書の先頭へカーソルを移動します。"},
    {"actBottom", "(2) 最後へ", "go-bottom-4.png", "Alt+Down", "文書の最後へカーソルを移動します。"},
    {"actLineStart", "(3) 行頭へ", "go-first-3.png", "Alt+Left", "文書の行頭へカーソルを移動します。"},
    {"actLineEnd", "(4) 行末へ", "go-last-3.png", "Alt+Right", "文書の行末へカーソルを移動します。"},
    {"actInsertWord", "文字列挿入", nullptr, "Shift+F4", "文字列挿入ダイアログを使ってヒストリーから選択入力します"},
    {"actUpper", "(&U) 大文字変換", nullptr, "Alt+U", "選択範囲を大文字に変換します"},
    {"actLower", "(&L) 小文字変換", nullptr, "Alt+L", "選択範囲を小文字に変換します"},
    {"actHanToZen", "(&Z) 全角変換", nullptr, "Alt+Z", "選択範囲を全角に変換します"},
    {"actZenToHan", "(&A) 半角変換", nullptr, "Alt+A", "選択範囲を半角に変換します"},
    {"actHiragana", "(&N) ひらがな変換", nullptr, nullptr, "選択範囲をひらがなに変換します"},
    {"actKatakana", "(&M) カタカナ変換", nullptr, nullptr, "選択範囲をカタカナに変換します"},
    {"actKataZen", "(&O) カタカナ全角変換", nullptr, nullptr, "選択範囲をｶﾀｶﾅをカタカナに変換します"},
    {"actKataHan", "(&P) カタカナ半角変換", nullptr, nullptr, "選択範囲をカタカナをｶﾀｶﾅに変換します"},
};

// Menu entries; Separator draws a rule.
constexpr int Separator = -1;

// The ids are held as int, not ActionId, so that Separator (-1) can stand between them.
struct MenuEntry {
    const char *name;
    const char *title;
    QVector<int> entries;
};

} // namespace

// Order matters: actionList has to be full before the first action(id), the menus have to exist
// before menuFile is looked up, and the tool bar shows its items in the order they are added.
void MainWindow::buildActions()
{
    // This catches a missing or surplus row, not two rows in the wrong order; a swap would compile
    // and give a command the other one's text, icon and shortcut.
    static_assert(std::size(actionTable) == ActionCount, "one entry per action");
    clearActions();

    for (const ActionEntry &entry : actionTable) {
        auto *act = new QAction(QString::fromUtf8(entry.text), this);
        act->setObjectName(QLatin1String(entry.name));
        if (entry.icon)
            act->setIcon(QIcon(QLatin1String(":/icon/") + QLatin1String(entry.icon)));
        if (entry.shortcut)
            act->setShortcut(QKeySequence(tr(entry.shortcut)));
        act->setStatusTip(QString::fromUtf8(entry.statusTip));
        actionList.append(act);
    }

    // Exit only asks the window to close, so a close event that is turned down keeps the program
    // running.
    connect(action(ActExit), &QAction::triggered, this, &QWidget::close);
    // newFile is overloaded; qOverload<>() picks the one without parameters.
    connect(action(ActNew), &QAction::triggered, this, qOverload<>(&MainWindow::newFile));
    connect(action(ActOpen), &QAction::triggered, this, &MainWindow::openFile);
    connect(action(ActSave), &QAction::triggered, this, &MainWindow::save);
    connect(action(ActSaveAs), &QAction::triggered, this, &MainWindow::saveAsFile);
    connect(action(ActOption), &QAction::triggered, this, &MainWindow::optionDialogPopup);
    connect(action(ActHelp), &QAction::triggered, this, &MainWindow::help);
    connect(action(ActVersion), &QAction::triggered, this, &MainWindow::about);
    connect(action(ActAboutQt), &QAction::triggered, qApp, &QApplication::aboutQt);
    connect(action(ActCopy), &QAction::triggered, this, &MainWindow::copy);
    connect(action(ActCut), &QAction::triggered, this, &MainWindow::cut);
    connect(action(ActPaste), &QAction::triggered, this, &MainWindow::paste);
    connect(action(ActSelectAll), &QAction::triggered, this, &MainWindow::selectAll);
    connect(action(ActUndo), &QAction::triggered, this, &MainWindow::undo);
    connect(action(ActRedo), &QAction::triggered, this, &MainWindow::redo);
    connect(action(ActFindNext), &QAction::triggered, this, &MainWindow::findnext);
    connect(action(ActFindPrev), &QAction::triggered, this, &MainWindow::findprev);
    connect(action(ActReplace), &QAction::triggered, this, &MainWindow::replaceDialogPopup);
    connect(action(ActFind), &QAction::triggered, this, &MainWindow::findDialogPopup);
    connect(action(ActJumpLine), &QAction::triggered, this, &MainWindow::jumpLineDialogPopup);
    connect(action(ActProperty), &QAction::triggered, this, &MainWindow::propertyDialogPopup);
    // A checkable action flips its own mark on a click. The slot hangs on triggered, not toggled,
    // because refreshActionStates() sets the mark with setChecked(), which emits toggled and would
    // then run boxselmode again.
    action(ActBoxSelect)->setCheckable(true);
    connect(action(ActBoxSelect), &QAction::triggered, this, &MainWindow::boxselmode);
    connect(action(ActOtherGrep), &QAction::triggered, this, &MainWindow::othergrep);
    connect(action(ActGrep), &QAction::triggered, this, &MainWindow::grepDialogPopup);
    connect(action(ActUngrep), &QAction::triggered, this, &MainWindow::ungrep);
    // Direct slot connections: jumpCursor() reads the number from sender().
    for (ActionId id : {ActTop, ActBottom, ActLineStart, ActLineEnd})
        connect(action(id), &QAction::triggered, this, &MainWindow::jumpCursor);
    connect(action(ActInsertWord), &QAction::triggered, this, &MainWindow::slotInsertWord);
    connect(action(ActUpper), &QAction::triggered, this, &MainWindow::cvtUpper);
    connect(action(ActLower), &QAction::triggered, this, &MainWindow::cvtLower);
    connect(action(ActHanToZen), &QAction::triggered, this, &MainWindow::cvtHanToZen);
    connect(action(ActZenToHan), &QAction::triggered, this, &MainWindow::cvtZenToHan);
    connect(action(ActHiragana), &QAction::triggered, this, &MainWindow::cvtHiragana);
    connect(action(ActKatakana), &QAction::triggered, this, &MainWindow::cvtKatakana);
    connect(action(ActKataZen), &QAction::triggered, this, &MainWindow::cvtKataZen);
    connect(action(ActKataHan), &QAction::triggered, this, &MainWindow::cvtKataHan);

    // Display order only; it need not follow ActionId. The four jump actions are in no menu, so
    // their shortcuts rely on the tool bar: Qt serves an action's shortcut only while the action
    // is on a widget.
    const MenuEntry menus[] = {
        {"menuFile", "(&F) ファイル",
         {ActNew, ActOpen, ActSave, ActSaveAs, Separator, ActProperty, Separator, ActExit}},
        {"menuEdit", "(&E) 編集",
         {ActCopy, ActCut, ActPaste, Separator, ActSelectAll, Separator, ActUndo, ActRedo, Separator,
          ActReplace, Separator, ActFind, ActFindPrev, ActFindNext, Separator, ActBoxSelect, Separator,
          ActInsertWord}},
        {"menuConvert", "(&V)変換",
         {ActUpper, ActLower, ActHanToZen, ActZenToHan, ActHiragana, ActKatakana, ActKataHan, ActKataZen}},
        {"menuTool", "(&T) ツール",
         {ActOption, ActJumpLine, Separator, ActOtherGrep, ActGrep, ActUngrep}},
        {"menuHelp", "(&H) ヘルプ", {ActHelp, ActVersion, ActAboutQt}},
    };
    for (const MenuEntry &entry : menus) {
        QMenu *menu = form.menuBar->addMenu(QString::fromUtf8(entry.title));
        menu->setObjectName(QLatin1String(entry.name));
        for (int id : entry.entries) {
            if (id == Separator)
                menu->addSeparator();
            else
                menu->addAction(actionList.at(id));
        }
    }

    // Found by the object name set in the loop above; with another name in the table this would
    // pass null.
    addUndoReplaceAction(form.menuBar->findChild<QMenu *>(QStringLiteral("menuFile")));

    QToolBar *bar = form.mainToolBar;
    bar->setIconSize(QSize(18, 18));
    bar->setFloatable(false);
    for (ActionId id : {ActNew, ActOpen, ActSave, ActSaveAs, ActOption, ActCut, ActCopy, ActPaste,
                        ActSelectAll, ActTop, ActBottom, ActLineStart, ActLineEnd, ActUndo, ActRedo, ActFind})
        bar->addAction(action(id));
    findCombo = new QComboBox(this);
    findCombo->setObjectName(QStringLiteral("findBox"));
    findCombo->setEditable(true);
    findCombo->setFixedWidth(300);
    fillCombo(findCombo, AppSettings::instance().keyhistory);
    bar->addWidget(findCombo);
    for (ActionId id : {ActFindNext, ActFindPrev, ActReplace, ActJumpLine, ActOtherGrep, ActGrep, ActUngrep})
        bar->addAction(action(id));

    // Kept apart from the commands: buildFunctionKeys() removes its own old buttons and keys, so
    // clearActions() leaves them alone.
    buildFunctionKeys();
}

// findCombo must be null or point to a live box, as it is deleted here without a test. Action
// pointers taken before the call dangle afterwards.
void MainWindow::clearActions()
{
    // Menus own their separators; deleting them leaves no stale entries.
    form.menuBar->clear();
    // QMenuBar::clear() takes the menus off the bar but does not delete them. Direct children
    // only: a submenu dies with its parent menu, and a list holding both would delete it twice.
    qDeleteAll(form.menuBar->findChildren<QMenu *>(QString(), Qt::FindDirectChildrenOnly));

    // clear() hands the find box back hidden and without parent; it goes first,
    // since deleting its widget action would delete it too. The bar's own
    // widget actions and separators go after it.
    const QList<QAction *> barActions = form.mainToolBar->actions();
    form.mainToolBar->clear();
    delete findCombo;
    // findStep() and others test this pointer, so it has to read as null until a new box is made.
    findCombo = nullptr;
    for (QAction *act : barActions) {
        // Command actions have the window as parent and are deleted below with actionList;
        // deleting them here as well would free them twice.
        if (act->parent() == form.mainToolBar)
            delete act;
    }

    qDeleteAll(actionList);
    actionList.clear();
}

// Rules go from broad to narrow and later calls override earlier ones. With editing false, only
// exit, new, open, help, version and the Qt notice can stay on. An action named in none of the
// lists keeps its old state, so a new one needs a place here.
void MainWindow::refreshActionStates(bool editing)
{
    // Until every row has been appended, some ids have no entry in the list.
    if (actionList.size() != ActionCount)
        return;
    CodeEdit *editor = focusedEditor();
    const auto enable = [this](std::initializer_list<ActionId> ids, bool on) {
        for (ActionId id : ids)
            action(id)->setEnabled(on);
    };

    // Checked while the editor is in box mode, whoever switched it.
    action(ActBoxSelect)->setChecked(editor->isBoxSelectMode());
    if (modeLabel) {
        modeLabel->setText(editor->isBoxSelectMode()     ? NavigationMessages::boxModeOn()
                           : editor->isGroupEditMode() ? NavigationMessages::groupModeOn()
                                                       : QString());
    }
    // Says nothing about read-only, which joins in at changeable: searching stays possible in a
    // read-only document.
    bool writable = editing && !editor->isGroupEditMode();
    enable({ActExit, ActNew, ActOpen, ActHelp, ActVersion, ActAboutQt}, true);
    enable({ActUndo, ActRedo, ActCopy, ActBoxSelect, ActInsertWord, ActLineStart, ActLineEnd}, editing);
    enable({ActOtherGrep, ActGrep, ActUngrep, ActProperty, ActOption, ActFindNext, ActFindPrev, ActFind,
            ActTop, ActBottom, ActJumpLine}, writable);
    findCombo->setEnabled(writable);

    // The results list is not a document: nothing new is opened or changed there.
    if (editor == resultsEdit) {
        // The find and jump commands set above keep their state here; clearing writable only
        // affects the rules below, so select-all, grep and the changing commands go off in the
        // results list.
        enable({ActNew, ActOpen}, false);
        writable = false;
    }

    enable({ActSelectAll, ActOtherGrep, ActGrep}, writable);
    // Grep and ungrep exclude each other: outside a grep view only the first can be on, inside one
    // only the second.
    action(ActUngrep)->setEnabled(false);
    if (editor->isGrepView()) {
        action(ActGrep)->setEnabled(false);
        action(ActUngrep)->setEnabled(writable);
    }

    // For a read-only document with editing true and no group edit, writable is true and
    // changeable false: select-all stays on, while saving, pasting and converting go off.
    const bool changeable = writable && !editor->isReadOnly();
    enable({ActPaste, ActCut, ActReplace, ActSave, ActSaveAs, ActUpper, ActLower, ActHanToZen,
            ActZenToHan, ActHiragana, ActKatakana, ActKataZen, ActKataHan}, changeable);

    refreshFunctionKeys();
}
