/*
 * Searches, replaces, jumps and inserts text in the editors. The search text comes from the find
 * box and the options from AppSettings; TextFinder does the matching, and three small helpers
 * translate between its line-and-column positions and document offsets. findStep() serves next,
 * previous and the find dialog on the focused editor, while replacing, line jumps and insertion
 * act on the document editor. lastSearched holds the text whose history entry and highlighting are
 * already done, and clearing it makes the next step do both again.
 */
#include "app/mainwindow.h"

#include "dialogs/finddialog.h"
#include "dialogs/inputdialog.h"
#include "dialogs/jumplinedialog.h"
#include "dialogs/replacedialog.h"
#include "editor/codeedit.h"
#include "editor/deferredlines.h"
#include "find/findmessages.h"
#include "find/textfinder.h"
#include "highlight/highlighter.h"
#include "settings/appsettings.h"
#include "settings/history.h"

#include <QApplication>
#include <QComboBox>
#include <QMessageBox>
#include <QStatusBar>
#include <QTextBlock>
#include <QTextDocument>

namespace {

// Reads the live document for each line asked for, so a replace run sees its own edits; the
// returned function must not outlive doc.
TextFinder::LineAt blockText(const QTextDocument *doc)
{
    return [doc](int i) { return doc->findBlockByNumber(i).text(); };
}

TextFinder::Position positionOf(const QTextDocument *doc, int pos)
{
    const QTextBlock block = doc->findBlock(pos);
    return {block.blockNumber(), pos - block.position()};
}

QTextCursor cursorOver(QTextDocument *doc, const TextFinder::Match &m)
{
    const int start = doc->findBlockByNumber(m.line).position() + m.start;
    QTextCursor c(doc);
    c.setPosition(start);
    c.setPosition(start + m.length, QTextCursor::KeepAnchor);
    return c;
}

} // namespace

void MainWindow::findStep(bool backward, CodeEdit *editor)
{
    if (!editor)
        editor = focusedEditor();
    if (editor == resultsEdit)
        resultsBacklog->settle();
    const QString text = findCombo ? findCombo->currentText() : QString();
    if (text.isEmpty())
        return;
    AppSettings &s = AppSettings::instance();
    TextFinder::Options options;
    options.ignoreCase = s.find_case;
    options.wholeWord = s.find_word;
    options.regexp = s.find_regexp;
    const QRegExp pattern = TextFinder::buildPattern(text, options);
    // Checked before the history is touched, so a broken expression is neither stored nor
    // remembered in lastSearched.
    if (!pattern.isValid()) {
        statusBar()->showMessage(FindMessages::badPattern(), 5000);
        QApplication::beep();
        return;
    }

    if (text != lastSearched) {
        pushHistory(s.keyhistory, text, KeyHistoryLimit);
        fillCombo(findCombo, s.keyhistory);
        findCombo->setEditText(text);   // a blank text is not in the history
        editor->getHighlighter()->setFindPattern(pattern);
        lastSearched = text;
    }

    QTextDocument *doc = editor->document();
    const QTextCursor cursor = editor->textCursor();
    TextFinder::Match m;
    // Backward starts from the front of the selection and forward from its end, so that the match
    // selected by the last step is left behind.
    if (backward) {
        m = TextFinder::findBackward(pattern, blockText(doc), doc->blockCount(),
                                     positionOf(doc, cursor.selectionStart()), true);
    } else {
        // An empty selection may be the last empty match: step past it.
        m = TextFinder::findForward(pattern, blockText(doc), doc->blockCount(),
                                    positionOf(doc, cursor.selectionEnd()), cursor.hasSelection(), true);
    }
    if (!m.isValid()) {
        statusBar()->showMessage(FindMessages::notFound(), 5000);
        QApplication::beep();
        return;
    }
    QTextCursor found = cursorOver(doc, m);
    // By default a cursor steps into hidden paragraphs; visual navigation makes later caret moves
    // skip them.
    found.setVisualNavigation(true);
    editor->setTextCursor(found);
    editor->ensureCursorVisible();
    if (m.wrapped)
        statusBar()->showMessage(backward ? FindMessages::wrappedToBottom() : FindMessages::wrappedToTop(), 5000);
}

void MainWindow::findnext()
{
    findStep(false);
}

void MainWindow::findprev()
{
    findStep(true);
}

void MainWindow::findDialogPopup()
{
    // Taken now: when the dialog has closed, the focus is not back yet.
    CodeEdit *editor = focusedEditor();
    QString text;
    if (!findDialog::run(findDialog::Find, this, text) || text.isEmpty())
        return;
    // findStep() takes its text from the box, so the dialog's text has to be there first.
    if (findCombo)
        findCombo->setEditText(text);
    // The options may have changed with the same text.
    lastSearched.clear();
    findStep(false, editor);
}

