#include "app/mainwindow.h"

#include <QAction>
#include <QComboBox>

void MainWindow::buildActions()
{
    clearActions();
}

void MainWindow::clearActions()
{
    qDeleteAll(actionList);
    actionList.clear();
    delete findCombo;
    findCombo = nullptr;
}

void MainWindow::refreshActionStates(bool editing)
{
    Q_UNUSED(editing);
}
