#pragma once

#include "ui_aboutdialog.h"

#include <QDialog>
#include <QString>

class UpdateClient;

// The About box: version, notes of the last check, and the button that
// checks the update server, fetches what is newer and, for a new program
// release, hands the archive over to the updater. The widgets are those of
// aboutdialog.ui; the texts that the code changes come from UpdateTexts.
class verupdialog : public QDialog, private Ui::verupdialog
{
    Q_OBJECT
public:
    // programFolder ends in "/"; empty means the application's folder.
    explicit verupdialog(const QString &version, QWidget *parent = nullptr,
                         const QString &programFolder = QString());

    // The verified program archive for the updater, set when the dialog
    // closed for the hand-over; empty otherwise.
    QString handoverArchive() const { return m_handover; }
    UpdateClient *updateClient() const { return m_client; }
    // Off for a copy the package manager installed: a newer release is
    // reported but no download of it is offered. On by default.
    void setProgramUpdateOffered(bool offered);

public slots:
    // Closing during a transfer cancels it first.
    void reject() override;

private slots:
    void on_btnOk_clicked();
    void on_btnVerup_clicked();
    void updateDataReadProgress(qint64 bytesRead, qint64 totalBytes);

private:
    void showHistory(const QString &text);
    void showMessage(const QString &text);
    void fitHeight();
    void runUpdate();

    int buttonState = 0;        // 0 check, 1 download, 2 downloading
    QString appFolder;
    QString currentVersion;
    QString m_handover;
    UpdateClient *m_client = nullptr;
};
