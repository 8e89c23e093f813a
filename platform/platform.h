#pragma once

#include <QFile>
#include <QString>
#include <QStringList>
#include <QPair>
#include <QVector>

#include <functional>

// The only place that knows the operating system. Everything the program
// would ask Windows for directly goes through here.
namespace Platform {

// Program folder, "/"-terminated.
QString programFolder();

// "pellack" -> "pellack" here ("pellack.exe" on Windows).
QString executableName(const QString &baseName);

// One entry of a listing, without following symbolic links: a link to a
// folder is reported as a file so a walk never descends through it.
// Special: FIFOs, sockets, devices and dangling links; opening one may block
// or fail, so nobody should read them as text.
enum class EntryKind { Missing, File, Folder, SymlinkToFolder, Special };
EntryKind entryKind(const QString &path);

// Every entry of folder with its kind (taken from the directory entry when
// the file system reports it, so a walk needs no stat per file): hidden ones
// and "." and ".." included, in file-system order. A folder that cannot be
// listed yields no entries (listed, when given, tells whether it could be
// listed to its end). Paths longer than the system's limit work. stop is
// polled between entries and may be called from any thread.
struct FolderEntry {
    QString name;
    EntryKind kind = EntryKind::Missing;
};
QVector<FolderEntry> listFolderEntries(const QString &folder,
                                       const std::function<bool()> &stop = {},
                                       bool *listed = nullptr);

// A regular file (or a link to one) opened for reading with one system call,
// closed on destruction. Opening never blocks: a FIFO or a device is refused.
class ReadOnlyFile
{
public:
    explicit ReadOnlyFile(const QString &path);
    ~ReadOnlyFile();
    ReadOnlyFile(const ReadOnlyFile &) = delete;
    ReadOnlyFile &operator=(const ReadOnlyFile &) = delete;

    bool isOpen() const { return m_fd >= 0; }
    // Not opened because it is a FIFO, a device or a socket.
    bool notRegular() const { return m_notRegular; }
    // Not opened because nothing has that name (any more).
    bool missing() const { return m_missing; }
    qint64 size() const { return m_size; }     // when it was opened
    // Reads until max bytes or the end; the count read, or -1 on an error.
    qint64 read(char *data, qint64 max);
    // Back to the first byte; false on an error.
    bool rewind();

private:
    int m_fd = -1;
    qint64 m_size = 0;
    bool m_notRegular = false;
    bool m_missing = false;
};

// A regular file read whole, at most limit bytes. The size seen at opening is
// not trusted: some files report 0 and have content, others grow meanwhile.
enum class WholeFileStatus { Ok, Missing, Unreadable, NotAFile, TooLarge };
WholeFileStatus readWholeFile(const QString &path, qint64 limit, QByteArray &bytes);

// File permissions stand in for Windows attributes.
struct FileAttributes {
    bool valid = false;
    QFile::Permissions permissions;
    bool readOnly() const { return valid && !(permissions & QFile::WriteOwner); }
};
FileAttributes fileAttributes(const QString &path);
// Flushes an open file and waits until its data is on the disk, so that a
// rename done next cannot reach the disk before the data it points to.
bool syncToDisk(QFile &file);
// The same for an open file's data (and its size), by descriptor: callable
// from several threads at once, which then share the wait.
bool syncData(int handle);
// Starts writing an open file's data to the disk without waiting, so that a
// later sync of a large file has little left to wait for.
void startWriteback(int handle);
// Waits until the names in a folder (a file just made or renamed) are on disk.
bool syncFolder(const QString &folder);
// Renames from over to in one step: to is the old file or the new one, never
// missing in between. False (and both files as they were) on failure.
bool replaceFile(const QString &from, const QString &to);

// Which content a name holds: a write in place or a rename over the name
// changes it. The change time is left out: making a link changes it.
struct FileIdentity {
    bool valid = false;
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 modifiedNs = 0;
    bool regular = false;         // a regular file (not compared)
    bool ownerWritable = false;   // (not compared)
    bool operator==(const FileIdentity &o) const
    {
        return valid && o.valid && device == o.device && inode == o.inode && size == o.size
               && modifiedNs == o.modifiedNs;
    }
    bool operator!=(const FileIdentity &o) const { return !(*this == o); }
};
FileIdentity fileIdentity(const QString &path);   // links followed

// What a file that replaces another must carry over besides its content:
// owner, group, all mode bits and extended attributes (ACLs among them).
struct FileMetadata {
    bool valid = false;
    uint owner = 0;
    uint group = 0;
    uint mode = 0;           // the low twelve bits
    qint64 links = 1;        // names of the same file
    qint64 modifiedNs = 0;
    FileIdentity identity;
    QVector<QPair<QByteArray, QByteArray>> attributes;   // extended, name and value
};
FileMetadata fileMetadata(const QString &path);
// Gives the open file the metadata as far as this process may: mode bits
// always (false when that fails); owner and group only where permitted.
bool applyMetadata(QFile &file, const FileMetadata &metadata, bool withTimes = false);

// The file a name stands for, symbolic links followed (a write then keeps
// the link a link); path itself when the links go round or too deep.
QString resolveLinks(const QString &path);

// A new file at path holding bytes, made only where nothing has that name
// (never truncating what another process made), with metadata (when valid;
// its modification time too when withTimes), on disk when this returns Ok;
// otherwise nothing of it is left.
enum class NewFileStatus { Ok, Taken, Failed };
NewFileStatus writeNewFile(const QString &path, const QByteArray &bytes, const FileMetadata &metadata,
                           bool withTimes = false);

// The new content of a file, written beside it and renamed over its name in
// one step: the name holds the old file or the new one at every moment,
// never a part or nothing. The only way this program replaces a file's
// content (documents, replace runs and their undo, journals).
class ReplacementFile
{
public:
    // The file to replace: links are followed (see target()).
    explicit ReplacementFile(const QString &path);
    // A written file that did not take the name is removed.
    ~ReplacementFile();
    ReplacementFile(const ReplacementFile &) = delete;
    ReplacementFile &operator=(const ReplacementFile &) = delete;

