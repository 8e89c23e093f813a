#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QLabel;

// Asks for the text to replace, its replacement and the replace options.
class replaceDialog : public QDialog
{
    Q_OBJECT
public:
    explicit replaceDialog(const QString &before, QWidget *parent = nullptr);

    // Runs the dialog; on OK before and after are the two texts, the options
    // are stored in the settings and both texts pushed to the key history.
    static bool run(QString &before, QString &after, QWidget *parent);

    QString beforeText() const;
    QString afterText() const;
    void storeChoices() const;

private:
    QLabel *label = nullptr;
    QComboBox *le_before = nullptr;
    QLabel *label_2 = nullptr;
    QComboBox *le_after = nullptr;
    QCheckBox *chk_case = nullptr;
    QCheckBox *chk_word = nullptr;
    QCheckBox *chk_top = nullptr;
    QCheckBox *chk_regexp = nullptr;
    QDialogButtonBox *buttonBox = nullptr;
};
