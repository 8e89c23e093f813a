/*
 * Prompts for a search keyword and three search options, serving both the find and the grep
 * command. The options and the keyword history live in the application settings: the constructor
 * reads them, and storeChoices() writes them back. The static run() calls storeChoices() only
 * after OK, so a cancelled dialog changes neither the settings nor the caller's text.
 */
#include "dialogs/finddialog.h"

#include "settings/appsettings.h"
#include "settings/fontnames.h"
#include "settings/history.h"
#include "editor/codeedit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>

#include <memory>

// The mode affects nothing but the window title; a value other than Grep gets the Find title.
findDialog::findDialog(int mode, QWidget *parent)
    : QDialog(parent)
{
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setObjectName(QStringLiteral("findDialog"));
    setWindowTitle(mode == Grep ? QStringLiteral("Grep") : QStringLiteral("Find"));
    setFixedSize(424, 139);

    const AppSettings &s = AppSettings::instance();
    setFont(localFont(s.inpFont));

    label = new QLabel(QStringLiteral("キーワード"), this);
    label->setObjectName(QStringLiteral("label"));
    label->setGeometry(10, 16, 61, 21);
    le_keyword = new QComboBox(this);
    le_keyword->setObjectName(QStringLiteral("le_keyword"));
    // Creates the line edit that the completer and selectAll() below depend on; without it
    // lineEdit() returns null.
    le_keyword->setEditable(true);
    le_keyword->setGeometry(70, 14, 341, 21);
    chk_fcase = new QCheckBox(QStringLiteral("大文字／小文字を同一視する"), this);
    chk_fcase->setObjectName(QStringLiteral("chk_fcase"));
    chk_fcase->setGeometry(70, 40, 231, 16);
    chk_fword = new QCheckBox(QStringLiteral("単語の場合のみをヒットさせる"), this);
    chk_fword->setObjectName(QStringLiteral("chk_fword"));
    chk_fword->setGeometry(70, 60, 221, 16);
    chk_fregexp = new QCheckBox(QStringLiteral("正規表現を使って検索する"), this);
    chk_fregexp->setObjectName(QStringLiteral("chk_fregexp"));
    chk_fregexp->setGeometry(70, 80, 221, 16);
    buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    buttonBox->setGeometry(230, 100, 171, 32);
    connect(buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    setTabOrder(le_keyword, chk_fcase);
    setTabOrder(chk_fcase, chk_fword);
    setTabOrder(chk_fword, chk_fregexp);
    setTabOrder(chk_fregexp, buttonBox);

    // The keyword starts as the newest history entry, not the find box's text.
    fillCombo(le_keyword, s.keyhistory);
    // Going by the label of the box, ticked means that upper and lower case count as the same, so
    // find_case is true for a search that ignores case.
    chk_fcase->setChecked(s.find_case);
    chk_fword->setChecked(s.find_word);
    chk_fregexp->setChecked(s.find_regexp);

    le_keyword->setFocus();
    // Popup completion: an inline one would let Enter accept text never typed.
    auto *completer = new QCompleter(s.keyhistory, this);
    completer->setCompletionMode(QCompleter::PopupCompletion);
    // Applies to the suggestions only and does not depend on chk_fcase.
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    // Takes the place of the completer that an editable combo box brings along.
    le_keyword->lineEdit()->setCompleter(completer);
    // With the preset keyword selected, the first key typed replaces it.
    le_keyword->lineEdit()->selectAll();
}

QString findDialog::keyword() const
{
    return le_keyword->currentText();
}

// Changes the shared settings object directly, so the next findDialog starts with these choices.
void findDialog::storeChoices() const
{
    AppSettings &s = AppSettings::instance();
    s.find_case = chk_fcase->isChecked();
    s.find_word = chk_fword->isChecked();
    s.find_regexp = chk_fregexp->isChecked();
    pushHistory(s.keyhistory, keyword(), KeyHistoryLimit);
}

bool findDialog::run(int mode, QWidget *parent, QString &text)
{
    std::unique_ptr<findDialog> dialog(new findDialog(mode, parent));
    if (dialog->exec() != QDialog::Accepted)
        return false;
    // The widgets still exist after exec() returns; they go with the dialog at the end of this
    // method.
    text = dialog->keyword();
    dialog->storeChoices();
    return true;
}
