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

void MainWindow::slotInsertWord() { commandNotReady(); }
void MainWindow::jumpLineDialogPopup() { commandNotReady(); }
void MainWindow::findnext() { commandNotReady(); }
void MainWindow::findprev() { commandNotReady(); }
void MainWindow::replaceDialogPopup() { commandNotReady(); }
void MainWindow::findDialogPopup() { commandNotReady(); }
