/*
 * Wraps the Linux calls behind the Platform functions: listing and reading, replacing a file's
 * content, locks, memory, processes and the desktop. Failures come back as a status, an empty or
 * invalid result, null or false. A replacement runs in a fixed order: resolve the links, write a
 * temporary file in the target's folder, give it the metadata, sync it, then rename it over the
 * target. Once a file is open, checks and changes go through its descriptor, so they concern that
 * file even if its name moves.
 */
#include "platform/platform.h"

#include "platform/temporaryfiles.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QThread>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <signal.h>
#include <unistd.h>
#include <malloc.h>

#include <cerrno>
#include <cstdio>
#include <climits>
#include <thread>

Q_LOGGING_CATEGORY(lcPlatform, "torbalo.platform", QtInfoMsg)

namespace Platform {

QString programFolder()
{
    return QCoreApplication::applicationDirPath() + QLatin1Char('/');
}

QString executableName(const QString &baseName)
{
    QString name = baseName;
    if (name.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive))
        name.chop(4);
    return name;
}

// Opens path even when it is longer than the system's path limit (a deep
// tree): the leading folders are opened one limit-sized piece at a time and
// the rest relative to them.
static int openLong(const QByteArray &path, int flags)
{
    if (path.size() < PATH_MAX)
        return ::open(path.constData(), flags);
    int dirFd = AT_FDCWD;
    int from = 0;
    while (path.size() - from >= PATH_MAX) {
        // The slash is sought no further than PATH_MAX - 2 past from, so the piece and its closing
        // zero byte fit. With a limit of 4096, a 5000-byte path whose last slash in reach is at
        // 4090 gives a piece of 4090 bytes; from becomes 4091 and the remaining 909 bytes end the
        // loop.
        const int cut = path.lastIndexOf('/', from + PATH_MAX - 2);
        if (cut < from) {
            errno = ENAMETOOLONG;   // one name longer than the limit
            break;
        }
        // "/" alone for an absolute path's first piece.
        const QByteArray piece = cut == 0 ? QByteArray("/") : path.mid(from, cut - from);
        const int next = ::openat(dirFd, piece.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (dirFd != AT_FDCWD)
            ::close(dirFd);
        if (next < 0)
            return -1;
        dirFd = next;
        from = cut + 1;
    }
    if (path.size() - from >= PATH_MAX) {
        if (dirFd != AT_FDCWD)
            ::close(dirFd);
        return -1;
    }
    const int fd = ::openat(dirFd, path.constData() + from, flags);
    // close() may change errno, and ReadOnlyFile reads it to tell a missing file from an
    // unreadable one.
    const int saved = errno;
    if (dirFd != AT_FDCWD)
        ::close(dirFd);
    errno = saved;
    return fd;
}

// The same answer as kindOf(), for a name inside an open folder. A name that has vanished since it
// was listed gives Missing.
static EntryKind kindAt(int dirFd, const char *name)
{
    struct stat st;
    if (::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return EntryKind::Missing;
    if (S_ISDIR(st.st_mode))
        return EntryKind::Folder;
    if (S_ISLNK(st.st_mode)) {
        struct stat target;
        if (::fstatat(dirFd, name, &target, 0) != 0)
            return EntryKind::Special;   // dangling
        if (S_ISDIR(target.st_mode))
            return EntryKind::SymlinkToFolder;
        return S_ISREG(target.st_mode) ? EntryKind::File : EntryKind::Special;
    }
    return S_ISREG(st.st_mode) ? EntryKind::File : EntryKind::Special;
}

static EntryKind linkKind(const QByteArray &p)
{
    struct stat target;
    if (::stat(p.constData(), &target) != 0)
        return EntryKind::Special;      // dangling
    if (S_ISDIR(target.st_mode))
        return EntryKind::SymlinkToFolder;
    return S_ISREG(target.st_mode) ? EntryKind::File : EntryKind::Special;
}

static EntryKind kindOf(const QByteArray &p)
{
    struct stat st;
    // lstat() looks at the link itself; stat() here would report a link to a folder as Folder, and
    // a walk could go round in circles.
    if (::lstat(p.constData(), &st) != 0)
        return EntryKind::Missing;
    if (S_ISDIR(st.st_mode))
        return EntryKind::Folder;
    if (S_ISLNK(st.st_mode))
        return linkKind(p);
    return S_ISREG(st.st_mode) ? EntryKind::File : EntryKind::Special;
}

EntryKind entryKind(const QString &path)
{
    return kindOf(QFile::encodeName(path));
}

QVector<FolderEntry> listFolderEntries(const QString &folder, const std::function<bool()> &stop,
                                       bool *listed)
{
    QVector<FolderEntry> entries;
    if (listed)
        *listed = false;
    const QByteArray base = QFile::encodeName(folder.isEmpty() ? QStringLiteral(".") : folder);
    const int fd = openLong(base, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return entries;
    // From here dir owns fd and closedir() closes it; only when fdopendir() fails is closing it
    // left to this function.
    DIR *dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return entries;
    }
    // Kinds are looked up relative to the open folder, so a deep path costs nothing more.
    const int dirFd = ::dirfd(dir);
    bool failed = false;
    while (!(stop && stop())) {
        // readdir() returns null both at the end and on an error; only errno, cleared beforehand
        // because stop() or kindAt() may have set it, tells them apart.
        errno = 0;
        const dirent *entry = ::readdir(dir);
        if (!entry) {
            failed = errno != 0;
            break;
        }
        FolderEntry e;
        e.name = QFile::decodeName(entry->d_name);
        switch (entry->d_type) {
        case DT_DIR: e.kind = EntryKind::Folder; break;
        case DT_REG: e.kind = EntryKind::File; break;
        case DT_LNK:
        // The directory entry does not say where a link leads, and some file systems leave the
        // type unknown; only these two cost a lookup.
        case DT_UNKNOWN: e.kind = kindAt(dirFd, entry->d_name); break;
        default: e.kind = EntryKind::Special; break;
        }
        entries.append(e);
    }
    ::closedir(dir);
    if (listed)
        *listed = !failed;
    return entries;
}

ReadOnlyFile::ReadOnlyFile(const QString &path)
{
    // O_NONBLOCK only matters for FIFOs and devices, which are closed again below.
    const int fd = openLong(QFile::encodeName(path), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        // ENOENT alone counts as missing; a refusal for lack of permission, say, leaves both flags
        // false and readWholeFile() reports Unreadable.
        m_missing = errno == ENOENT;
        return;
    }
    struct stat st;
    // Checked on the descriptor rather than the name, so the file tested is the one that will be
    // read.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        m_notRegular = true;
        ::close(fd);
        return;
    }
    m_fd = fd;
    m_size = st.st_size;
}

ReadOnlyFile::~ReadOnlyFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

// Goes on after short reads and interruptions, so a count below max means the end was reached. An
// error returns -1 even after some bytes were read, and the position has then moved on.
qint64 ReadOnlyFile::read(char *data, qint64 max)
{
    if (m_fd < 0)
        return -1;
    qint64 got = 0;
    while (got < max) {
        const ssize_t n = ::read(m_fd, data + got, size_t(max - got));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (n == 0)
            break;
        got += n;
    }
    return got;
}

bool ReadOnlyFile::rewind()
{
    return m_fd >= 0 && ::lseek(m_fd, 0, SEEK_SET) == 0;
}

// bytes is the file's content only when the result is Ok; after TooLarge or Unreadable it may hold
// a part.
WholeFileStatus readWholeFile(const QString &path, qint64 limit, QByteArray &bytes)
{
    ReadOnlyFile file(path);
    if (!file.isOpen()) {
        return file.notRegular() ? WholeFileStatus::NotAFile
               : file.missing()  ? WholeFileStatus::Missing
                                 : WholeFileStatus::Unreadable;
    }
    if (file.size() > limit)
        return WholeFileStatus::TooLarge;
    qint64 got = 0;
    bytes.resize(int(qMin(file.size(), limit) + 1));   // one more tells a file that grew past the limit
    for (;;) {
        if (got == bytes.size()) {
            if (got > limit)
                return WholeFileStatus::TooLarge;
            // Reached when the file holds more than its size said. A file reporting 0 starts with
            // 1 byte; once that is full the buffer grows to 1 * 2 + 65536 = 65538, or to limit + 1
            // if that is smaller. Filling limit + 1 bytes proves the file too large without
            // reading the rest.
            bytes.resize(int(qMin(limit + 1, qint64(bytes.size()) * 2 + 65536)));
        }
        const qint64 n = file.read(bytes.data() + got, bytes.size() - got);
        if (n < 0)
            return WholeFileStatus::Unreadable;
        if (n == 0)
            break;
        got += n;
    }
    if (got > limit)
        return WholeFileStatus::TooLarge;
    bytes.truncate(int(got));
    return WholeFileStatus::Ok;
}

FileAttributes fileAttributes(const QString &path)
{
    FileAttributes a;
    const QFileInfo info(path);
    if (!info.exists())
        return a;
    a.valid = true;
    // The "user" flags tell what this process may do, not what the file
    // holds; set back they would become owner bits, and a read-only file
    // rewritten by root would come out writable.
    a.permissions = info.permissions() & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser);
    return a;
}

