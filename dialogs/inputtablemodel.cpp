/*
 * Filters a history without copying it: rows holds indexes into the string list given to
 * setHistory(), and data() looks up the text when a view asks for it. That list must stay alive
 * while it is set, and showRows() must run again once entries shift.
 */
#include "dialogs/inputtablemodel.h"

int InputTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : rows.size();
}

int InputTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 1;
}

QVariant InputTableModel::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole || !history || !index.isValid())
        return QVariant();
    const int i = historyIndex(index.row());
    if (i < 0 || i >= history->size())
        return QVariant();
    return history->at(i);
}

// Takes rows out of the listing only; the history list keeps its entries.
bool InputTableModel::removeRows(int row, int count, const QModelIndex &parent)
{
    if (parent.isValid() || row < 0 || count <= 0 || row + count > rows.size())
        return false;
    beginRemoveRows(parent, row, row + count - 1);
    rows.remove(row, count);
    endRemoveRows();
    return true;
}

void InputTableModel::clear()
{
    if (rows.isEmpty())
        return;
    beginRemoveRows(QModelIndex(), 0, rows.size() - 1);
    rows.clear();
    endRemoveRows();
}

void InputTableModel::showRows(const QVector<int> &indexes)
{
    clear();
    if (indexes.isEmpty())
        return;
    beginInsertRows(QModelIndex(), 0, indexes.size() - 1);
    rows = indexes;
    endInsertRows();
}
