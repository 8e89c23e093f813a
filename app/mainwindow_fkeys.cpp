// The function-key bar: twelve buttons labelled by the focused editor's mode.

#include "app/mainwindow.h"

#include "commands/functionkeys.h"
#include "dialogs/colsaligndialog.h"
#include "dialogs/colsnumberdialog.h"
#include "dialogs/inputdialog.h"
#include "editor/codeedit.h"
#include "editor/deferredlines.h"
#include "highlight/highlighter.h"
#include "settings/appsettings.h"
#include "settings/fontnames.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLayout>
#include <QPushButton>
#include <QToolBar>

using FunctionKeys::Op;

namespace {

// The menu command whose shortcut is keys, if any (Shift+F4 inserts from the
// history): a click on the button with those keys held does its work.
QAction *commandOwning(const QList<QAction *> &commands, const QKeySequence &keys)
{
    for (QAction *command : commands) {
        if (command->shortcut() == keys)
            return command;
    }
    return nullptr;
}

} // namespace

void MainWindow::buildFunctionKeys()
{
    QToolBar *bar = form.functionBar;
    bar->clear();
    qDeleteAll(functionButtons);
    functionButtons.clear();
    qDeleteAll(functionKeyActions);
    functionKeyActions.clear();
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    bar->setContentsMargins(0, 0, 0, 0);
    if (bar->layout())
        bar->layout()->setContentsMargins(0, 0, 0, 0);

    for (int n = 1; n <= FunctionKeys::KeyCount; ++n) {
        auto *button = new QPushButton(QStringLiteral("F%1").arg(n), this);
        button->setObjectName(QStringLiteral("func%1").arg(n, 2, 10, QLatin1Char('0')));
        button->setFont(localFont(QFont(QStringLiteral("Tahoma"), 9)));
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // Compact: every pixel of height goes to the result lines.
        button->setFixedHeight(button->fontMetrics().height() + 4);
        // A click must leave the caret where it is, in the editor it acts on.
        button->setFocusPolicy(Qt::NoFocus);
        button->setProperty("functionKey", n);
        button->setToolTip(QStringLiteral("F%1").arg(n));
        connect(button, &QPushButton::clicked, this, &MainWindow::dofunctionkey);
        bar->addWidget(button);
        if (n % 4 == 0)
            bar->addSeparator();
        functionButtons.append(button);

        // The keys act at once through the window, not through the buttons'
        // own shortcuts (which animate a click and act 100 ms later). Shift
        // has its own shortcut, so the key itself says whether it was held.
        for (const bool shift : {false, true}) {
            if (shift && n == 4)
                continue;   // Shift+F4 belongs to the insert-word command
            auto *key = new QAction(this);
            key->setShortcut(QKeySequence((shift ? int(Qt::SHIFT) : 0) + Qt::Key_F1 + n - 1));
            key->setShortcutContext(Qt::WindowShortcut);
            connect(key, &QAction::triggered, this, [this, n, shift]() { runFunctionKey(n, shift); });
            addAction(key);
            functionKeyActions.append(key);
        }
    }
    bar->adjustSize();
}

FunctionKeys::Mode MainWindow::functionKeyMode() const
{
    const CodeEdit *editor = focusedEditor();
    return FunctionKeys::mode(editor->isReadOnly(), editor == resultsEdit, editor->isGroupEditMode());
}

void MainWindow::refreshFunctionKeys()
{
    const FunctionKeys::Mode mode = functionKeyMode();
    const AppSettings &s = AppSettings::instance();
    const QColor colour = mode == FunctionKeys::Mode::GroupEdit ? s.palette_Base : s.palette_Button;
    const QString sheet = QStringLiteral("QPushButton { background:%1;}").arg(colour.name());
    for (int n = 1; n <= functionButtons.size(); ++n) {
        QPushButton *button = functionButtons.at(n - 1);
        // This runs on every focus change; setting a style sheet polishes the
        // button again even when the sheet is the same.
        if (button->styleSheet() != sheet)
            button->setStyleSheet(sheet);
        button->setText(FunctionKeys::label(mode, n));
    }
}

