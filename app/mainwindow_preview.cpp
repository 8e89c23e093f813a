#include "app/mainwindow.h"

#include "dialogs/finddialog.h"
#include "dialogs/helpviewer.h"
#include "editor/codeedit.h"
#include "find/findmessages.h"
#include "highlight/highlighter.h"
#include "navigation/externalcommand.h"
#include "navigation/filehistory.h"
#include "navigation/navigationmessages.h"
#include "navigation/resultnavigation.h"
#include "platform/appfolders.h"
#include "platform/platform.h"
#include "settings/appsettings.h"
#include "settings/history.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QFileInfo>
#include <QMouseEvent>
#include <QStatusBar>
#include <QTextBlock>
#include <QUrl>

namespace {

// The target of the results line under the caret.
ResultNavigation::Target targetAtCaret(const CodeEdit *results)
{
    const QTextDocument *doc = results->document();
    return ResultNavigation::locate([doc](int i) { return doc->findBlockByNumber(i).text(); },
                                    results->textCursor().blockNumber());
}

} // namespace

void MainWindow::previewFile()
{
    if (!previewflg || !resultsEdit->hasFocus() || documentEditor() != previewEdit)
        return;
    previewEdit->setGroupEditMode(false);
    statusBar()->clearMessage();

    const QTextBlock block = resultsEdit->textCursor().block();
    const QString line = block.text();
    // A move within the line changes nothing. The same text on another line
    // may be another file's hit ("   1:    1:foo" in two files).
    if (!ResultNavigation::isResultLine(line) || (line == prevline && block.blockNumber() == prevblock))
        return;
    prevline = line;
    prevblock = block.blockNumber();
    previewline = 0;
    previewcol = 1;

    const ResultNavigation::Target target = targetAtCaret(resultsEdit);
    if (!target.isValid()) {
        statusBar()->showMessage(NavigationMessages::notAResultLine(), 5000);
        return;
    }
    previewline = target.line;
    previewcol = target.column;
    statusBar()->showMessage(ResultNavigation::statusText(target));

    // The preview may have been given another document since (open, new).
    if (target.path != prevfile || previewEdit->getFileName() != target.path) {
        if (!leaveDocument(previewEdit)) {
            // Kept as it was; choosing the same line again asks again.
            prevline.clear();
            prevblock = -1;
            return;
        }
        if (!loadFile(target.path)) {
            // The preview still shows its earlier document; loadFile said why.
            changeFocusTab();
            return;
        }
        prevfile = target.path;
        previewEdit->getHighlighter()->setFindWords(searchlist, false);
    }
    previewEdit->setCursor(previewline, previewcol);
}

bool MainWindow::leaveDocument(CodeEdit *editor)
{
    if (!askToSave(editor))
        return false;
    rememberPosition(editor);
    refreshActionStates(false);
    return true;
}

void MainWindow::rememberPosition(const CodeEdit *editor)
{
    AppSettings &s = AppSettings::instance();
    if (s.chk_filehistory && !editor->getFileName().isEmpty()) {
        FileHistory::record(s.filehistory, editor->getFileName(), editor->textCursor().blockNumber() + 1,
                            editor->columnOfCaret(), s.maxfhist);
    }
}

void MainWindow::restorePosition(CodeEdit *editor, const QString &path)
{
    const AppSettings &s = AppSettings::instance();
    if (!s.chk_filehistory)
        return;
    const FileHistory::Position at = FileHistory::position(s.filehistory, path);
    // A file that got shorter since keeps the caret on its last line.
    if (at.isValid())
        editor->setCursor(qMin(at.line, editor->document()->blockCount()), at.column);
}

void MainWindow::onMouseDoubleClick(QMouseEvent *e)
{
    if (e && e->button() != Qt::LeftButton)
        return;
    openResultInEditor();
}

void MainWindow::openResultInEditor()
{
    // The caret's line itself, even where its preview was refused or failed.
    const ResultNavigation::Target target = targetAtCaret(resultsEdit);
    if (!target.isValid())
        return;
    const AppSettings &s = AppSettings::instance();
    const ExternalCommand::Command command = ExternalCommand::externalEditor(
        s.editor_editor, s.editor_para, appdir, target.path, target.line, target.column);
    if (!command.isValid()) {
        statusBar()->showMessage(NavigationMessages::noEditorSet(), 5000);
        return;
    }
    if (Platform::startDetached(command.program, command.arguments, command.workingFolder))
        statusBar()->showMessage(NavigationMessages::started().arg(command.program), 2000);
    else
        statusBar()->showMessage(NavigationMessages::cannotStart().arg(command.program), 5000);
}

