#include "app/mainwindow.h"

#include "editor/codeedit.h"

// Commands whose behaviour arrives with later work; callable and harmless now.
void MainWindow::boxselmode() {}
void MainWindow::othergrep() {}
void MainWindow::onMouseDoubleClick(QMouseEvent *) {}
void MainWindow::slotInsertWord() {}
void MainWindow::previewFile() {}
void MainWindow::ungrep() {}
void MainWindow::grepDialogPopup() {}
void MainWindow::jumpLineDialogPopup() {}
void MainWindow::about() {}
void MainWindow::help() {}
void MainWindow::optionDialogPopup() {}
void MainWindow::dofunctionkey() {}
void MainWindow::findnext() {}
void MainWindow::findprev() {}
void MainWindow::propertyDialogPopup() {}
void MainWindow::replaceDialogPopup() {}
void MainWindow::jumpCursor() {}
void MainWindow::findDialogPopup() {}
void MainWindow::cvtZenToHan() {}
void MainWindow::cvtHanToZen() {}
void MainWindow::cvtUpper() {}
void MainWindow::cvtLower() {}
void MainWindow::cvtKataZen() {}
void MainWindow::cvtKataHan() {}
void MainWindow::cvtKatakana() {}
void MainWindow::cvtHiragana() {}
