/*
 * Compares the server's catalogue with the program folder and downloads what is newer. check()
 * fetches and parses the catalogue, evaluate() sorts its entries into m_archive, m_files and
 * m_packagedVersion, and update() takes these over, clears them and fetches the files before the
 * archive. So each update() needs a check() before it. Both hold m_running while they work, and a
 * call made meanwhile gets Busy. A download's name goes through safeRelativePath and prepareFolder
 * before it is used as a target.
 */
#include "update/updateclient.h"

#include "platform/platform.h"
#include "update/updaterules.h"
#include "update/updatetexts.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcUpdate, "torbalo.update", QtInfoMsg)

namespace {

// storedCatalogue() and storedHistory() spell this folder out themselves, so a change here must be
// made there too.
const char *const kArchiveFolder = "archives";

// Clears a flag when the scope ends, whichever way it ends.
struct RunningFlag {
    // Sets the flag itself, so it must be built after the test of m_running, or the call would
    // refuse itself.
    explicit RunningFlag(bool &flag) : m_flag(flag) { m_flag = true; }
    ~RunningFlag() { m_flag = false; }
    bool &m_flag;
};

// Strictly below: a sub-folder that is a link back to the folder itself would
// put its files beside the program.
bool isBelow(const QString &path, const QString &folder)
{
    // canonicalFilePath() is empty for a path that does not exist, so a missing path counts as not
    // below. The "/" added for the comparison keeps "/opt/app2" from matching "/opt/app".
    const QString canonicalFolder = QFileInfo(folder).canonicalFilePath();
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return !canonicalFolder.isEmpty() && !canonical.isEmpty()
        && canonical.startsWith(canonicalFolder + QLatin1Char('/'));
}

// Why entry cannot be fetched within limit bytes; empty when it can.
QString unfit(const UpdateCatalogue::Entry &entry, qint64 limit)
{
    // -1 and an empty digest are what the parser leaves for missing or malformed attributes; the
    // download needs both to be compared with the catalogue.
    if (entry.size < 0 || entry.sha256.isEmpty())
        return UpdateTexts::unreadable(entry.name);
    if (entry.size > limit)
        return UpdateTexts::refusedSize(entry.name, limit);
    return QString();
}

} // namespace

UpdateClient::UpdateClient(const QString &programFolder, const QString &currentVersion, QObject *parent)
    : QObject(parent)
    , m_downloader(this)
    , m_folder(programFolder)
    , m_currentVersion(currentVersion)
{
    connect(&m_downloader, &UpdateDownloader::progress, this, &UpdateClient::progress);
}

void UpdateClient::setBaseUrl(const QString &url)
{
    // isEnabled() tests this text and not the URL, so an address that does not parse still counts
    // as configured, and check() can name it when refusing.
    m_baseText = url.trimmed();
    m_base = QUrl(m_baseText, QUrl::StrictMode);
    // Without the slash the last part of the path would be replaced, not extended.
    if (m_base.isValid() && !m_base.path().endsWith(QLatin1Char('/')))
        m_base.setPath(m_base.path() + QLatin1Char('/'));
}

QStringList UpdateClient::downloadList() const
{
    QStringList list;
    for (const UpdateCatalogue::Entry &e : m_files)
        list << e.name;
    return list;
}

void UpdateClient::clearFound()
{
    m_archive = UpdateCatalogue::Entry();
    m_files.clear();
    m_packagedVersion.clear();
}

void UpdateClient::cancel()
{
    // Leaves m_running and the found state alone; the flag falls when the running check() or
    // update() returns.
    m_downloader.cancel();
}

QUrl UpdateClient::fileUrl(const QString &relativePath) const
{
    QUrl relative;
    // DecodedMode takes the name literally: a "%" in it stands for itself and does not start an
    // escape.
    relative.setPath(Platform::updateFolder() + relativePath, QUrl::DecodedMode);
    return m_base.resolved(relative);
}

