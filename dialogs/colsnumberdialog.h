#pragma once

#include <QDialog>

class QCheckBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QSpinBox;

// Asks for the numbers of a sequence-number insertion.
class colsNumberDialog : public QDialog
{
    Q_OBJECT
public:
    struct Params {
        qint64 start = 1;
        qint64 step = 1;
        int digits = 2;              // field width, 0 to 12
        bool zeroSuppress = false;   // pad with blanks instead of zeros
    };

    explicit colsNumberDialog(const Params &initial, QWidget *parent = nullptr);

    // Runs the dialog; on OK params holds the accepted values. OK is taken
    // only with a valid start and a step of at least 1.
    static bool run(Params &params, QWidget *parent);

    Params params() const;

    static QString badStartMessage();
    static QString badStepMessage();

private:
    void tryAccept();

    QLabel *lblValue = nullptr;
    QLineEdit *le_init = nullptr;
    QLabel *lblStep = nullptr;
    QLineEdit *le_step = nullptr;
    QLabel *lblKeta = nullptr;
    QSpinBox *sb_keta = nullptr;
    QCheckBox *chk_zero = nullptr;
    QDialogButtonBox *buttonBox = nullptr;
};
