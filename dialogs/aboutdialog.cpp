#include "dialogs/aboutdialog.h"

#include "platform/platform.h"
#include "settings/appsettings.h"
#include "update/updateclient.h"
#include "update/updatetexts.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

verupdialog::verupdialog(const QString &version, QWidget *parent, const QString &programFolder)
    : QDialog(parent)
    , appFolder(programFolder.isEmpty() ? Platform::programFolder() : programFolder)
    , currentVersion(version)
{
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    m_client = new UpdateClient(appFolder, currentVersion, this);
    m_client->setBaseUrl(AppSettings::instance().update_baseurl);
    connect(m_client, &UpdateClient::progress, this, &verupdialog::updateDataReadProgress);

    buildForm();
    lblVertext->setText(UpdateTexts::aboutText(currentVersion));
    // Rich text asks for less width than its longest line needs.
    lblVertext->setMinimumWidth(qMax(321, lblVertext->sizeHint().width()));
    // Nor height: the history below would squeeze its last line away.
    lblVertext->setMinimumHeight(qMax(61, lblVertext->sizeHint().height()));
    btnVerup->setMinimumWidth(qMax(103, btnVerup->sizeHint().width() + 12));
    lblNewver->hide();
    progressBar->hide();
    if (!m_client->isEnabled()) {
        btnVerup->setEnabled(false);
        showMessage(UpdateTexts::checkOff());
    }
    const QString history = UpdateClient::storedHistory(appFolder);
    if (!history.isEmpty())
        showHistory(history);
    QMetaObject::connectSlotsByName(this);
}

void verupdialog::setProgramUpdateOffered(bool offered)
{
    m_client->setProgramUpdateOffered(offered);
}

void verupdialog::buildForm()
{
    setObjectName(QStringLiteral("verupdialog"));
    setWindowTitle(UpdateTexts::windowTitle());
    resize(468, 145);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);

    auto *grid = new QGridLayout(this);
    verticalLayout1 = new QVBoxLayout;
    verticalLayout1->setObjectName(QStringLiteral("verticalLayout1"));

    auto *top = new QHBoxLayout;
    label = new QLabel(this);
    label->setObjectName(QStringLiteral("label"));
    label->setFixedSize(64, 64);
    label->setPixmap(QPixmap(QStringLiteral(":/icon/torbalo.png")).scaled(64, 64, Qt::KeepAspectRatio,
                                                                            Qt::SmoothTransformation));
    lblVertext = new QLabel(this);
    lblVertext->setObjectName(QStringLiteral("lblVertext"));
    lblVertext->setMinimumSize(321, 61);
    lblVertext->setTextFormat(Qt::RichText);
    top->addWidget(label);
    top->addWidget(lblVertext, 1);
    verticalLayout1->addLayout(top);

    auto *second = new QHBoxLayout;
    lblNewver = new QLabel(UpdateTexts::newVersionLabel(), this);
    lblNewver->setObjectName(QStringLiteral("lblNewver"));
    // It shows what the server said: never markup.
    lblNewver->setTextFormat(Qt::PlainText);
    lblNewver->setWordWrap(true);
    progressBar = new QProgressBar(this);
    progressBar->setObjectName(QStringLiteral("progressBar"));
    progressBar->setRange(0, 1000);
    progressBar->setValue(0);
    second->addWidget(lblNewver, 1);
    second->addWidget(progressBar);
    verticalLayout1->addLayout(second);

    newsView = new QPlainTextEdit(this);
    newsView->setObjectName(QStringLiteral("newsView"));
    newsView->setReadOnly(true);
    newsView->hide();

    auto *buttons = new QHBoxLayout;
    buttons->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    btnVerup = new QPushButton(UpdateTexts::checkButton(), this);
    btnVerup->setObjectName(QStringLiteral("btnVerup"));
    btnVerup->setMinimumSize(103, 23);
    btnVerup->setAutoDefault(false);
    btnOk = new QPushButton(QStringLiteral("OK"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setMinimumSize(75, 23);
    btnOk->setDefault(true);
    buttons->addWidget(btnVerup);
    buttons->addWidget(btnOk);

    grid->addLayout(verticalLayout1, 0, 0);
    grid->addLayout(buttons, 1, 0);
}

void verupdialog::showHistory(const QString &text)
{
    newsView->setPlainText(text);
    if (verticalLayout1->indexOf(newsView) < 0)
        verticalLayout1->addWidget(newsView);
    newsView->show();
    fitHeight();
}

void verupdialog::showMessage(const QString &text)
{
    lblNewver->setText(text);
    lblNewver->setVisible(!text.isEmpty());
    fitHeight();
}

void verupdialog::fitHeight()
{
    // A window does not grow by itself for a wrapped label's extra lines.
    layout()->activate();
    const int need = layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width())
                                                   : layout()->totalMinimumSize().height();
    if (height() < need)
        resize(width(), need);
}

void verupdialog::on_btnOk_clicked()
{
    reject();
}

void verupdialog::reject()
{
    if (m_client->isRunning())
        m_client->cancel();
    QDialog::reject();
}

void verupdialog::on_btnVerup_clicked()
{
    switch (buttonState) {
    case 0: {
        // Disabled until the answer is in: a second check never starts inside the first.
        btnVerup->setEnabled(false);
        showMessage(UpdateTexts::busy());
        QString history;
        const UpdateClient::Outcome outcome = m_client->check(&history);
        btnVerup->setEnabled(true);
        // A release for the package manager alone leaves nothing to download.
        if (outcome.status == UpdateClient::Status::Found && m_client->hasDownload()) {
            buttonState = 1;
            btnVerup->setText(UpdateTexts::downloadButton());
        }
        showHistory(history);
        showMessage(outcome.message);
        break;
    }
    case 1:
        runUpdate();
        break;
    default:
        m_client->cancel();
        break;
    }
}

void verupdialog::runUpdate()
{
    buttonState = 2;
    btnVerup->setText(UpdateTexts::cancelButton());
    progressBar->setRange(0, 1000);
    progressBar->setValue(0);
    progressBar->show();
    QString archive;
    const UpdateClient::Outcome outcome = m_client->update(&archive);
    progressBar->hide();
    btnVerup->setText(UpdateTexts::checkButton());
    buttonState = 0;
    showMessage(outcome.message);
    if (outcome.status != UpdateClient::Status::Done || archive.isEmpty())
        return;

    const QString updater = appFolder + Platform::executableName(QStringLiteral("verup.exe"));
    if (!QFileInfo(updater).isExecutable()) {
        showMessage(UpdateTexts::updaterMissing(updater));
        return;
    }
    // The window closes (and saves) before the updater is started.
    m_handover = archive;
    accept();
}

void verupdialog::updateDataReadProgress(qint64 bytesRead, qint64 totalBytes)
{
    if (buttonState != 2 || totalBytes <= 0)
        return;
    progressBar->setValue(int(qBound<qint64>(0, bytesRead * 1000 / totalBytes, 1000)));
}
