/*
 * Prompts for the start, step, width and padding of a number sequence and lets OK through only
 * when both numbers are usable. Checking is done in two stages: a validator on each number field
 * limits what can be typed, and tryAccept() parses the finished text before the dialog closes.
 * params() relies on that second check, because it ignores parse failures. run() ties the steps
 * together and uses the caller's Params both as the initial values and as the result.
 */
#include "dialogs/colsnumberdialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QRegularExpressionValidator>
#include <QSpinBox>

#include <memory>

namespace {

// Shared by the parser and the width box. The {0,12} in the two field patterns repeats this number
// and has to be changed with it.
const int kMaxDigits = 12;

QLabel *addLabel(QWidget *parent, const char *name, const QString &text, const QRect &geometry)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setGeometry(geometry);
    return label;
}

QLineEdit *addNumberEdit(QWidget *parent, const char *name, const QString &pattern, int y)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setGeometry(100, y, 113, 20);
    // Typing is kept to a sign and twelve digits; what is left to check
    // (empty, a lone sign, a zero step) is checked on OK.
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(pattern), edit));
    return edit;
}

// The number in edit when it is one of at most twelve digits.
bool readNumber(const QLineEdit *edit, qint64 &value)
{
    // toLongLong() reports failure for an empty text or a lone sign, which the field patterns let
    // through.
    const QString text = edit->text().trimmed();
    bool ok = false;
    const qint64 n = text.toLongLong(&ok, 10);
    // The sign does not count as a digit: "-123456789012" has 13 characters but 12 digits and
    // passes. Leading zeros do count.
    const int digits = text.startsWith(QLatin1Char('-')) || text.startsWith(QLatin1Char('+')) ? text.size() - 1
                                                                                              : text.size();
    if (!ok || digits > kMaxDigits)
        return false;
    // Written on success only, so a caller's value survives a failed parse.
    value = n;
    return true;
}

} // namespace

QString colsNumberDialog::badStartMessage()
{
    return QStringLiteral("初期値には12桁までの整数を入力してください。");
}

QString colsNumberDialog::badStepMessage()
{
    return QStringLiteral("ステップ数には1以上、12桁までの整数を入力してください。");
}

colsNumberDialog::colsNumberDialog(const Params &initial, QWidget *parent)
    : QDialog(parent)
{
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setObjectName(QStringLiteral("colsNumberDialog"));
    setWindowTitle(QStringLiteral("連番挿入"));
    setFixedSize(239, 171);

    // Labels start further left and run up to the fields: the fonts found on
    // Linux are wider than the ones the layout was first drawn with.
    lblValue = addLabel(this, "lblValue", QStringLiteral("初期値"), QRect(20, 10, 76, 16));
    le_init = addNumberEdit(this, "le_init", QStringLiteral("^[-+]?[0-9]{0,12}$"), 10);
    lblStep = addLabel(this, "lblStep", QStringLiteral("ステップ数"), QRect(20, 40, 76, 16));
    // Unlike the start value, the step takes no minus sign.
    le_step = addNumberEdit(this, "le_step", QStringLiteral("^[+]?[0-9]{0,12}$"), 40);
    lblKeta = addLabel(this, "lblKeta", QStringLiteral("桁数"), QRect(20, 73, 76, 16));
    sb_keta = new QSpinBox(this);
    sb_keta->setObjectName(QStringLiteral("sb_keta"));
    sb_keta->setGeometry(100, 70, 80, 22);
    sb_keta->setMinimumWidth(80);
    sb_keta->setMaximumHeight(22);
    sb_keta->setRange(0, kMaxDigits);
    chk_zero = new QCheckBox(QStringLiteral("ゼロサプレス"), this);
    chk_zero->setObjectName(QStringLiteral("chk_zero"));
    chk_zero->setGeometry(100, 100, 111, 16);
    buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    buttonBox->setGeometry(50, 130, 171, 32);
    // Goes to tryAccept() rather than accept(), so that OK can leave the dialog open on a bad
    // value.
    connect(buttonBox, &QDialogButtonBox::accepted, this, &colsNumberDialog::tryAccept);
    connect(buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    setTabOrder(le_init, le_step);
    setTabOrder(le_step, sb_keta);
    setTabOrder(sb_keta, chk_zero);
    setTabOrder(chk_zero, buttonBox);

    // setText() bypasses the validator, so initial values outside the patterns can appear here;
    // tryAccept() still catches them.
    le_init->setText(QString::number(initial.start));
    le_step->setText(QString::number(initial.step));
    sb_keta->setValue(initial.digits);
    chk_zero->setChecked(initial.zeroSuppress);
    le_init->setFocus();
    le_init->selectAll();
}

// A field that cannot be parsed leaves the default of Params in place, which is 1 for start and
// step. After an accepted dialog both fields are known to parse.
colsNumberDialog::Params colsNumberDialog::params() const
{
    Params p;
    readNumber(le_init, p.start);
    readNumber(le_step, p.step);
    p.digits = sb_keta->value();
    p.zeroSuppress = chk_zero->isChecked();
    return p;
}

void colsNumberDialog::tryAccept()
{
    // A bad value is named and stays in front of the user; it never reads as 0.
    qint64 value = 0;
    if (!readNumber(le_init, value)) {
        QMessageBox::warning(this, windowTitle(), badStartMessage(), QMessageBox::Ok);
        le_init->setFocus();
        le_init->selectAll();
        return;
    }
    // The order matters: value still holds the start number until readNumber() succeeds, so it is
    // compared only after that. A step of 0 parses but is refused here.
    if (!readNumber(le_step, value) || value < 1) {
        QMessageBox::warning(this, windowTitle(), badStepMessage(), QMessageBox::Ok);
        le_step->setFocus();
        le_step->selectAll();
        return;
    }
    accept();
}

// Cancel leaves params as the caller passed it.
bool colsNumberDialog::run(Params &params, QWidget *parent)
{
    std::unique_ptr<colsNumberDialog> dialog(new colsNumberDialog(params, parent));
    if (dialog->exec() != QDialog::Accepted)
        return false;
    params = dialog->params();
    return true;
}
