#pragma once

#include "update/updatecatalogue.h"
#include "update/updatedownloader.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVector>

// The version check and the update download without any widget: asks the
// server's catalogue what is newer than what the program folder holds, then
// fetches it. Every name the server gives stays inside the program folder,
// and environment files go only to the folders meant for them.
class UpdateClient : public QObject
{
    Q_OBJECT
public:
    enum class Status {
        UpToDate,
        Found,          // check: something newer is there
        Done,           // update: everything fetched and verified
        Off,            // no server configured
        Busy,           // a check or an update is already running
        Cancelled,
        Failed,         // message says why; never "up to date"
    };
    struct Outcome {
        Status status = Status::Failed;
        QString message;
    };

    // programFolder ends in "/"; currentVersion as "3.00".
    UpdateClient(const QString &programFolder, const QString &currentVersion, QObject *parent = nullptr);

    // The server's base address; empty turns the check off.
    void setBaseUrl(const QString &url);
    bool isEnabled() const { return !m_baseText.isEmpty(); }
    // Longest wait for the next bytes of a transfer, in milliseconds.
    void setTimeout(int ms) { m_downloader.setTimeout(ms); }
    // Off for a copy the package manager installed: a newer release is still
    // reported, with a word on how to get it, but its archive is not fetched.
    void setProgramUpdateOffered(bool offered) { m_programUpdateOffered = offered; }

    // Reads the catalogue; history gets the notes of what it lists.
    Outcome check(QString *history = nullptr);
    // Fetches what the last check found. archivePath gets the verified program
    // archive to hand to the updater, or stays empty. Found when the only
    // newer thing is a release left to the package manager.
    Outcome update(QString *archivePath = nullptr);
    void cancel();
    bool isRunning() const { return m_running; }

    QString programArchive() const { return m_archive.name; }
    QStringList downloadList() const;
    // Whether update() has anything to fetch.
    bool hasDownload() const { return !m_archive.name.isEmpty() || !m_files.isEmpty(); }

    // Local copy of the catalogue of the last successful check.
    QString storedCatalogue() const { return m_folder + QLatin1String("archives/version.xml"); }
    // Release notes from that copy; empty when there is none.
    static QString storedHistory(const QString &programFolder);

    // The most each download may bring, whatever the catalogue says: an entry
    // that names more is refused.
    static constexpr qint64 kMaxCatalogueBytes = 1024 * 1024;
    static constexpr qint64 kMaxArchiveBytes = 256 * 1024 * 1024;
    static constexpr qint64 kMaxFileBytes = 8 * 1024 * 1024;

signals:
    void progress(qint64 received, qint64 total);

private:
    Outcome failure(const UpdateDownloader::Result &result, const QString &name) const;
    Outcome evaluate(const UpdateCatalogue::Catalogue &catalogue, QString *history);
    QUrl fileUrl(const QString &relativePath) const;
    // The folder for a file below the program folder, created if needed;
    // false when it is (or leads through a link to) somewhere else.
    bool prepareFolder(const QString &relativePath) const;
    void clearFound();

    UpdateDownloader m_downloader;
    QString m_folder;
    QString m_currentVersion;
    QString m_baseText;
    QUrl m_base;
    bool m_running = false;
    bool m_programUpdateOffered = true;

    // What the last check found.
    UpdateCatalogue::Entry m_archive;               // name and version empty: no release
    QVector<UpdateCatalogue::Entry> m_files;        // names and sizes already checked
    QString m_packagedVersion;      // newer release the package manager must bring
};
