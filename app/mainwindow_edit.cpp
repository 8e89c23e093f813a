// The conversion commands of the window: each converts the selection (or
// the word at the caret) of the document editor.
#include "app/mainwindow.h"

#include "editor/codeedit.h"
#include "textops/charconvert.h"

void MainWindow::convertCharacters(int mode)
{
    CodeEdit *editor = documentEditor();
    // The actions are off in these states; a shortcut that slips through still changes nothing.
    if (!editor || editor->isReadOnly() || editor->isGroupEditMode() || editor->isBoxSelectMode())
        return;
    editor->convertCharacters(mode);
}

void MainWindow::cvtUpper() { convertCharacters(int(TextOps::Conversion::Upper)); }
void MainWindow::cvtLower() { convertCharacters(int(TextOps::Conversion::Lower)); }
void MainWindow::cvtZenToHan() { convertCharacters(int(TextOps::Conversion::ZenToHan)); }
void MainWindow::cvtHanToZen() { convertCharacters(int(TextOps::Conversion::HanToZen)); }
void MainWindow::cvtHiragana() { convertCharacters(int(TextOps::Conversion::Hiragana)); }
void MainWindow::cvtKatakana() { convertCharacters(int(TextOps::Conversion::Katakana)); }
void MainWindow::cvtKataHan() { convertCharacters(int(TextOps::Conversion::KataHan)); }
void MainWindow::cvtKataZen() { convertCharacters(int(TextOps::Conversion::KataZen)); }
