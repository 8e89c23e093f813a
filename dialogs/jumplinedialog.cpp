/*
 * Builds a small form in code, without a .ui file, and turns its text into a number; run() wraps
 * showing it and reading the result.
 */
#include "dialogs/jumplinedialog.h"

#include "settings/appsettings.h"
#include "settings/fontnames.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>

#include <memory>

jumpLineDialog::jumpLineDialog(int value, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("jumpLineDialog"));
    setWindowTitle(QStringLiteral("Jump Line"));
    resize(293, 103);
    setFont(localFont(AppSettings::instance().inpFont));

    label = new QLabel(QStringLiteral("行番号"), this);
    label->setObjectName(QStringLiteral("label"));
    label->setGeometry(50, 16, 50, 20);
    lineEdit = new QLineEdit(this);
    lineEdit->setObjectName(QStringLiteral("lineEdit"));
    lineEdit->setGeometry(108, 15, 113, 20);
    buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    buttonBox->setGeometry(60, 70, 181, 32);
    connect(buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    setTabOrder(lineEdit, buttonBox);

    lineEdit->setText(QString::number(value));
    // With the old number selected, the first key typed replaces it.
    lineEdit->selectAll();
    lineEdit->setFocus();
}

int jumpLineDialog::value() const
{
    // Empty text, letters and numbers too large for int make toInt fail, and each of these gives
    // 0; " 12 " gives 12 because of the trim.
    bool ok = false;
    const int n = lineEdit->text().trimmed().toInt(&ok, 10);
    return ok ? n : 0;
}

bool jumpLineDialog::run(int &value, QWidget *parent)
{
    std::unique_ptr<jumpLineDialog> dialog(new jumpLineDialog(value, parent));
    if (dialog->exec() != QDialog::Accepted)
        return false;
    // Written only after OK, so Cancel leaves the caller's number as it was.
    value = dialog->value();
    return true;
}
