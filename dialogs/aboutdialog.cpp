#include "dialogs/aboutdialog.h"

#include "platform/platform.h"
#include "settings/appsettings.h"
#include "update/updateclient.h"
#include "update/updatetexts.h"

#include <QFileInfo>

verupdialog::verupdialog(const QString &version, QWidget *parent, const QString &programFolder)
    : QDialog(parent)
    , appFolder(programFolder.isEmpty() ? Platform::programFolder() : programFolder)
    , currentVersion(version)
{
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    m_client = new UpdateClient(appFolder, currentVersion, this);
    m_client->setBaseUrl(AppSettings::instance().update_baseurl);
    connect(m_client, &UpdateClient::progress, this, &verupdialog::updateDataReadProgress);

    setupUi(this);
    setWindowTitle(UpdateTexts::windowTitle());
    // Plain text in the form: it shows what the server said, never markup.
    lblNewver->setText(UpdateTexts::newVersionLabel());
    btnVerup->setText(UpdateTexts::checkButton());
    // Shown once there is a history to show.
    newsView->hide();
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
}

void verupdialog::setProgramUpdateOffered(bool offered)
{
    m_client->setProgramUpdateOffered(offered);
}

void verupdialog::showHistory(const QString &text)
{
    newsView->setPlainText(text);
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