bool UpdateClient::prepareFolder(const QString &relativePath) const
{
    const int slash = relativePath.lastIndexOf(QLatin1Char('/'));
    // Without a slash the file goes directly into the program folder, which must exist already and
    // is not created here.
    if (slash < 0)
        return QFileInfo(m_folder).isDir();
    const QString folder = m_folder + relativePath.left(slash);
    // mkpath would follow a link and create folders wherever it points.
    if (QFileInfo(folder).isSymLink() && !isBelow(folder, m_folder))
        return false;
    if (!QDir().mkpath(folder))
        return false;
    // Covers links higher up as well: for "a/b/c.txt" the link test looks only at "b", while the
    // canonical path resolves "a" too.
    return isBelow(folder, m_folder);
}

// Turns a failed transfer into an outcome. Callers ask ok() first, so Ok is listed only to
// complete the switch and would end in a Failed without a message. name serves the mismatch and
// save messages; the others use the downloader's detail or a fixed text.
UpdateClient::Outcome UpdateClient::failure(const UpdateDownloader::Result &result, const QString &name) const
{
    using S = UpdateDownloader::Status;
    switch (result.status) {
    case S::Ok:
        break;
    case S::Busy:
        return {Status::Busy, UpdateTexts::busy()};
    case S::Cancelled:
        return {Status::Cancelled, UpdateTexts::cancelled()};
    case S::RefusedUrl:
        return {Status::Failed, UpdateTexts::refusedAddress(result.detail)};
    case S::NetworkError:
    case S::ServerError:
        return {Status::Failed, UpdateTexts::downloadFailed(result.detail)};
    case S::Timeout:
        return {Status::Failed, UpdateTexts::timedOut()};
    case S::TooLarge:
    case S::SizeMismatch:
    case S::DigestMismatch:
        return {Status::Failed, UpdateTexts::notAsListed(name)};
    case S::SaveError:
        return {Status::Failed, UpdateTexts::saveFailed(m_folder + name, result.detail)};
    }
    return {Status::Failed, QString()};
}

UpdateClient::Outcome UpdateClient::check(QString *history)
{
    // Tested before anything is cleared: a call that arrives during a run leaves the found state
    // and history as they are.
    if (m_running)
        return {Status::Busy, UpdateTexts::busy()};
    clearFound();
    if (history)
        history->clear();
    if (!isEnabled())
        return {Status::Off, UpdateTexts::checkOff()};
    RunningFlag running(m_running);

    const QUrl catalogueUrl = fileUrl(QStringLiteral("version.xml"));
    if (!UpdateRules::isAllowedUrl(catalogueUrl))
        return {Status::Failed, UpdateTexts::refusedAddress(m_baseText)};
    QByteArray xml;
    const UpdateDownloader::Result fetched = m_downloader.fetch(catalogueUrl, kMaxCatalogueBytes, &xml);
    // Handled here because failure() would report a file that differs from its listing, and the
    // catalogue itself is listed nowhere.
    if (fetched.status == UpdateDownloader::Status::TooLarge)
        return {Status::Failed, UpdateTexts::unreadable(UpdateTexts::tooLarge())};
    if (!fetched.ok())
        return failure(fetched, QStringLiteral("version.xml"));

    const UpdateCatalogue::Catalogue catalogue = UpdateCatalogue::parse(xml);
    if (!catalogue.ok)
        return {Status::Failed, UpdateTexts::unreadable(catalogue.error)};
    // Collected apart and handed over only on success, so a failed check leaves history empty.
    QString notes;
    const Outcome outcome = evaluate(catalogue, &notes);
    // evaluate() may have stored finds before it met the entry that failed; one bad entry voids
    // the whole check.
    if (outcome.status == Status::Failed) {
        clearFound();
        return outcome;
    }
    if (history)
        *history = notes;

    // Kept for the history the About box shows next time; losing it costs nothing else.
    const QString stored = storedCatalogue();
    // The old copy is replaced only after a full write and sync, so a failed write leaves it as it
    // was.
    QFile part(UpdateDownloader::partName(stored));
    // The order matters: the folder has to exist before open(), and a short write stops the chain
    // before the sync.
    const bool kept = prepareFolder(QLatin1String(kArchiveFolder) + QLatin1String("/version.xml"))
        && part.open(QIODevice::WriteOnly | QIODevice::Truncate) && part.write(xml) == xml.size()
        && Platform::syncToDisk(part);
    part.close();
    if (!kept || !Platform::replaceFile(part.fileName(), stored)) {
        part.remove();
        qCDebug(lcUpdate) << "catalogue not kept:" << stored;
    }
    return outcome;
}

