#pragma once

#include <QDialog>

class QDialogButtonBox;
class QLabel;
class QLineEdit;

// Asks for a line number.
class jumpLineDialog : public QDialog
{
    Q_OBJECT
public:
    explicit jumpLineDialog(int value, QWidget *parent = nullptr);

    // Runs the dialog; on OK value is the typed number, 0 when it is none.
    static bool run(int &value, QWidget *parent);

    int value() const;

private:
    QLabel *label = nullptr;
    QLineEdit *lineEdit = nullptr;
    QDialogButtonBox *buttonBox = nullptr;
};
