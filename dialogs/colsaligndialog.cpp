/*
 * Prompts for an alignment text and a repeat flag, both preset from the application settings. The
 * static run() drives it: it shows the dialog modally and, on OK, first copies the widgets into
 * the caller's Params and then writes the same choices back to the settings for next time.
 */
#include "dialogs/colsaligndialog.h"

#include "editor/codeedit.h"
#include "settings/appsettings.h"
#include "settings/fontnames.h"
#include "settings/history.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>

#include <memory>

namespace {
// Limit handed to pushHistory() for the alignment texts.
const int kAlignHistoryLimit = 20;
}

colsAlignDialog::colsAlignDialog(QWidget *parent)
    : QDialog(parent)
{
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setObjectName(QStringLiteral("colsAlignDialog"));
    setWindowTitle(QStringLiteral("カラム揃え"));
    resize(232, 138);

    label = new QLabel(QStringLiteral("カラム揃えする文字"), this);
    label->setObjectName(QStringLiteral("label"));
    label->setGeometry(20, 20, 126, 21);
    cbox_moji = new QComboBox(this);
    cbox_moji->setObjectName(QStringLiteral("cbox_moji"));
    // Has to precede the lineEdit() call below: a combo box that is not editable has no line edit
    // and returns null.
    cbox_moji->setEditable(true);
    // Right of the whole label, which is wider than its box in most fonts.
    cbox_moji->setGeometry(150, 14, 61, 31);
    chk_loop = new QCheckBox(QStringLiteral("行末まで繰り返す"), this);
    chk_loop->setObjectName(QStringLiteral("chk_loop"));
    chk_loop->setGeometry(20, 60, 191, 21);
    buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    buttonBox->setGeometry(40, 100, 171, 32);
    connect(buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    setTabOrder(cbox_moji, chk_loop);
    setTabOrder(chk_loop, buttonBox);

    const AppSettings &s = AppSettings::instance();
    fillCombo(cbox_moji, s.mojihist);
    cbox_moji->setFocus();
    cbox_moji->lineEdit()->setFont(localFont(s.inpFont));
    chk_loop->setChecked(s.cols_chk_loop);
}

// The text is not trimmed, so a single blank reaches the caller as it was entered.
colsAlignDialog::Params colsAlignDialog::params() const
{
    Params p;
    p.text = cbox_moji->currentText();
    p.toLineEnd = chk_loop->isChecked();
    return p;
}

void colsAlignDialog::storeChoices() const
{
    AppSettings &s = AppSettings::instance();
    pushHistory(s.mojihist, cbox_moji->currentText(), kAlignHistoryLimit);
    s.cols_chk_loop = chk_loop->isChecked();
}

// On Cancel params and the settings keep their former values. The widgets outlive exec(), so they
// can still be read once the window has closed.
bool colsAlignDialog::run(Params &params, QWidget *parent)
{
    std::unique_ptr<colsAlignDialog> dialog(new colsAlignDialog(parent));
    if (dialog->exec() != QDialog::Accepted)
        return false;
    params = dialog->params();
    dialog->storeChoices();
    return true;
}
