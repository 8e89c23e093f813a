#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QLabel;

// Asks for the text at which lines are aligned into a column.
class colsAlignDialog : public QDialog
{
    Q_OBJECT
public:
    struct Params {
        QString text;            // may be empty or longer than one character
        bool toLineEnd = false;  // repeat the alignment up to the line end
    };

    explicit colsAlignDialog(QWidget *parent = nullptr);

    // Runs the dialog; on OK params holds the text and the repeat flag, the
    // text is pushed to its history and the flag stored in the settings.
    static bool run(Params &params, QWidget *parent);

    Params params() const;
    void storeChoices() const;

private:
    QLabel *label = nullptr;
    QComboBox *cbox_moji = nullptr;
    QCheckBox *chk_loop = nullptr;
    QDialogButtonBox *buttonBox = nullptr;
};