void MainWindow::replaceDialogPopup()
{
    CodeEdit *editor = documentEditor();
    // Edits through a text cursor pass a read-only editor: refuse here.
    if (editor->isReadOnly()) {
        QMessageBox::information(this, appTitle(), FindMessages::readOnly(), QMessageBox::Ok);
        return;
    }
    QString before = findCombo ? findCombo->currentText() : QString();
    QString after;
    if (!replaceDialog::run(before, after, this) || before.isEmpty())
        return;
    replaceInEditor(editor, before, after);
    if (findCombo)
        fillCombo(findCombo, AppSettings::instance().keyhistory);
}

// Returns the number of replacements made, also after a cancel, which keeps those already done. A
// bad pattern gives 0 and leaves the caret alone.
int MainWindow::replaceInEditor(CodeEdit *editor, const QString &before, const QString &after)
{
    const AppSettings &s = AppSettings::instance();
    TextFinder::Options options;
    options.ignoreCase = s.replace_case;
    options.wholeWord = s.replace_word;
    options.regexp = s.replace_regexp;
    bool lineEnd = false;
    const QRegExp pattern = TextFinder::buildPattern(before, options, &lineEnd);
    if (!pattern.isValid()) {
        statusBar()->showMessage(FindMessages::badPattern(), 5000);
        QApplication::beep();
        return 0;
    }
    const QString replacement = TextFinder::unescapeReplacement(after);

    QTextDocument *doc = editor->document();
    const QTextCursor home = editor->textCursor();   // follows the edits before it
    TextFinder::Position from = s.replace_top ? TextFinder::Position() : positionOf(doc, home.selectionStart());
    bool allowEmpty = true;
    bool askEach = true;
    int replaced = 0;
    bool cancelled = false;
    for (;;) {
        const TextFinder::Match m =
            TextFinder::findForward(pattern, blockText(doc), doc->blockCount(), from, allowEmpty, false);
        if (!m.isValid())
            break;
        QTextCursor c = cursorOver(doc, m);
        // Each match brings its own groups.
        const QString text = options.regexp ? TextFinder::expandReplacement(replacement, m.captures) : replacement;
        if (askEach) {
            editor->setTextCursor(c);
            editor->ensureCursorVisible();
            const int answer = QMessageBox::information(
                this, FindMessages::replaceTitle(), FindMessages::confirmReplace().arg(m.captures.value(0), text),
                QMessageBox::Yes | QMessageBox::YesToAll | QMessageBox::No | QMessageBox::Cancel, QMessageBox::NoButton);
            if (answer == QMessageBox::No) {
                from = {m.line, m.end()};
                // Were empty matches still allowed, a declined one would be found again at the
                // same place without end.
                allowEmpty = m.length > 0;
                continue;
            }
            if (answer == QMessageBox::YesToAll) {
                // This match is replaced too; the questions stop from the next one.
                askEach = false;
            } else if (answer != QMessageBox::Yes) {
                cancelled = true;
                break;
            }
        }
        // The whole run is one undo step.
        if (replaced == 0)
            c.beginEditBlock();
        else
            c.joinPreviousEditBlock();
        // The test is on replacement, not text: groups that expand to nothing still go through
        // insertText(), which removes the match but leaves the line break.
        if (!replacement.isEmpty()) {
            c.insertText(text);
        } else {
            // The matched text carries no line break, so that takes a second delete: with ab
            // matched on the first line, removing it and the break leaves cde as the first line.
            // The last line has no break to delete.
            c.removeSelectedText();
            if (lineEnd && !c.atEnd())
                c.deleteChar();
        }
        c.endEditBlock();
        ++replaced;
        // Going on behind the inserted text keeps it out of the search: a to aa turns aba into
        // aabaa and ends.
        from = positionOf(doc, c.position());
        // After an empty match the next one must lie further on.
        allowEmpty = m.length > 0;
    }
    editor->setTextCursor(home);
    if (cancelled)
        return replaced;
    if (replaced > 0) {
        statusBar()->showMessage(FindMessages::replacedCount().arg(replaced), 5000);
    } else {
        statusBar()->showMessage(FindMessages::notFound(), 5000);
        QApplication::beep();
    }
    return replaced;
}

void MainWindow::jumpLineDialogPopup()
{
    CodeEdit *editor = documentEditor();
    const int column = editor->caretLineColumn().second;
    int value = AppSettings::instance().jumpline;
    if (!jumpLineDialog::run(value, this) || value <= 0)
        return;
    const int last = editor->document()->blockCount();
    // Lines count from 1 here, so the block count is the last valid one: 500 in a text of 120
    // lines becomes 120.
    if (value > last) {
        value = last;
        statusBar()->showMessage(FindMessages::jumpedToLastLine().arg(last), 5000);
    }
    editor->setCursor(value, column);
}

void MainWindow::slotInsertWord()
{
    CodeEdit *editor = documentEditor();
    // The action stays on in read-only documents and runFunctionKey() calls this without a test,
    // so the refusal has to be here.
    if (editor->isReadOnly())
        return;
    QString text = findCombo ? findCombo->currentText() : QString();
    if (InputDialog::getText(this, text, InputDialog::insertWordTitle(), QStringLiteral("Insert-Word"), settingsdir)
        && !text.isEmpty())
        editor->insertWord(text);
}