void MainWindow::othergrep()
{
    QString keyword = documentEditor()->textCursor().selectedText();
    if (keyword.isEmpty() && findCombo)
        keyword = findCombo->currentText();
    const ExternalCommand::Command command = ExternalCommand::siblingSearch(
        appdir, focusedEditor()->getFileName(), AppSettings::instance().defaultpath, keyword);
    if (!Platform::startDetached(command.program, command.arguments, command.workingFolder))
        statusBar()->showMessage(NavigationMessages::cannotStart().arg(command.program), 5000);
}

void MainWindow::grepDialogPopup()
{
    CodeEdit *doc = documentEditor();
    if (doc->isGrepView())
        return;
    // The dialog stores the find options and puts the keyword into the history.
    QString keyword;
    if (findDialog::run(findDialog::Grep, this, keyword) && !keyword.isEmpty()) {
        if (findCombo)
            fillCombo(findCombo, AppSettings::instance().keyhistory);
        const QRegExp re = CodeEdit::buildFindRegExp(keyword);
        if (!re.isValid()) {
            // Every line would be hidden: nothing matches a broken pattern.
            statusBar()->showMessage(FindMessages::badPattern(), 5000);
            QApplication::beep();
        } else {
            doc->getHighlighter()->setFindPattern(re);
            doc->showGrepView(keyword);
        }
    }
    refreshActionStates(true);
}

void MainWindow::ungrep()
{
    CodeEdit *doc = documentEditor();
    if (doc->isGrepView())
        doc->ungrep();
    refreshActionStates(true);
}

void MainWindow::jumpCursor()
{
    // The four jump actions carry their operation as the text's second character.
    auto *act = qobject_cast<QAction *>(sender());
    if (!act || act->text().size() < 2)
        return;
    CodeEdit *doc = documentEditor();
    doc->moveCursor(act->text().at(1).digitValue());
    doc->ensureCursorVisible();
}

void MainWindow::boxselmode()
{
    // A box selection edits nothing, so a read-only document has one too.
    // The window follows the mode through showEditMode().
    CodeEdit *doc = documentEditor();
    if (!doc->isGroupEditMode())
        doc->setBoxSelectMode(!doc->isBoxSelectMode());
    // The action checks itself when triggered; it shows the mode instead.
    if (QAction *box = action(ActBoxSelect))
        box->setChecked(doc->isBoxSelectMode());
}

void MainWindow::showEditMode(CodeEdit::EditMode mode, CodeEdit::EditMode previous)
{
    switch (mode) {
    case CodeEdit::BoxSelectMode:
        statusBar()->showMessage(NavigationMessages::boxModeOn());
        refreshActionStates(false);
        break;
    case CodeEdit::GroupEditMode:
        statusBar()->showMessage(NavigationMessages::groupModeOn());
        refreshActionStates(true);
        break;
    case CodeEdit::NormalMode:
        statusBar()->showMessage(previous == CodeEdit::BoxSelectMode ? NavigationMessages::boxModeOff()
                                                                     : NavigationMessages::groupModeOff(),
                                 2000);
        refreshActionStates(true);
        break;
    }
    QAction *box = action(ActBoxSelect);
    if (auto *editor = qobject_cast<CodeEdit *>(sender()); editor && box)
        box->setChecked(editor->isBoxSelectMode());
}

void MainWindow::help()
{
    const QString page = Platform::appFolders().dataFile(QStringLiteral("doc/torbalo.html"));
    if (!QFileInfo(page).isFile()) {
        statusBar()->showMessage(NavigationMessages::noHelpPage().arg(page), 5000);
        return;
    }
    // Without a handler the desktop opens nothing and says nothing: the
    // manual is then shown here.
    if (Platform::hasDefaultHandler(QStringLiteral("text/html"))
        && QDesktopServices::openUrl(QUrl::fromLocalFile(page)))
        return;
    if (!helpViewer)
        helpViewer = new HelpViewer(page, this);
    helpViewer->show();
    helpViewer->raise();
    helpViewer->activateWindow();
}
