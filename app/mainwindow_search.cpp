#include "app/mainwindow.h"

void MainWindow::on_pb_doGrep_clicked() {}
void MainWindow::on_pb_path_clicked() {}
void MainWindow::onTimerProgressReport() {}
void MainWindow::searchFinished(bool, QVector<int>) {}
void MainWindow::abortSearch() {}
