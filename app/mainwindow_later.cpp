#include "app/mainwindow.h"

#include "editor/codeedit.h"
#include "navigation/navigationmessages.h"

#include <QStatusBar>

// Commands whose work arrives later. Their actions stay disabled until then
// (see refreshActionStates); reached some other way, they say so.
void MainWindow::commandNotReady()
{
    statusBar()->showMessage(NavigationMessages::notReady(), 2000);
}

void MainWindow::about() { commandNotReady(); }
void MainWindow::optionDialogPopup() { commandNotReady(); }
void MainWindow::dofunctionkey() { commandNotReady(); }
void MainWindow::propertyDialogPopup() { commandNotReady(); }
void MainWindow::cvtZenToHan() { commandNotReady(); }
void MainWindow::cvtHanToZen() { commandNotReady(); }
void MainWindow::cvtUpper() { commandNotReady(); }
void MainWindow::cvtLower() { commandNotReady(); }
void MainWindow::cvtKataZen() { commandNotReady(); }
void MainWindow::cvtKataHan() { commandNotReady(); }
void MainWindow::cvtKatakana() { commandNotReady(); }
void MainWindow::cvtHiragana() { commandNotReady(); }