    QString target() const { return m_target; }
    // Writes bytes to a new file beside target under a temporary name (see
    // temporaryfiles.h), gives it metadata (when valid: owner, group, mode
    // bits, extended attributes) before anyone can open it, and waits until
    // its data is on disk. False, with nothing left, when any of it fails.
    bool write(const QByteArray &bytes, const FileMetadata &metadata);
    // Renames the written file over target. False leaves target as it was.
    bool commit();
    // Removes the written file, when it did not take the name.
    void discard();

private:
    QString m_target;
    QString m_temporary;   // empty until written, and once committed or discarded
};

// A second name for the file at from, made only when nothing has that name.
enum class LinkStatus { Ok, Exists, Unsupported, Failed };
LinkStatus linkFile(const QString &from, const QString &to);
// Removes a name (not following a link).
bool removeName(const QString &path);

// An exclusive lock on a file (created when missing), held until unlock()
// or destruction; the system drops it when the process ends however it ends.
class FileLock
{
public:
    explicit FileLock(const QString &path);
    ~FileLock();
    FileLock(const FileLock &) = delete;
    FileLock &operator=(const FileLock &) = delete;
    // Without waiting: false when another process holds it (or the file
    // cannot be made; failed() then tells).
    bool tryLock();
    bool failed() const { return m_failed; }
    bool isLocked() const { return m_locked; }
    void unlock();

private:
    QString m_path;
    int m_fd = -1;
    bool m_locked = false;
    bool m_failed = false;
};

qint64 processId();
bool processAlive(qint64 pid);

// Large blocks (file buffers, decoded files) go back to the system when
// freed: the allocator would otherwise keep the largest ones it has seen, and
// a search's memory would grow with the largest files of the tree.
void limitHeapRetention();

// Memory for one large buffer that grows (the held lines of a large search),
// in huge pages where the system allows: touching a fresh 4 KiB page costs
// microseconds, which for tens of megabytes is as much as the search itself.
// growLargeBuffer keeps the contents and may move them; both return null
// when there is no memory (the old buffer then stays as it was).
void *allocLargeBuffer(size_t bytes);
void *growLargeBuffer(void *buffer, size_t oldBytes, size_t newBytes);
void freeLargeBuffer(void *buffer, size_t bytes);

// Standard output into a pipe: the pipe is made to hold up to 1 MiB, so that
// a reader that takes its time does not switch the two processes for every
// 64 KiB of output. Nothing happens for any other output.
void widenOutputPipe();

void yieldThread();       // Sleep(0)
void sleepOneMs();        // Sleep(1)
void sleepMs(int ms);

// Folder of the update server that holds this system's catalogue and archives.
QString updateFolder();

// Whether the desktop names a program that opens files of this MIME type
// (xdg-open and its default handler). Without one, opening a page by the
// desktop does nothing at all.
bool hasDefaultHandler(const QString &mimeType);

// Starts program detached with an argument list (no shell).
bool startDetached(const QString &program, const QStringList &arguments,
                   const QString &workingFolder = QString());

} // namespace Platform
