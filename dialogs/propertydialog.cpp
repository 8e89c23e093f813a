/*
 * Shows a document's encoding, line break and BOM in a form built in code, and hands the choices
 * back through run(). The constructor turns codes into combo box rows and the getters turn them
 * back. OK and the reload button both accept the dialog; a flag tells them apart. On Cancel the
 * caller's values stay.
 */
#include "dialogs/propertydialog.h"

#include "grep/textencoding.h"
#include "settings/appsettings.h"
#include "settings/fontnames.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>

txtPropertyDialog::txtPropertyDialog(int codec, int lineBreakCode, bool withBom, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("txtPropertyDialog"));
    setWindowTitle(QStringLiteral("Property"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setFont(localFont(AppSettings::instance().inpFont));
    resize(320, 148);
    setMinimumSize(320, 124);
    setMaximumSize(320, 150);

    label = new QLabel(QStringLiteral("文字コード"), this);
    label->setObjectName(QStringLiteral("label"));
    label->setGeometry(20, 13, 61, 16);
    cb_codeset = new QComboBox(this);
    cb_codeset->setObjectName(QStringLiteral("cb_codeset"));
    cb_codeset->setGeometry(90, 10, 201, 22);
    label_2 = new QLabel(QStringLiteral("改行コード"), this);
    label_2->setObjectName(QStringLiteral("label_2"));
    label_2->setGeometry(21, 44, 61, 16);
    cb_crlf = new QComboBox(this);
    cb_crlf->setObjectName(QStringLiteral("cb_crlf"));
    cb_crlf->setGeometry(90, 40, 101, 22);
    pushButton = new QPushButton(QStringLiteral("再読み込み"), this);
    pushButton->setObjectName(QStringLiteral("pushButton"));
    pushButton->setGeometry(170, 70, 121, 23);
    checkBox = new QCheckBox(QStringLiteral("Bomコードあり"), this);
    checkBox->setObjectName(QStringLiteral("checkBox"));
    checkBox->setGeometry(30, 80, 111, 16);
    buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    buttonBox->setGeometry(80, 110, 201, 32);

    // The labels stand where the form puts them; with a larger input font
    // their text must still show whole.
    for (QLabel *l : {label, label_2})
        l->resize(qMax(l->width(), qMin(l->sizeHint().width(), cb_codeset->x() - l->x() - 2)),
                  qMax(l->height(), l->sizeHint().height()));
    // The box grows as far as its text needs. The labels above stop 2 pixels short of the encoding
    // box: the first can reach 90 - 20 - 2 = 68 at most.
    checkBox->resize(qMax(checkBox->width(), checkBox->sizeHint().width()),
                     qMax(checkBox->height(), checkBox->sizeHint().height()));

    setTabOrder(cb_codeset, cb_crlf);
    setTabOrder(cb_crlf, checkBox);
    setTabOrder(checkBox, pushButton);
    setTabOrder(pushButton, buttonBox);
    connect(buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Finds on_pushButton_clicked() through the object name "pushButton", so the children must
    // exist and be named by now.
    QMetaObject::connectSlotsByName(this);

    // Without entry 0, row and encoding index differ by one.
    for (int i = 1; i < TextEncoding::EncodingCount; ++i)
        cb_codeset->addItem(QLatin1String(TextEncoding::EncodingNames[i]));
    for (int i = 0; i < TextEncoding::LineBreakCount; ++i)
        cb_crlf->addItem(QLatin1String(TextEncoding::LineBreakNames[i]));
    // Index 0 ("Default") has no row: nothing is selected for it.
    cb_codeset->setCurrentIndex(TextEncoding::isEncodingIndex(codec) ? codec - 1 : -1);
    cb_crlf->setCurrentIndex(TextEncoding::isLineBreakCode(lineBreakCode) ? lineBreakCode : -1);
    checkBox->setChecked(withBom);
}

// Undoes the offset of the list: row 0 gives 1, and no selection (-1) gives 0, the "Default"
// index.
int txtPropertyDialog::encodingIndex() const
{
    return cb_codeset->currentIndex() + 1;
}

// The row is the code itself; -1 means nothing is selected, which run() checks for.
int txtPropertyDialog::lineBreak() const
{
    return cb_crlf->currentIndex();
}

bool txtPropertyDialog::bom() const
{
    return checkBox->isChecked();
}

// Accepts like OK, so the other choices are handed back too.
void txtPropertyDialog::on_pushButton_clicked()
{
    m_reloadRequested = true;
    accept();
}

// The parameters are both input and result, written only when the dialog is accepted; reload is
// not reset on Cancel, so its earlier value stays.
bool txtPropertyDialog::run(int &codec, int &lineBreakCode, bool &withBom, bool &reload, QWidget *parent)
{
    auto *dialog = new txtPropertyDialog(codec, lineBreakCode, withBom, parent);
    const bool accepted = dialog->exec() == QDialog::Accepted;
    if (accepted) {
        // Unlike the line break below, this is written even with nothing selected, and then
        // becomes 0.
        codec = dialog->encodingIndex();
        // A line break left unselected keeps the document's.
        if (dialog->lineBreak() >= 0)
            lineBreakCode = dialog->lineBreak();
        withBom = dialog->bom();
        reload = dialog->reloadRequested();
    }
    // The getters read the widgets, so the dialog goes only after the results are copied.
    delete dialog;
    return accepted;
}
