#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QLabel;

// Asks for a search text and the find options.
class findDialog : public QDialog
{
    Q_OBJECT
public:
    enum Mode { Find = 0, Grep = 1 };

    explicit findDialog(int mode, QWidget *parent = nullptr);

    // Runs the dialog; on OK text is the keyword, the options are stored in
    // the settings and the keyword is pushed to the key history.
    static bool run(int mode, QWidget *parent, QString &text);

    QString keyword() const;
    // Copies the boxes into the settings and the keyword into the history.
    void storeChoices() const;

private:
    QLabel *label = nullptr;
    QComboBox *le_keyword = nullptr;
    QCheckBox *chk_fcase = nullptr;
    QCheckBox *chk_fword = nullptr;
    QCheckBox *chk_fregexp = nullptr;
    QDialogButtonBox *buttonBox = nullptr;
};