// A newer release goes to m_archive or m_packagedVersion, a newer environment file to m_files. The
// function adds to the found state and to history as it goes, and relies on check() having emptied
// both.
UpdateClient::Outcome UpdateClient::evaluate(const UpdateCatalogue::Catalogue &catalogue, QString *history)
{
    using UpdateCatalogue::Kind;
    QStringList notes;
    bool releaseFound = false;
    for (const UpdateCatalogue::Entry &entry : catalogue.entries) {
        if (entry.kind == Kind::Program) {
            // The first newer release is the one offered; later ones are not read.
            if (releaseFound)
                continue;
            *history += UpdateCatalogue::historyLine(entry);
            // With 3.00 running and releases 2.90, 3.10 and 3.20 in that order, 2.90 is listed and
            // passed over, 3.10 is offered, and 3.20 is neither listed nor compared.
            if (!UpdateRules::isNewerVersion(m_currentVersion, entry.version))
                continue;
            releaseFound = true;
            // Its archive is never fetched, so nothing in it needs to be right.
            if (!m_programUpdateOffered) {
                m_packagedVersion = entry.version;
                continue;
            }
            if (UpdateRules::safeRelativePath(entry.name, QStringList()).isEmpty())
                return {Status::Failed, UpdateTexts::refusedName(entry.name)};
            const QString why = unfit(entry, kMaxArchiveBytes);
            if (!why.isEmpty())
                return {Status::Failed, why};
            m_archive = entry;
            continue;
        }

        *history += UpdateCatalogue::historyLine(entry);
        // An entry without a name has nothing to fetch but still stands in the history.
        if (entry.name.isEmpty())
            continue;
        const QString path = UpdateRules::safeRelativePath(entry.name, UpdateRules::environmentFolders());
        if (path.isEmpty()) {
            // A plain name is one of the program folder's own files (a program,
            // the updater, the settings): the server has no say over them, and
            // the rest of the catalogue still counts. Any other path is one no
            // catalogue of ours would write.
            if (UpdateRules::safeRelativePath(entry.name, QStringList()).isEmpty())
                return {Status::Failed, UpdateTexts::refusedName(entry.name)};
            notes << UpdateTexts::notEnvironmentFile(entry.name);
            continue;
        }
        const QDateTime offered = UpdateRules::catalogueTime(entry.time);
        if (!offered.isValid())
            return {Status::Failed, UpdateTexts::unreadable(entry.name)};
        const QFileInfo local(m_folder + path);
        // Compared in whole seconds, so fractions decide nothing. Equal seconds count as up to
        // date, and a missing file is always wanted.
        const bool newer = !local.exists() || local.lastModified().toSecsSinceEpoch() < offered.toSecsSinceEpoch();
        if (!newer)
            continue;
        // Asked only for files that would be fetched: a missing size or digest on an up-to-date
        // file does not fail the check.
        const QString why = unfit(entry, kMaxFileBytes);
        if (!why.isEmpty())
            return {Status::Failed, why};
        m_files.append(entry);
    }

    QStringList lines;
    if (!m_archive.version.isEmpty())
        lines << UpdateTexts::newVersionFound(m_archive.version);
    if (!m_packagedVersion.isEmpty())
        lines << UpdateTexts::newVersionByPackage(m_packagedVersion);
    if (!m_files.isEmpty())
        lines << UpdateTexts::newFilesFound();
    // Decided before the notes are joined on: a plain name that was passed over is mentioned but
    // does not by itself make the outcome Found.
    const Status status = lines.isEmpty() ? Status::UpToDate : Status::Found;
    if (lines.isEmpty())
        lines << UpdateTexts::upToDate();
    return {status, (lines + notes).join(QLatin1Char('\n'))};
}

