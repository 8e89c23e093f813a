#include "grep/folderwalker.h"

#include "grep/searchrequest.h"
#include "platform/platform.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace {

// Gives up the processor after every 64th entry: a system call per entry
// costs more than it helps, and the scheduler keeps the window responsive
// with far fewer.
void pace()
{
    static thread_local unsigned count = 0;
    if ((++count & 63) == 0)
        Platform::yieldThread();
}

} // namespace

FolderWalker::FolderWalker(WalkSink &sink, const SearchOptions &options, bool subdir, bool listMode)
    : m_sink(sink), m_options(options), m_subdir(subdir), m_listMode(listMode)
{
}

void FolderWalker::Batch::countEntry()
{
    m_held.append(QString());
    if (m_held.size() >= BatchEntries)
        send();
}

void FolderWalker::Batch::addFile(const QString &path)
{
    m_held.append(path);
    if (++m_files >= BatchFiles || m_held.size() >= BatchEntries)
        send();
}

void FolderWalker::Batch::send()
{
    if (m_held.isEmpty())
        return;
    m_sink.entriesWalked(m_held, m_files);
    m_held.clear();
    m_files = 0;
}

void FolderWalker::walkFolder(const QString &folder, const FileFilter::MaskSetPtr &masks,
                              bool topLevel)
{
    bool listed = false;
    const QVector<Platform::FolderEntry> entries =
        Platform::listFolderEntries(folder, [this] { return m_sink.walkAborted(); }, &listed);
    m_sink.folderListed(entries.size());
    if (!listed && !m_sink.walkAborted())
        m_sink.entrySkipped(folder, SkipReason::FolderUnreadable);

    // Files are queued with absolute paths; a relative folder is resolved once.
    QString absFolder = folder;
    if (!QDir::isAbsolutePath(folder)) {
        absFolder = QFileInfo(folder.isEmpty() ? QStringLiteral(".") : folder).absoluteFilePath();
        if (!absFolder.endsWith(QLatin1Char('/')))
            absFolder += QLatin1Char('/');
    }

    Batch batch(m_sink);   // hands on the rest however the loop ends
    for (const Platform::FolderEntry &e : entries) {
        batch.countEntry();
        pace();
        if (m_sink.walkAborted())
            return;
        if (e.name == QLatin1String(".") || e.name == QLatin1String(".."))
            continue;
        switch (e.kind) {
        case Platform::EntryKind::Folder: {
            if (topLevel && !m_subdir)
                break;
            const QString sub = folder + e.name + QLatin1Char('/');
            if (!FileFilter::folderExcluded(m_options.excludeDirs, m_listMode ? sub : e.name, m_listMode))
                m_sink.folderFound(sub, masks);
            if (m_sink.walkAborted())
                return;
            break;
        }
        case Platform::EntryKind::File:
            if (masks->takes(e.name) && !FileFilter::fileExcluded(m_options.excludeFiles, e.name))
                batch.addFile(absFolder + e.name);
            break;
        case Platform::EntryKind::Special:
            // FIFOs, sockets, devices and dangling links are no text files;
            // one the masks name is left out, but not without a word.
            if (masks->takes(e.name) && !FileFilter::fileExcluded(m_options.excludeFiles, e.name))
                m_sink.entrySkipped(absFolder + e.name, SkipReason::NotRegular);
            break;
        default:
            // Links to folders are never followed (no cycles).
            break;
        }
    }
}

void FolderWalker::walkList(const QString &listFile, QString &maskText)
{
    // Read as text: any line break, a byte-order mark, quoted names with blanks.
    QStringList entries;
    if (QFileInfo(listFile).isFile()) {
        QSettings ini(listFile, QSettings::IniFormat);
        entries = ini.value(QStringLiteral("files")).toStringList();
        if (ini.status() != QSettings::NoError)
            m_sink.entrySkipped(listFile, SkipReason::Unreadable);   // malformed: not silently empty
    } else {
        m_sink.entrySkipped(listFile, SkipReason::Unreadable);
    }
    m_sink.folderListed(entries.size());

    FileFilter::MaskSetPtr current = FileFilter::anyFile();
    Batch batch(m_sink);
    for (const QString &entry : qAsConst(entries)) {
        batch.countEntry();
        pace();
        if (m_sink.walkAborted())
            return;
        if (!entry.contains(QLatin1Char('*'))) {
            QString normal = entry;
            normal.replace(QLatin1Char('\\'), QLatin1Char('/'));
            const QString name = normal.mid(normal.lastIndexOf(QLatin1Char('/')) + 1);
            if (current->takes(name) && !FileFilter::fileExcluded(m_options.excludeFiles, name))
                batch.addFile(entry);
        } else if (m_subdir) {
            QString folder;
            FileFilter::splitPathMask(entry, folder, maskText);
            current = FileFilter::compileMaskSet(maskText);
            if (!FileFilter::folderExcluded(m_options.excludeDirs, folder, true))
                m_sink.folderFound(folder, current);
        }
    }
}