bool syncToDisk(QFile &file)
{
    // The data and the size are what a rename must not overtake; the
    // times are not.
    return file.flush() && ::fdatasync(file.handle()) == 0;
}

bool syncData(int handle)
{
    return ::fdatasync(handle) == 0;
}

void widenOutputPipe()
{
    struct stat st;
    if (::fstat(STDOUT_FILENO, &st) == 0 && S_ISFIFO(st.st_mode))
        ::fcntl(STDOUT_FILENO, F_SETPIPE_SZ, 1 << 20);   // refused above the system's limit: no harm
}

// Offset 0 and length 0 cover the whole file. The data is not known to be on disk until a later
// sync succeeds.
void startWriteback(int handle)
{
    ::sync_file_range(handle, 0, 0, SYNC_FILE_RANGE_WRITE);
}

bool syncFolder(const QString &folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// rename() works only within one file system and replaces a link rather than the file behind it,
// so ReplacementFile resolves links first and writes beside the target.
bool replaceFile(const QString &from, const QString &to)
{
    return ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

QString updateFolder()
{
    return QStringLiteral("linux64/");
}

void limitHeapRetention()
{
#ifdef M_MMAP_THRESHOLD
    // A fixed threshold also stops glibc from raising it after each large free.
    mallopt(M_MMAP_THRESHOLD, 1024 * 1024);
#endif
}

// The memory comes zero-filled and outside the heap: give it back with freeLargeBuffer() and its
// size, not free(). A request for 0 bytes fails and gives null.
void *allocLargeBuffer(size_t bytes)
{
    void *p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        return nullptr;
#ifdef MADV_HUGEPAGE
    madvise(p, bytes, MADV_HUGEPAGE);   // advice only: without it the pages are small
#endif
    return p;
}

// oldBytes must be the size the buffer has now, as nothing here records it. After success only the
// returned pointer counts, because the mapping may have moved.
void *growLargeBuffer(void *buffer, size_t oldBytes, size_t newBytes)
{
    if (!buffer)
        return allocLargeBuffer(newBytes);
    // The pages move, their contents are not copied; the advice goes with them.
    void *p = mremap(buffer, oldBytes, newBytes, MREMAP_MAYMOVE);
    if (p == MAP_FAILED)
        return nullptr;
#ifdef MADV_HUGEPAGE
    madvise(p, newBytes, MADV_HUGEPAGE);
#endif
    return p;
}

void freeLargeBuffer(void *buffer, size_t bytes)
{
    if (buffer)
        munmap(buffer, bytes);
}

void yieldThread()
{
    std::this_thread::yield();
}

void sleepMs(int ms)
{
    QThread::msleep(ulong(ms));
}

void sleepOneMs()
{
    QThread::msleep(1);
}

FileIdentity fileIdentity(const QString &path)
{
    FileIdentity id;
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return id;
    id.valid = true;
    id.device = quint64(st.st_dev);
    id.inode = quint64(st.st_ino);
    id.size = qint64(st.st_size);
    // Seconds and nanoseconds in one number: 2 s and 5 ns give 2000000005.
    id.modifiedNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    id.regular = S_ISREG(st.st_mode);
    id.ownerWritable = st.st_mode & S_IWUSR;
    return id;
}

// Only a failed stat() makes the result invalid; extended attributes that cannot be listed or read
// are left out.
FileMetadata fileMetadata(const QString &path)
{
    FileMetadata m;
    const QByteArray name = QFile::encodeName(path);
    struct stat st;
    if (::stat(name.constData(), &st) != 0)
        return m;
    m.valid = true;
    m.owner = st.st_uid;
    m.group = st.st_gid;
    // Drops the file type: 0100644 becomes 0644, while set-id and sticky bits stay.
    m.mode = st.st_mode & 07777;
    m.links = qint64(st.st_nlink);
    m.modifiedNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    m.identity.valid = true;
    m.identity.device = quint64(st.st_dev);
    m.identity.inode = quint64(st.st_ino);
    m.identity.size = qint64(st.st_size);
    m.identity.modifiedNs = m.modifiedNs;
    m.identity.regular = S_ISREG(st.st_mode);
    m.identity.ownerWritable = st.st_mode & S_IWUSR;
    QByteArray names(4096, Qt::Uninitialized);
    ssize_t size = ::listxattr(name.constData(), names.data(), size_t(names.size()));
    if (size < 0 && errno == ERANGE) {
        size = ::listxattr(name.constData(), nullptr, 0);
        if (size > 0) {
            names.resize(int(size));
            size = ::listxattr(name.constData(), names.data(), size_t(names.size()));
        }
    }
    // The names follow one another, each ended by a zero byte. "user.a" and "user.bc" make a list
    // of 15 bytes: at goes from 0 to 7 to 15. It moves on before the value is read, so an
    // attribute skipped below cannot hold up the loop.
    for (int at = 0; size > 0 && at < int(size);) {
        const QByteArray key(names.constData() + at);
        at += key.size() + 1;
        ssize_t length = ::getxattr(name.constData(), key.constData(), nullptr, 0);
        if (length < 0)
            continue;
        QByteArray value(int(length), Qt::Uninitialized);
        length = ::getxattr(name.constData(), key.constData(), value.data(), size_t(value.size()));
        if (length < 0)
            continue;
        value.truncate(int(length));
        m.attributes.append({key, value});
    }
    return m;
}

// Works through the descriptor, which stays writable even when the new mode forbids writing. With
// valid metadata, only a failed fchmod() makes it return false.
bool applyMetadata(QFile &file, const FileMetadata &metadata, bool withTimes)
{
    if (!metadata.valid)
        return false;
    const int fd = file.handle();
    // Owner first: a change of owner clears the set-id bits the mode sets.
    if (::fchown(fd, metadata.owner, metadata.group) != 0)
        (void)::fchown(fd, uid_t(-1), metadata.group);   // a group of ours may still be given
    if (::fchmod(fd, mode_t(metadata.mode)) != 0)
        return false;
    // Attributes of namespaces this process may not set (security.*,
    // trusted.* for a user) stay behind; the file is written all the same.
    for (const auto &a : metadata.attributes)
        (void)::fsetxattr(fd, a.first.constData(), a.second.constData(), size_t(a.second.size()), 0);
    if (withTimes) {
        struct timespec times[2];
        times[0].tv_sec = 0;
        times[0].tv_nsec = UTIME_OMIT;
        // Undoes the sum made in fileMetadata(): 2000000005 gives 2 s and 5 ns. The access time is
        // left alone by UTIME_OMIT.
        times[1].tv_sec = time_t(metadata.modifiedNs / 1000000000);
        times[1].tv_nsec = long(metadata.modifiedNs % 1000000000);
        (void)::futimens(fd, times);
    }
    return true;
}

// Follows one link per step, up to 40. A dangling link gives the name it points to, so a later
// write makes that file.
QString resolveLinks(const QString &path)
{
    QFileInfo info(path);
    for (int depth = 0; depth < 40 && info.isSymLink(); ++depth)
        info.setFile(info.symLinkTarget());
    return info.isSymLink() ? path : info.filePath();
}

// Writes bytes to a file just made and waits until they are on disk; false
// (and the file removed) when any of it fails.
static bool writeWhole(QFile &file, const QByteArray &bytes, const FileMetadata &metadata, bool withTimes)
{
    // Content before metadata: a write afterwards would change the modification time again and
    // could clear set-id bits.
    bool ok = file.write(bytes) == bytes.size();
    if (ok && metadata.valid)
        ok = applyMetadata(file, metadata, withTimes);
    ok = ok && syncToDisk(file);
    file.close();
    ok = ok && file.error() == QFileDevice::NoError;
    if (!ok)
        file.remove();
    return ok;
}

NewFileStatus writeNewFile(const QString &path, const QByteArray &bytes, const FileMetadata &metadata,
                           bool withTimes)
{
    QFile file(path);
    // NewOnly makes creation fail when the name exists, with no gap between test and creation.
    // Unbuffered hands the bytes to the system within write(), before applyMetadata() sets the
    // times.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered)) {
        const QFileInfo taken(path);
        // exists() follows links and is false for a dangling one, which still occupies the name;
        // isSymLink() catches that.
        return taken.exists() || taken.isSymLink() ? NewFileStatus::Taken : NewFileStatus::Failed;
    }
    return writeWhole(file, bytes, metadata, withTimes) ? NewFileStatus::Ok : NewFileStatus::Failed;
}

ReplacementFile::ReplacementFile(const QString &path)
    : m_target(resolveLinks(path))
{
}

ReplacementFile::~ReplacementFile()
{
    discard();
}

// Leaves the target untouched until commit(). A second call drops what the first wrote. The old
// modification time is not carried over, because withTimes stays false.
bool ReplacementFile::write(const QByteArray &bytes, const FileMetadata &metadata)
{
    discard();
    const QFileInfo info(m_target);
    // A name of its own: the temporary file is made, never opened over one
    // another process made.
    for (int attempt = 0; attempt < 64; ++attempt) {
        const QString name = info.absolutePath() + QLatin1Char('/')
                             + TemporaryFiles::nameFor(info.fileName(), QRandomGenerator::global()->generate());
        switch (writeNewFile(name, bytes, metadata)) {
        case NewFileStatus::Ok:
            m_temporary = name;
            return true;
        case NewFileStatus::Taken:
            continue;
        case NewFileStatus::Failed:
            return false;   // not a name clash: the folder refuses, or the disk is full
        }
    }
    return false;
}

// After a failed rename m_temporary is kept, so commit() can be tried again and the destructor
// still removes the file.
bool ReplacementFile::commit()
{
    if (m_temporary.isEmpty() || !replaceFile(m_temporary, m_target))
        return false;
    m_temporary.clear();
    return true;
}

void ReplacementFile::discard()
{
    if (!m_temporary.isEmpty())
        removeName(m_temporary);
    m_temporary.clear();
}

LinkStatus linkFile(const QString &from, const QString &to)
{
    if (::link(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return LinkStatus::Ok;
    switch (errno) {
    case EEXIST:
        return LinkStatus::Exists;
    case EXDEV:    // the backup folder is on another file system
    case EPERM:    // a file system without links, or protected links
    case EMLINK:
    case ENOTSUP:
        return LinkStatus::Unsupported;
    default:
        return LinkStatus::Failed;
    }
}

bool removeName(const QString &path)
{
    return ::unlink(QFile::encodeName(path).constData()) == 0;
}

FileLock::FileLock(const QString &path)
    : m_path(path)
{
}

FileLock::~FileLock()
{
    unlock();
    if (m_fd >= 0)
        ::close(m_fd);
}

// The lock belongs to this open file, so a second FileLock on the same path is refused even within
// one process.
bool FileLock::tryLock()
{
    if (m_locked)
        return true;
    if (m_fd < 0) {
        m_fd = ::open(QFile::encodeName(m_path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (m_fd < 0) {
            m_failed = true;
            return false;
        }
    }
    m_failed = false;
    if (::flock(m_fd, LOCK_EX | LOCK_NB) == 0) {
        m_locked = true;
        return true;
    }
    // EWOULDBLOCK means someone else holds the lock, an ordinary outcome; any other error sets
    // failed().
    m_failed = errno != EWOULDBLOCK;
    return false;
}

// Keeps the descriptor for the next tryLock() and leaves the file in place: if it were removed,
// two processes could each lock a different file under the same name.
void FileLock::unlock()
{
    if (m_locked)
        ::flock(m_fd, LOCK_UN);
    m_locked = false;
}

qint64 processId()
{
    return qint64(::getpid());
}

bool processAlive(qint64 pid)
{
    // kill() takes 0 and negative numbers for process groups, and a number above INT_MAX would be
    // cut to some other one.
    if (pid <= 0 || pid > INT_MAX)
        return false;
    // Signal 0 is not delivered, only checked. EPERM means the process exists but this one may not
    // signal it.
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

// Can block the caller for about 4 s: 3 s for the answer and 1 s for the killed process to end.
bool hasDefaultHandler(const QString &mimeType)
{
    if (QStandardPaths::findExecutable(QStringLiteral("xdg-open")).isEmpty())
        return false;
    // xdg-open without a desktop hands the file to $BROWSER.
    if (mimeType == QLatin1String("text/html") && !qEnvironmentVariableIsEmpty("BROWSER"))
        return true;
    const QString query = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (query.isEmpty())
        return false;
    QProcess p;
    p.start(query, {QStringLiteral("query"), QStringLiteral("default"), mimeType});
    if (!p.waitForFinished(3000)) {
        p.kill();
        p.waitForFinished(1000);
        return false;
    }
    // A clean exit alone is not enough: xdg-mime may print nothing when no default is set.
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0
        && !p.readAllStandardOutput().trimmed().isEmpty();
}

bool startDetached(const QString &program, const QStringList &arguments, const QString &workingFolder)
{
    const bool ok = QProcess::startDetached(program, arguments, workingFolder);
    if (!ok)
        qCDebug(lcPlatform) << "startDetached failed:" << program << arguments;
    return ok;
}

} // namespace Platform
