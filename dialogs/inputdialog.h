#pragma once

#include "settings/inputhistory.h"
#include "ui_inputdialog.h"

#include <QDialog>
#include <QFont>

class InputTableModel;
class QModelIndex;

// Asks for one line of text, offering earlier entries of the same purpose
// (history name) to pick from, filtered by what is typed. The widgets are
// those of inputdialog.ui; its on_ slots are connected by name.
class InputDialog : public QDialog, private Ui::InputDialog
{
    Q_OBJECT
public:
    InputDialog(const QString &historyName, const QString &historyFolder, QWidget *parent = nullptr);
    ~InputDialog() override;

    // Runs the dialog; on OK text is the typed text with backslashes turned
    // into slashes, learned into the history (unless Shift was held) and saved.
    static bool getText(QWidget *parent, QString &text, const QString &title, const QString &historyName,
                        const QString &historyFolder);

    static QString insertWordTitle() { return QStringLiteral("挿入文字列"); }
    static QString lineEndWordTitle() { return QStringLiteral("行末追加文字列"); }

    void setInitialText(const QString &text);
    // The accepted text; learns it and saves the history file.
    QString finish();

    void setVisible(bool visible) override;

protected:
    bool eventFilter(QObject *obj, QEvent *event) override;

private slots:
    void slotHelpClose();
    void onCurrentChanged(const QModelIndex &current, const QModelIndex &previous);
    void on_okButton_accepted();
    void on_tableView_doubleClicked(const QModelIndex &index);
    void on_btnClear_clicked();
    void on_btnDel_clicked();
    void on_chkInstr_clicked();
    void on_chkCase_clicked();
    void on_btnUp_clicked();
    void on_btnDown_clicked();
    void on_lineEdit_textChanged(const QString &text);
    void on_btnHelp_clicked();

private:
    // The caret at the text's end or start, as chkCursorLast said at opening.
    void placeCaret();
    void filter();
    void showAll();
    void deleteCurrent();
    void makeCurrent(int row);
    void moveCurrent(bool up);

    QString historyFolder;
    InputTableModel *model = nullptr;
    QString historyName;
    QString title;
    QFont font;
    InputHistory history;
    bool navigationStarted = false;
    bool noLearn = false;
    bool cursorLast = true;
    bool navigating = false;
};
