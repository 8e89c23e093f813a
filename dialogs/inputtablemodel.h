#pragma once

#include <QAbstractTableModel>
#include <QStringList>
#include <QVector>

// The shown part of a history: one column, one row per listed entry.
class InputTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    void setHistory(const QStringList *list) { history = list; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool removeRows(int row, int count, const QModelIndex &parent = QModelIndex()) override;

    void clear();
    // Shows the entries at the given history indexes, in that order.
    void showRows(const QVector<int> &indexes);
    // History index of a shown row, or -1.
    int historyIndex(int row) const { return row >= 0 && row < rows.size() ? rows.at(row) : -1; }

private:
    QVector<int> rows;
    const QStringList *history = nullptr;
};