UpdateClient::Outcome UpdateClient::update(QString *archivePath)
{
    if (m_running)
        return {Status::Busy, UpdateTexts::busy()};
    if (archivePath)
        archivePath->clear();
    // Built before either clearFound(), because the message is still needed once the version is
    // gone.
    const QString packaged = m_packagedVersion.isEmpty() ? QString() : UpdateTexts::newVersionByPackage(m_packagedVersion);
    if (!hasDownload()) {
        clearFound();
        return packaged.isEmpty() ? Outcome{Status::UpToDate, UpdateTexts::upToDate()} : Outcome{Status::Found, packaged};
    }
    RunningFlag running(m_running);
    // Switched off after the check, the release is still not fetched.
    const UpdateCatalogue::Entry archive = m_programUpdateOffered ? m_archive : UpdateCatalogue::Entry();
    // The loop needs its own copy, since the member is emptied next.
    const QVector<UpdateCatalogue::Entry> files = m_files;
    // Whatever happens, the next step is a new check.
    clearFound();

    for (const UpdateCatalogue::Entry &entry : files) {
        // Checked once when read; checked again where it turns into a path.
        const QString path = UpdateRules::safeRelativePath(entry.name, UpdateRules::environmentFolders());
        if (path.isEmpty())
            return {Status::Failed, UpdateTexts::refusedName(entry.name)};
        if (!prepareFolder(path))
            return {Status::Failed, UpdateTexts::saveFailed(m_folder + path, UpdateTexts::outsideProgramFolder())};
        // Address and target both use path, the checked form, and not the name as the catalogue
        // gave it.
        const UpdateDownloader::Result r = m_downloader.fetchFile(fileUrl(path), m_folder + path, entry.size, entry.sha256);
        // A failure ends the run; files fetched in earlier rounds are not taken back, and the
        // archive is not reached.
        if (!r.ok())
            return failure(r, path);
    }

    if (!archive.name.isEmpty()) {
        const QString name = UpdateRules::safeRelativePath(archive.name, QStringList());
        if (name.isEmpty())
            return {Status::Failed, UpdateTexts::refusedName(archive.name)};
        // The archive is asked for by its bare name but stored one folder down: "x.zip" lands in
        // "archives/x.zip".
        const QString path = QLatin1String(kArchiveFolder) + QLatin1Char('/') + name;
        if (!prepareFolder(path))
            return {Status::Failed, UpdateTexts::saveFailed(m_folder + path, UpdateTexts::outsideProgramFolder())};
        const UpdateDownloader::Result r = m_downloader.fetchFile(fileUrl(name), m_folder + path, archive.size, archive.sha256);
        if (!r.ok())
            return failure(r, path);
        // Only our own program's archive goes to the updater.
        if (archivePath && name.contains(QLatin1String("torbalo")))
            *archivePath = m_folder + path;
    }
    // When the archive was the only download, neither line is added and the message is empty.
    QStringList lines;
    if (!files.isEmpty())
        lines << UpdateTexts::filesUpdated();
    if (!packaged.isEmpty())
        lines << packaged;
    return {Status::Done, lines.join(QLatin1Char('\n'))};
}

QString UpdateClient::storedHistory(const QString &programFolder)
{
    // Static, so programFolder must bring its closing "/" here just as it does for the
    // constructor.
    QFile file(programFolder + QLatin1String("archives/version.xml"));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    // Reads no more than check() would fetch. A damaged or cut copy fails to parse, has no entries
    // and so gives an empty history instead of an error.
    return UpdateCatalogue::releaseHistory(UpdateCatalogue::parse(file.read(kMaxCatalogueBytes)));
}
