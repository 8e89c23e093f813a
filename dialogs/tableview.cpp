/*
 * Turns the view's current-index callback into a signal, bypassing QTableView's own handling.
 */
#include "dialogs/tableview.h"

void TableView::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    emit CurrentChanged(current, previous);
}
