/*
 * Builds a fixed-layout modal dialog and carries its answers back to the caller and the shared
 * settings. The constructor loads the options and one key history, which feeds both combo boxes
 * and their completer. The static run() drives everything: it creates the dialog, waits for it to
 * close and, only after OK, copies out both texts and then stores the options and history.
 * Cancelling leaves the caller's strings and the settings as they were.
 */
#include "dialogs/replacedialog.h"

#include "editor/codeedit.h"
#include "settings/appsettings.h"
#include "settings/fontnames.h"
#include "settings/history.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>

#include <memory>

namespace {

// Rows 20 apart with boxes 16 high leave a gap of 4: y = 80 ends at 96, and the next starts at
// 100.
QCheckBox *addCheckBox(QWidget *parent, const char *name, const QString &text, int y)
{
    auto *box = new QCheckBox(text, parent);
    box->setObjectName(QLatin1String(name));
    box->setGeometry(70, y, 221, 16);
    return box;
}

} // namespace

replaceDialog::replaceDialog(const QString &before, QWidget *parent)
    : QDialog(parent)
{
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setObjectName(QStringLiteral("replaceDialog"));
    setWindowTitle(QStringLiteral("Replace"));
    // The children have absolute positions and no layout, so a resized window would not rearrange
    // them.
    setFixedSize(381, 200);

    const AppSettings &s = AppSettings::instance();
    setFont(localFont(s.inpFont));

    label = new QLabel(QStringLiteral("置換前"), this);
    label->setObjectName(QStringLiteral("label"));
    label->setGeometry(20, 13, 51, 16);
    le_before = new QComboBox(this);
    le_before->setObjectName(QStringLiteral("le_before"));
    le_before->setEditable(true);
    le_before->setGeometry(70, 10, 291, 22);
    label_2 = new QLabel(QStringLiteral("置換後"), this);
    label_2->setObjectName(QStringLiteral("label_2"));
    label_2->setGeometry(20, 54, 51, 16);
    le_after = new QComboBox(this);
    le_after->setObjectName(QStringLiteral("le_after"));
    le_after->setEditable(true);
    le_after->setGeometry(70, 50, 291, 22);
    chk_case = addCheckBox(this, "chk_case", QStringLiteral("大文字／小文字を同一視する"), 80);
    chk_word = addCheckBox(this, "chk_word", QStringLiteral("単語の場合のみヒットさせる"), 100);
    chk_top = addCheckBox(this, "chk_top", QStringLiteral("文書の先頭から置換する"), 120);
    chk_regexp = addCheckBox(this, "chk_regexp", QStringLiteral("正規表現を使って置換する"), 140);
    buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    buttonBox->setGeometry(23, 163, 341, 32);
    connect(buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Each call places one widget directly after another, so the chain is built from first to
    // last.
    setTabOrder(le_before, le_after);
    setTabOrder(le_after, chk_case);
    setTabOrder(chk_case, chk_word);
    setTabOrder(chk_word, chk_top);
    setTabOrder(chk_top, chk_regexp);
    setTabOrder(chk_regexp, buttonBox);

    fillCombo(le_before, s.keyhistory);
    fillCombo(le_after, s.keyhistory);
    // Set after the history is filled in, so that the caller's text is what the box shows.
    le_before->setEditText(before);
    le_before->setFont(localFont(s.inpFont));
    le_after->setFont(localFont(s.inpFont));
    chk_case->setChecked(s.replace_case);
    chk_top->setChecked(s.replace_top);
    chk_word->setChecked(s.replace_word);
    chk_regexp->setChecked(s.replace_regexp);

    le_before->setFocus();
    // Works on the history as it is now; both edits share it, and it replaces the completer an
    // editable combo box brings along.
    auto *completer = new QCompleter(s.keyhistory, this);
    completer->setCompletionMode(QCompleter::PopupCompletion);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    le_before->lineEdit()->setCompleter(completer);
    le_after->lineEdit()->setCompleter(completer);
    // Selected last, since setting the text would drop the selection; typing then replaces the
    // suggested text.
    le_before->lineEdit()->selectAll();
}

QString replaceDialog::beforeText() const
{
    return le_before->currentText();
}

QString replaceDialog::afterText() const
{
    return le_after->currentText();
}

// Const for the dialog only: it writes to the shared settings object.
void replaceDialog::storeChoices() const
{
    AppSettings &s = AppSettings::instance();
    s.replace_case = chk_case->isChecked();
    s.replace_top = chk_top->isChecked();
    s.replace_word = chk_word->isChecked();
    s.replace_regexp = chk_regexp->isChecked();
    // The replacement goes in last, so it is the newest entry.
    pushHistory(s.keyhistory, beforeText(), KeyHistoryLimit);
    pushHistory(s.keyhistory, afterText(), KeyHistoryLimit);
}

bool replaceDialog::run(QString &before, QString &after, QWidget *parent)
{
    // Deleted on either return; the parent alone would keep it until its own end.
    std::unique_ptr<replaceDialog> dialog(new replaceDialog(before, parent));
    if (dialog->exec() != QDialog::Accepted)
        return false;
    before = dialog->beforeText();
    after = dialog->afterText();
    dialog->storeChoices();
    return true;
}
