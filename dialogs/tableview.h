#pragma once

#include <QTableView>

// A table that only announces changes of its current row; the owner reacts
// (and repaints) itself.
class TableView : public QTableView
{
    Q_OBJECT
public:
    using QTableView::QTableView;

signals:
    void CurrentChanged(const QModelIndex &current, const QModelIndex &previous);

protected:
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
};