void MainWindow::dofunctionkey()
{
    const int n = sender() ? sender()->property("functionKey").toInt() : 0;
    if (n < 1)
        return;
    const bool shift = QApplication::keyboardModifiers() & Qt::ShiftModifier;
    // A click does what its key does: with Shift, maybe a menu command's work.
    const QKeySequence keys((shift ? int(Qt::SHIFT) : 0) + Qt::Key_F1 + n - 1);
    if (QAction *command = commandOwning(actionList, keys)) {
        if (command->isEnabled())
            command->trigger();
        return;
    }
    runFunctionKey(n, shift);
}

void MainWindow::runFunctionKey(int key, bool shift)
{
    CodeEdit *editor = focusedEditor();
    if (editor == resultsEdit)
        resultsBacklog->settle();
    const Op op = FunctionKeys::operation(functionKeyMode(), key, shift);
    const bool writable = !editor->isReadOnly();
    switch (op) {
    case Op::None:
        return;
    case Op::GroupEditToggle:
        if (!writable)
            return;
        editor->toggleGroupEdit();
        refreshActionStates(true);
        return;
    case Op::FindNext:
        findnext();
        return;
    case Op::FindPrev:
        findprev();
        return;
    case Op::InsertWordDialog:
        slotInsertWord();
        return;
    case Op::InsertKeyword:
        if (writable && findCombo)
            editor->insertWord(findCombo->currentText());
        return;
    case Op::FindDialog:
        findDialogPopup();
        return;
    case Op::ReplaceDialog:
        if (writable)
            replaceDialogPopup();
        return;
    case Op::TakeKeyword:
        if (writable)
            takeKeyword(editor);
        return;
    case Op::DeleteLine:
        if (writable)
            editor->lineOperation(0);
        return;
    case Op::CopyLine:
        if (writable)
            editor->lineOperation(1);
        return;
    case Op::GroupInsertText: {
        QString text = findCombo ? findCombo->currentText() : QString();
        if (InputDialog::getText(this, text, InputDialog::insertWordTitle(), QStringLiteral("Insert-Word"), settingsdir)
            && !text.isEmpty())
            editor->groupInsertText(text);
        return;
    }
    case Op::GroupInsertNumbers: {
        AppSettings &s = AppSettings::instance();
        colsNumberDialog::Params p;
        p.start = s.cols_init;
        p.step = s.cols_step;
        p.digits = s.cols_keta;
        p.zeroSuppress = s.cols_zero;
        if (!colsNumberDialog::run(p, this) || p.step <= 0)
            return;
        editor->groupInsertNumbers(p.start, p.step, p.digits, p.zeroSuppress);
        s.cols_init = p.start;
        s.cols_step = p.step;
        s.cols_keta = p.digits;
        s.cols_zero = p.zeroSuppress;
        return;
    }
    case Op::GroupDeletePrevWord:
        editor->groupDeleteWord(false);
        return;
    case Op::GroupDeleteNextWord:
        editor->groupDeleteWord(true);
        return;
    case Op::GroupDeleteToLineStart:
        editor->groupDeleteToLineEdge(false);
        return;
    case Op::GroupDeleteToLineEnd:
        editor->groupDeleteToLineEdge(true);
        return;
    case Op::GroupAlignColumns: {
        colsAlignDialog::Params p;
        if (colsAlignDialog::run(p, this))
            editor->groupAlignColumn(p.text, p.toLineEnd);
        return;
    }
    case Op::GroupAppendText: {
        QString text;
        if (InputDialog::getText(this, text, InputDialog::lineEndWordTitle(), QStringLiteral("LineEnd-Word"), settingsdir)
            && !text.isEmpty())
            editor->groupAppendAtLineEnd(text);
        return;
    }
    }
}

// The word at the caret becomes the find box's text and is marked in the document.
void MainWindow::takeKeyword(CodeEdit *editor)
{
    const QString word = editor->keywordAtCaret();
    if (word.isEmpty() || !findCombo)
        return;
    findCombo->setEditText(word);
    // Marked by the rule the find step will search it with.
    const QRegExp re = CodeEdit::buildFindRegExp(word);
    if (re.isValid())
        documentEditor()->getHighlighter()->setFindPattern(re);
}
