/*
 * Exercises DocumentFile against real files in temporary folders: reading with detection,
 * decoding, encoding, and writing with a backup of the old content. The usual path is to put known
 * bytes on disk, load or write them, then compare status, text and bytes, and often the folder's
 * whole listing so that a stray backup or temporary file shows up. Properties found by a load are
 * handed back to encode, which must reproduce the original bytes. Refused or failed writes are
 * checked for leaving the old file in place. Some cases mount a file system or change ownership,
 * so they are skipped unless run as root.
 */
#include "document/documentfile.h"
#include "filesizelimit.h"
#include "documentfixtures.h"
#include "platform/platform.h"
#include "platform/temporaryfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <sys/types.h>
#include <sys/xattr.h>
#include <unistd.h>

using namespace DocumentFixtures;
using Status = DocumentFile::ReadStatus;
using WStatus = DocumentFile::WriteStatus;

namespace {

// Plain defaults, kept in one place so that a changed default or a new option reaches all the
// loads here together.
DocumentFile::ReadOptions readOptions()
{
    return DocumentFile::ReadOptions();
}

// The defaults give numbered backups beside the document. The beforeReplace callback and the
// expected identity stay at their own defaults; tests that need them set them on the returned
// object.
DocumentFile::WriteOptions writeOptions(bool numbered = true, const QString &folder = QString())
{
    DocumentFile::WriteOptions options;
    options.numberedBackups = numbered;
    options.backupFolder = folder;
    return options;
}

// Turns loaded text into the form with LF alone, which is what encode is given here. load leaves
// the file's own breaks in its text, so comparisons with a fixture's text go through this first.
QString editorText(QString text)
{
    // CRLF has to go first. "a\r\nb" becomes "a\nb" this way; with the lone CR replaced first it
    // would become "a\n\nb" and gain a line.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

// Short form for tests that state the properties themselves instead of having them detected.
DocumentProperties props(Encoding e, LineBreak lb = LineBreak::LF, bool bom = false)
{
    DocumentProperties p;
    p.encoding = e;
    p.lineBreak = lb;
    p.bom = bom;
    return p;
}

// Permission bits as stored; QFileInfo mixes in what this process may do.
uint modeOf(const QString &path)
{
    // stat follows symbolic links, so for a link this gives the mode of its target. A failed call
    // returns a value no real mode can equal, as the mask below keeps results at 07777 or less,
    // and a comparison with an expected mode then fails. The mask keeps the set-id and sticky
    // bits, which the 02640 case depends on.
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return 0xFFFFFFFF;
    return st.st_mode & 07777;
}

// Sorted by name so that results can be compared with a fixed list. Hidden entries are included
// because the writer's temporary files start with a dot; without that flag a leftover one would go
// unseen.
QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

// QtTest runs the private slots as tests and calls a slot with the same name plus _data first to
// fill its table of rows. The tests share no fields: file tests make their own QTemporaryDir,
// which removes its contents when the slot returns. QCOMPARE and QVERIFY leave the slot at the
// first failure, so anything that must be undone has to be undone before them.
class TestDocument : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls this once before the other slots. The codecs must be set up before a Japanese
    // encoding is used, and the fixed umask makes the modes of new files predictable: 0666 without
    // 022 is 0644, whatever shell started the test.
    void initTestCase()
    {
        TextEncoding::initJapaneseCodecs();
        ::umask(022);
    }

    // Columns and rows come from DocumentFixtures; the column names must match the QFETCH names in
    // roundTrip.
    void roundTrip_data() { addColumns(); addRows(); }
    // Follows one document through the whole cycle: bytes to disk, load with detection, text as
    // the editor holds it, encode with the detected properties, write. The bytes must come out
    // unchanged, so a wrong guess of encoding, line break or mark shows at one of the steps.
    void roundTrip()
    {
        // Enumerations travel through the table as int, which QtTest can store without registering
        // a type, and are cast back where they are used.
        QFETCH(int, encoding);
        QFETCH(int, lineBreak);
        QFETCH(bool, bom);
        QFETCH(bool, finalBreak);
        const Fixture f = make(Encoding(encoding), LineBreak(lineBreak), bom, finalBreak);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("doc.txt"));
        writeBytes(path, f.bytes);

        const DocumentFile::ReadResult r = DocumentFile::load(path, readOptions());
        QCOMPARE(r.status, Status::Ok);
        QCOMPARE(int(r.properties.encoding), encoding);
        QCOMPARE(int(r.properties.lineBreak), lineBreak);
        QCOMPARE(r.properties.bom, bom);
        QVERIFY(r.faithful);
        QVERIFY(!r.mixedLineBreaks);
        QVERIFY(!r.readOnly);
        QCOMPARE(editorText(r.text), f.text);

        // Encoding starts from the text with LF breaks, so encode has to put the file's own line
        // break and mark back from the properties.
        const DocumentFile::Encoded encoded = DocumentFile::encode(editorText(r.text), r.properties);
        // Zero means that the encoding can hold all of the text; lines are counted from 1.
        QCOMPARE(encoded.firstUnrepresentableLine, 0);
        QCOMPARE(encoded.bytes, f.bytes);
        const DocumentFile::WriteResult w = DocumentFile::write(path, encoded.bytes, writeOptions());
        QCOMPARE(w.status, WStatus::Ok);
        QCOMPARE(readBytes(path), f.bytes);
        // Old and new content are the same here, and a backup is still made.
        QCOMPARE(readBytes(path + QStringLiteral(".bak.1")), f.bytes);
    }

    // UTF-32 writes U+3000 after an ASCII character with four zero bytes in
    // a row, and such files were refused as binary.
    void utf32WithFourZeroBytes_data()
    {
        QTest::addColumn<int>("encoding");
        QTest::addColumn<bool>("bom");
        QTest::newRow("LE bom") << int(Encoding::Utf32Le) << true;
        QTest::newRow("BE bom") << int(Encoding::Utf32Be) << true;
        QTest::newRow("LE") << int(Encoding::Utf32Le) << false;
    }
    void utf32WithFourZeroBytes()
    {
        QFETCH(int, encoding);
        QFETCH(bool, bom);
        // Little endian writes "a" as 61 00 00 00 and U+3000 as 00 30 00 00, so three zero bytes
        // meet one. Big endian writes U+3000 as 00 00 30 00 and "b" as 00 00 00 62, so one zero
        // byte meets three. Either way there are four in a row.
        const QString text = QStringLiteral("a\u3000b\n").repeated(50);
        const QByteArray bytes = (bom ? bomBytes(Encoding(encoding)) : QByteArray()) + unicodeBytes(text, Encoding(encoding));
        // Guards the test itself: without such a run in the data the load below would prove
        // nothing.
        QVERIFY(bytes.contains(QByteArray(4, '\0')));
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("u32.txt"));
        writeBytes(path, bytes);
        const DocumentFile::ReadResult r = DocumentFile::load(path, readOptions());
        // Marks the next comparison as an expected failure for the row without a mark, and Abort
        // ends that row there, since the later checks need a successful load. If detection learns
        // this case, QtTest reports an unexpected pass and this marker has to go.
        if (!bom)
            QEXPECT_FAIL("", "without a byte-order mark detection still takes it for binary", Abort);
        QCOMPARE(r.status, Status::Ok);
        QCOMPARE(int(r.properties.encoding), encoding);
        QCOMPARE(r.text, text);
        QCOMPARE(DocumentFile::encode(r.text, r.properties).bytes, bytes);
    }

    // The next number follows the backups already present: with .bak.1 on disk the first write
    // takes .bak.2 and the second .bak.3. Earlier numbered backups are left as they were.
    void numberedBackups()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("a.txt"));
        writeBytes(path, "old\n");
        writeBytes(path + QStringLiteral(".bak.1"), "older\n");
        const DocumentFile::WriteResult w = DocumentFile::write(path, "new\n", writeOptions(true));
        QCOMPARE(w.status, WStatus::Ok);
        QCOMPARE(w.backup, path + QStringLiteral(".bak.2"));
        QCOMPARE(readBytes(path), QByteArray("new\n"));
        QCOMPARE(readBytes(path + QStringLiteral(".bak.1")), QByteArray("older\n"));
        QCOMPARE(readBytes(path + QStringLiteral(".bak.2")), QByteArray("old\n"));
        QCOMPARE(DocumentFile::write(path, "newer\n", writeOptions(true)).backup, path + QStringLiteral(".bak.3"));
    }

    // Without numbering there is one backup name, and a new write takes it over from the older
    // backup. The content kept is that of the last write: "older" is gone, "old" is in .bak.
    void singleBackupIsReplaced()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("a.txt"));
        writeBytes(path, "old\n");
        writeBytes(path + QStringLiteral(".bak"), "older\n");
        // A read-only old backup goes as well.
        QVERIFY(QFile::setPermissions(path + QStringLiteral(".bak"), QFile::ReadOwner));
        const DocumentFile::WriteResult w = DocumentFile::write(path, "new\n", writeOptions(false));
        QCOMPARE(w.status, WStatus::Ok);
        QCOMPARE(w.backup, path + QStringLiteral(".bak"));
        QCOMPARE(readBytes(path), QByteArray("new\n"));
        QCOMPARE(readBytes(path + QStringLiteral(".bak")), QByteArray("old\n"));
        // The exact listing shows that the replaced backup was not put aside under some further
        // name.
        QCOMPARE(entries(dir.path()), (QStringList{QStringLiteral("a.txt"), QStringLiteral("a.txt.bak")}));
    }

    // A relative backup folder is taken from the document's own folder, not from the process's
    // working directory, and missing levels are created: "bak/deep" needs two.
    void backupFolderCreatedOnDemand()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("a.txt"));
        writeBytes(path, "old\n");
        const DocumentFile::WriteResult w = DocumentFile::write(path, "new\n", writeOptions(true, QStringLiteral("bak/deep")));
        QCOMPARE(w.status, WStatus::Ok);
        QCOMPARE(w.backup, dir.filePath(QStringLiteral("bak/deep/a.txt.bak.1")));
        QCOMPARE(readBytes(w.backup), QByteArray("old\n"));
        QCOMPARE(readBytes(path), QByteArray("new\n"));
    }

    // A regular file occupies the folder's name, so the folder cannot be created even by root.
    // Without a backup the write must not go ahead, and the document keeps its old content.
    void backupFolderThatCannotBeMade()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("a.txt"));
        writeBytes(path, "old\n");
        writeBytes(dir.filePath(QStringLiteral("bak")), "a file where the folder should go");
        const DocumentFile::WriteResult w = DocumentFile::write(path, "new\n", writeOptions(true, QStringLiteral("bak")));
        QCOMPARE(w.status, WStatus::BackupFailed);
        // The result names the backup that was wanted even though it failed, so a caller can tell
        // the user which path was the trouble.
        QCOMPARE(w.backup, dir.filePath(QStringLiteral("bak/a.txt.bak.1")));
        QCOMPARE(readBytes(path), QByteArray("old\n"));
        QCOMPARE(entries(dir.path()), (QStringList{QStringLiteral("a.txt"), QStringLiteral("bak")}));
    }

    // A file of zero bytes has nothing to preserve: the write succeeds, and an empty backup path
    // tells the caller that none was made.
    void emptyFileHasNoBackup()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("a.txt"));
        writeBytes(path, QByteArray());
        const DocumentFile::WriteResult w = DocumentFile::write(path, "new\n", writeOptions());
        QCOMPARE(w.status, WStatus::Ok);
        QVERIFY(w.backup.isEmpty());
        QCOMPARE(readBytes(path), QByteArray("new\n"));
        QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("a.txt")});
    }

    // With no file at the path there is no mode to carry over and nothing to back up, so the
    // result must look like a file created in the ordinary way.
    void newFileGetsUsualPermissions()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("new.txt"));
        const DocumentFile::WriteResult w = DocumentFile::write(path, "x\n", writeOptions());
        QCOMPARE(w.status, WStatus::Ok);
        QVERIFY(w.backup.isEmpty());
        // The umask's 0644, not a temporary file's 0600.
        QCOMPARE(modeOf(path), 0644u);
        QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("new.txt")});
    }

    // The limit is inclusive: 20 * 1024 * 1024 = 20971520 bytes still load, and one more is
    // refused as TooLarge.
    void sizeLimit_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("loads");
        QTest::newRow("exactly 20 MiB") << qint64(20971520) << true;
        QTest::newRow("one byte more") << qint64(20971521) << false;
    }
    void sizeLimit()
    {
        QFETCH(qint64, size);
        QFETCH(bool, loads);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("big.txt"));
        // Builds exactly size bytes from lines of 64 bytes. 20971520 / 64 gives 327680 whole lines
        // and no rest; the other row gets the same lines and one extra 'b'.
        QByteArray line(63, 'a');
        line += '\n';
        QByteArray bytes = line.repeated(int(size / 64));
        bytes += QByteArray(int(size % 64), 'b');
        QCOMPARE(qint64(bytes.size()), size);
        writeBytes(path, bytes);
        const DocumentFile::ReadResult r = DocumentFile::load(path, readOptions());
        QCOMPARE(r.status, loads ? Status::Ok : Status::TooLarge);
        // The content is ASCII, one byte to a character, so the text's length must equal the
        // file's and a shortened read would show.
        if (loads)
            QCOMPARE(qint64(r.text.size()), size);
    }

    // The mode of a read-only document does not stop the writer, which puts a new file under the
    // name instead of writing into the old one; what that needs is write permission on the folder.
    // The new file must get the old mode back, or a save would quietly make it writable.
    void readOnlyFileKeepsPermissions()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("ro.txt"));
        writeBytes(path, "old\n");
        QVERIFY(::chmod(QFile::encodeName(path).constData(), 0444) == 0);
        QVERIFY(DocumentFile::load(path, readOptions()).readOnly);
        QCOMPARE(DocumentFile::write(path, "new\n", writeOptions()).status, WStatus::Ok);
        QCOMPARE(readBytes(path), QByteArray("new\n"));
        QCOMPARE(modeOf(path), 0444u);
        QVERIFY(DocumentFile::load(path, readOptions()).readOnly);
    }

    // Without the old mode carried over, a new file under this umask would be 0644: the script
    // would lose its execute bit and become readable by others.
    void scriptStaysExecutable()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("run.sh"));
        writeBytes(path, "#!/bin/sh\necho old\n");
        QVERIFY(::chmod(QFile::encodeName(path).constData(), 0750) == 0);
        QCOMPARE(DocumentFile::write(path, "#!/bin/sh\necho new\n", writeOptions()).status, WStatus::Ok);
        QCOMPARE(modeOf(path), 0750u);
        QVERIFY(QFileInfo(path).isExecutable());
        QVERIFY(!DocumentFile::load(path, readOptions()).readOnly);
    }

    // Writing through a link must resolve it first. Replacing the name as given would put a
    // regular file where the link was and leave the target with the old content.
    void linkStaysLink()
    {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("real")));
        const QString target = dir.filePath(QStringLiteral("real/a.txt"));
        const QString link = dir.filePath(QStringLiteral("link.txt"));
        writeBytes(target, "old\n");
        QVERIFY(QFile::link(target, link));
        const DocumentFile::WriteResult w = DocumentFile::write(link, "new\n", writeOptions());
        QCOMPARE(w.status, WStatus::Ok);
        QVERIFY(QFileInfo(link).isSymLink());
        QCOMPARE(readBytes(target), QByteArray("new\n"));
        // The backup lies beside the target, in "real", not beside the link.
        QCOMPARE(readBytes(target + QStringLiteral(".bak.1")), QByteArray("old\n"));
    }

    // A folder named as a document was moved to a backup name by the writer.
    void folderIsNeverRenamed()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("sub"));
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("sub")));
        writeBytes(folder + QStringLiteral("/keep.txt"), "keep\n");
        // The refusal has to come before any step that renames or links, which the unchanged
        // listing and the kept file inside confirm.
        QCOMPARE(DocumentFile::write(folder, "x\n", writeOptions()).status, WStatus::NotAFile);
        QVERIFY(QFileInfo(folder).isDir());
        QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("sub")});
        QCOMPARE(readBytes(folder + QStringLiteral("/keep.txt")), QByteArray("keep\n"));
    }

    // Covers the refusal for all users, root included, unlike the test with folder permissions.
    // The backup name cannot be freed, so the write has to stop while the document still has its
    // old content.
    void renameFailureChangesNothing()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("a.txt"));
        writeBytes(path, "old\n");
        // A folder holding a file takes the backup name: it cannot be
        // removed nor renamed over, whoever runs the test.
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("a.txt.bak")));
        writeBytes(dir.filePath(QStringLiteral("a.txt.bak/x")), "x");
        const DocumentFile::WriteResult w = DocumentFile::write(path, "new\n", writeOptions(false));
        QCOMPARE(w.status, WStatus::BackupFailed);
        QCOMPARE(w.backup, path + QStringLiteral(".bak"));
        QCOMPARE(readBytes(path), QByteArray("old\n"));
        QCOMPARE(entries(dir.path()), (QStringList{QStringLiteral("a.txt"), QStringLiteral("a.txt.bak")}));
    }

    void unwritableFolderChangesNothing()
    {
        if (::geteuid() == 0)
            QSKIP("permissions do not bind root; the backup-name test covers the refusal");
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("a.txt"));
        writeBytes(path, "old\n");
        // Read and search permission remain, so the file can be read and the folder listed, but no
        // name in it can be added, renamed or removed.
        QVERIFY(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner));
        const DocumentFile::WriteResult w = DocumentFile::write(path, "new\n", writeOptions());
        // Write permission comes back before the checks. A failing check leaves the slot at once,
        // and QTemporaryDir could then not delete the folder's contents.
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QCOMPARE(w.status, WStatus::BackupFailed);
        QCOMPARE(readBytes(path), QByteArray("old\n"));
        QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("a.txt")});
    }

    // The failure comes in the middle of the data, when a file is already partly written. The old
    // document must be untouched, and neither the partial file nor a backup may remain.
    void failedWriteKeepsOldFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("a.txt"));
        const QByteArray old = QByteArray("old line\n").repeated(100);
        writeBytes(path, old);
        // Declared outside the block so that the result outlives the limit and can be checked
        // after it.
        DocumentFile::WriteResult w;
        {
            // The old file of 900 bytes was written beforehand and would fit under the limit; the
            // new content of 65536 bytes does not.
            FileSizeLimit limit(4096);
            QVERIFY(limit.isActive());
            w = DocumentFile::write(path, QByteArray(64 * 1024, 'n'), writeOptions());
        }
        QCOMPARE(w.status, WStatus::WriteFailed);
        QCOMPARE(readBytes(path), old);
        QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("a.txt")});
    }

    // The same promise as in failedWriteKeepsOldFile, with a different cause: the disk runs full
    // instead of a file growing too large.
    void fullFileSystemKeepsOldFile()
    {
        if (::geteuid() != 0)
            QSKIP("mounting a small file system needs root");
        QTemporaryDir dir;
        const QString mount = dir.filePath(QStringLiteral("small"));
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("small")));
        if (QProcess::execute(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"),
                                                        QStringLiteral("-o"), QStringLiteral("size=64k"),
                                                        QStringLiteral("tmpfs"), mount}) != 0)
            QSKIP("cannot mount a tmpfs here");
        const QString path = mount + QStringLiteral("/a.txt");
        // 9 * 2000 = 18000 bytes fit in the 64 KiB file system, while the new 262144 bytes cannot,
        // even with the old file gone.
        const QByteArray old = QByteArray("old line\n").repeated(2000);
        writeBytes(path, old);
        const DocumentFile::WriteResult w = DocumentFile::write(path, QByteArray(256 * 1024, 'n'), writeOptions());
        // All that lies on the mount is read before umount, as it cannot be reached afterwards.
        // The checks come after umount because a failing one returns at once, and the mount would
        // stay behind and block removal of the temporary folder.
        const QByteArray after = readBytes(path);
        const QStringList left = entries(mount);
        QProcess::execute(QStringLiteral("umount"), {mount});
        QCOMPARE(w.status, WStatus::WriteFailed);
        QCOMPARE(after, old);
        QCOMPARE(left, QStringList{QStringLiteral("a.txt")});
    }

    // When the write is recorded, the name still holds the whole old file
    // and the backup the record names is not made yet (a kill then leaves
    // no backup that no record names); afterwards the backup is the old
    // file itself. No instant without the old content, or without a file.
    void nameHoldsAFileAtEveryStep()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("a.txt"));
        writeBytes(path, "old\n");
        // Taken before the write, to show later that the backup is this very file and not a copy
        // with equal content.
        const Platform::FileIdentity original = Platform::fileIdentity(path);
        DocumentFile::WriteOptions o = writeOptions();
        bool called = false;
        // write calls this with the planned result just before it changes any names. The checks
        // are returned as a bool, as QCOMPARE contains a plain return that does not fit in this
        // lambda. If one is false the write is refused, and the status check below fails.
        o.beforeReplace = [&](const DocumentFile::WriteResult &planned) {
            called = true;
            return readBytes(path) == "old\n" && planned.backup == path + QStringLiteral(".bak.1")
                   && !QFileInfo::exists(planned.backup);
        };
        const DocumentFile::WriteResult w = DocumentFile::write(path, "new\n", o);
        // Needed on its own: if the callback were never run, the remaining checks could still
        // pass.
        QVERIFY(called);
        QCOMPARE(w.status, WStatus::Ok);
        QCOMPARE(readBytes(path), QByteArray("new\n"));
        QCOMPARE(Platform::fileIdentity(w.backup), original);
        QCOMPARE(entries(dir.path()), (QStringList{QStringLiteral("a.txt"), QStringLiteral("a.txt.bak.1")}));
    }

    // A write its journal could not record changes nothing: no backup of
    // it is left, an older backup stays, and no temporary file.
    void unrecordedWriteChangesNothing_data()
    {
        // The older backup sits at the name that matters in each mode: .bak.1, which a numbered
        // write must skip, and .bak, which a single backup would replace.
        QTest::addColumn<bool>("numbered");
        QTest::addColumn<QString>("older");
        QTest::newRow("numbered") << true << "a.txt.bak.1";
        QTest::newRow("single") << false << "a.txt.bak";
    }
    void unrecordedWriteChangesNothing()
    {
        QFETCH(bool, numbered);
        QFETCH(QString, older);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("a.txt"));
        writeBytes(path, "old\n");
        writeBytes(dir.filePath(older), "older\n");
        DocumentFile::WriteOptions o = writeOptions(numbered);
        // Stands for a journal that could not store its record. Returning false must stop the
        // write before the old backup is touched; in the single case, removing .bak earlier would
        // lose it for a write that never happened.
        o.beforeReplace = [](const DocumentFile::WriteResult &) { return false; };
        QCOMPARE(DocumentFile::write(path, "new\n", o).status, WStatus::NotRecorded);
        QCOMPARE(readBytes(path), QByteArray("old\n"));
        QCOMPARE(readBytes(dir.filePath(older)), QByteArray("older\n"));
        QCOMPARE(entries(dir.path()), (QStringList{QStringLiteral("a.txt"), older}));
    }

    // A file replaced or edited since it was read is not written over.
    void changedFileIsLeftAlone_data()
    {
        QTest::addColumn<bool>("replaced");
        QTest::newRow("edited in place") << false;
        QTest::newRow("replaced by another") << true;
    }
    void changedFileIsLeftAlone()
    {
        QFETCH(bool, replaced);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("a.txt"));
        writeBytes(path, "old\n");
        DocumentFile::WriteOptions o = writeOptions();
        // Ties the write to the file as it is now. The writer compares this with what it finds at
        // the name and gives up with Changed if they differ.
        o.expected = Platform::fileIdentity(path);
        if (replaced) {
            // Puts a different file under the same name, as programs do that save by renaming. The
            // name "b" is used up by this, so the listing at the end holds a.txt alone.
            writeBytes(dir.filePath(QStringLiteral("b")), "theirs\n");
            QVERIFY(Platform::replaceFile(dir.filePath(QStringLiteral("b")), path));
        } else {
            // Appending keeps the same file but grows it from 4 to 11 bytes, so the change does
            // not hang on the clock's resolution. The QFile is destroyed at the end of this block,
            // which flushes the line before the content is read back.
            QFile f(path);
            QVERIFY(f.open(QIODevice::Append));
            f.write("theirs\n");
        }
        const QByteArray theirs = readBytes(path);
        QCOMPARE(DocumentFile::write(path, "new\n", o).status, WStatus::Changed);
        QCOMPARE(readBytes(path), theirs);
        QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("a.txt")});
    }

    // Run as root on another user's file: the new file is that user's, with
    // the mode (set-group-id included) and the extended attributes; the
    // backup is the old file itself.
    void ownerModeAndAttributesKept()
    {
        if (::geteuid() != 0)
            QSKIP("giving a file to another user needs root");
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("a.txt"));
        writeBytes(path, "old\n");
        const QByteArray name = QFile::encodeName(path);
        // Owner first, mode second: chown may clear the set-group-id bit, which would spoil the
        // 02640 set next.
        QCOMPARE(::chown(name.constData(), 65534, 65534), 0);
        QCOMPARE(::chmod(name.constData(), 02640), 0);
        if (::setxattr(name.constData(), "user.origin", "mail", 4, 0) != 0)
            QSKIP("no extended attributes on this file system");
        const Platform::FileIdentity original = Platform::fileIdentity(path);
        const DocumentFile::WriteResult w = DocumentFile::write(path, "new\n", writeOptions());
        QCOMPARE(w.status, WStatus::Ok);
        struct stat st;
        QCOMPARE(::stat(name.constData(), &st), 0);
        // A file created by root belongs to root unless it is given away, so these checks fail if
        // the writer does not pass the ownership on.
        QCOMPARE(st.st_uid, uid_t(65534));
        QCOMPARE(st.st_gid, gid_t(65534));
        QCOMPARE(modeOf(path), 02640u);
        // An attribute's value comes back without a closing NUL. The zeroed buffer supplies one,
        // so QByteArray(value) ends after the four bytes.
        char value[16] = {};
        QCOMPARE(::getxattr(name.constData(), "user.origin", value, sizeof value), ssize_t(4));
        QCOMPARE(QByteArray(value), QByteArray("mail"));
        QCOMPARE(Platform::fileIdentity(w.backup), original);
        // The old file gets its backup name during the write. That name must not count as another
        // hard link, or ordinary saves would be reported as splitting links.
        QVERIFY(!w.linksSplit);
    }

    // A file with a second name becomes a file of its own; the other name
    // keeps the old content, and the write says so.
    void hardLinkIsSplitAndSaid()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("a.txt"));
        const QString other = dir.filePath(QStringLiteral("other.txt"));
        writeBytes(path, "old\n");
        QCOMPARE(Platform::linkFile(path, other), Platform::LinkStatus::Ok);
        const DocumentFile::WriteResult w = DocumentFile::write(path, "new\n", writeOptions());
        QCOMPARE(w.status, WStatus::Ok);
        QVERIFY(w.linksSplit);
        QCOMPARE(readBytes(path), QByteArray("new\n"));
        QCOMPARE(readBytes(other), QByteArray("old\n"));
    }

    // Temporary files of processes that are gone go with the next write in
    // their folder; one of a live process stays.
    void staleTemporariesRemoved()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("a.txt"));
        writeBytes(path, "old\n");
        const QString stale = QStringLiteral(".a.txt.4999999-abcdef.torbalo-tmp");   // above any pid_max
        // A name made by the program's own function carries this running process, so the file must
        // count as in use although it belongs to another document.
        const QString live = TemporaryFiles::nameFor(QStringLiteral("b.txt"), 1);
        writeBytes(dir.filePath(stale), "half");
        writeBytes(dir.filePath(live), "half");
        QCOMPARE(DocumentFile::write(path, "new\n", writeOptions()).status, WStatus::Ok);
        // The live file comes first because its name starts with a dot, which sorts before the
        // letters.
        QCOMPARE(entries(dir.path()), (QStringList{live, QStringLiteral("a.txt"), QStringLiteral("a.txt.bak.1")}));
    }

    // Where the backup folder is another file system no link can be made:
    // the backup is a flushed copy with the old file's mode and time.
    void backupCopiedAcrossFileSystems()
    {
        if (::geteuid() != 0)
            QSKIP("mounting a file system needs root");
        QTemporaryDir dir;
        const QString mount = dir.filePath(QStringLiteral("bak"));
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("bak")));
        if (QProcess::execute(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"),
                                                        QStringLiteral("-o"), QStringLiteral("size=1m"),
                                                        QStringLiteral("tmpfs"), mount}) != 0)
            QSKIP("cannot mount a tmpfs here");
        const QString path = dir.filePath(QStringLiteral("a.txt"));
        writeBytes(path, "old\n");
        // These flags make 0640, which differs from the 0644 a plain copy would get under this
        // umask.
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
        // One hour back, so that a copy merely stamped with the time of the write cannot pass for
        // one that kept the old time.
        const QDateTime modified = QFileInfo(path).lastModified().addSecs(-3600);
        {
            // ReadWrite opens without emptying the file, which WriteOnly alone would do. The block
            // closes the file before the write, so no later flush can alter the time.
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.setFileTime(modified, QFileDevice::FileModificationTime));
        }
        const DocumentFile::WriteResult w = DocumentFile::write(path, "new\n", writeOptions(true, QStringLiteral("bak")));
        // Content, mode, time and listing are collected while the file system is mounted and
        // checked after umount, so that a failing check cannot leave it mounted.
        const QByteArray backup = readBytes(mount + QStringLiteral("/a.txt.bak.1"));
        const uint mode = modeOf(mount + QStringLiteral("/a.txt.bak.1"));
        const QDateTime backupTime = QFileInfo(mount + QStringLiteral("/a.txt.bak.1")).lastModified();
        const QStringList left = entries(mount);
        QProcess::execute(QStringLiteral("umount"), {mount});
        QCOMPARE(w.status, WStatus::Ok);
        QCOMPARE(readBytes(path), QByteArray("new\n"));
        QCOMPARE(backup, QByteArray("old\n"));
        QCOMPARE(mode, 0640u);
        QCOMPARE(backupTime, modified);
        QCOMPARE(left, QStringList{QStringLiteral("a.txt.bak.1")});
    }

    // Rows with a status other than Ok stop at the status, and their last column is not looked at.
    // The lengths given for data with NULs are needed, as QByteArray would otherwise end at the
    // first NUL. Literals are split after some hex escapes because C++ would read following
    // letters such as "cd" as further hex digits.
    void badInput_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("faithful");
        QTest::newRow("folder") << "folder" << QByteArray() << int(Status::Unreadable) << true;
        QTest::newRow("missing") << "missing" << QByteArray() << int(Status::Missing) << true;
        QTest::newRow("fifo") << "fifo" << QByteArray() << int(Status::Unreadable) << true;
        QTest::newRow("binary") << "file" << QByteArray("ab\0\0\0\0cd\n", 9) << int(Status::Binary) << true;
        QTest::newRow("one NUL") << "file" << QByteArray("line one\0 with a NUL\nline two\n", 30) << int(Status::Ok)
                                 << true;
        QTest::newRow("sjis lead without trail")
            << "file" << QByteArray::fromHex("93fa967b0a8c0a").repeated(400) << int(Status::Ok) << false;
        QTest::newRow("sjis cut at the end") << "file" << QByteArray::fromHex("93fa967b0a").repeated(400) + "\x93"
                                             << int(Status::Ok) << false;
        QTest::newRow("utf8 invalid byte") << "file" << QByteArray("\xEF\xBB\xBF" "ab\xFF" "cd\n") << int(Status::Ok)
                                           << false;
        QTest::newRow("utf8 cut at the end") << "file" << QByteArray("\xEF\xBB\xBF" "ab\xE6\x97") << int(Status::Ok)
                                             << false;
        QTest::newRow("empty") << "file" << QByteArray() << int(Status::Ok) << true;
    }
    // Damaged text still loads, but faithful tells the caller that saving would not give back the
    // same bytes. "ab\xE6\x97" ends two bytes into a three-byte character, for example, and the
    // gap appears in the text as U+FFFD.
    void badInput()
    {
        QFETCH(QString, kind);
        QFETCH(QByteArray, bytes);
        QFETCH(int, status);
        QFETCH(bool, faithful);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("x.txt"));
        // For "missing" nothing is created. The FIFO has no writer, so opening it for reading in
        // the ordinary way would wait without end; the load has to refuse it before that.
        if (kind == QLatin1String("file"))
            writeBytes(path, bytes);
        else if (kind == QLatin1String("folder"))
            QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("x.txt")));
        else if (kind == QLatin1String("fifo"))
            QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
        const DocumentFile::ReadResult r = DocumentFile::load(path, readOptions());
        QCOMPARE(int(r.status), status);
        if (r.status != Status::Ok)
            return;
        QCOMPARE(r.faithful, faithful);
        if (!faithful)
            QVERIFY(r.text.contains(QChar::ReplacementCharacter));
        if (faithful)
            QCOMPARE(DocumentFile::encode(editorText(r.text), r.properties).bytes, bytes);
        // Loading must leave the file as it was, damaged or not.
        QCOMPARE(readBytes(path), bytes);
    }

    // In the mixed row three CRLF stand against one LF, and CRLF is reported with the mixed flag
    // set. U+2029 counts as a break and makes a file mixed, while U+2028 is ordinary text.
    void lineBreaks_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("lineBreak");
        QTest::addColumn<bool>("mixed");
        // Too short for the sample to tell: the breaks in the text decide.
        QTest::newRow("tiny LF") << QByteArray("ab\n") << int(LineBreak::LF) << false;
        QTest::newRow("tiny CR") << QByteArray("a\rb\r") << int(LineBreak::CR) << false;
        QTest::newRow("mixed") << QByteArray("a\r\nb\r\nc\nd\r\n") << int(LineBreak::CRLF) << true;
        QTest::newRow("lone CR") << QByteArray("aaaa\nbbbb\rcccc\ndddd\n") << int(LineBreak::LF) << true;
        QTest::newRow("paragraph separator") << QByteArray("aaaa\nbb\xE2\x80\xA9" "cc\ndddd\n") << int(LineBreak::LF)
                                             << true;
        QTest::newRow("line separator is no break") << QByteArray("aaaa\nbb\xE2\x80\xA8" "cc\ndddd\n")
                                                    << int(LineBreak::LF) << false;
    }
    void lineBreaks()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, lineBreak);
        QFETCH(bool, mixed);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("x.txt"));
        writeBytes(path, bytes);
        const DocumentFile::ReadResult r = DocumentFile::load(path, readOptions());
        QCOMPARE(r.status, Status::Ok);
        QCOMPARE(int(r.properties.lineBreak), lineBreak);
        QCOMPARE(r.mixedLineBreaks, mixed);
        // A mixed file cannot come back byte for byte, since the editor's text has one kind of
        // break and encode writes one kind.
        if (!mixed)
            QCOMPARE(DocumentFile::encode(editorText(r.text), r.properties).bytes, bytes);
    }

    // read takes the caller's word for the encoding and line break. The bytes are the two kanji in
    // EUC-JP and an LF, while the properties say CR: the text keeps its LF, and the properties
    // still say CR.
    void readWithGivenProperties()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("x.txt"));
        writeBytes(path, QByteArray::fromHex("c6fccbdc0a"));
        const DocumentFile::ReadResult r = DocumentFile::read(path, props(Encoding::EucJp, LineBreak::CR), readOptions());
        QCOMPARE(r.status, Status::Ok);
        QCOMPARE(r.text, QStringLiteral("日本\n"));
        // Nothing is guessed: the line break stays as given.
        QCOMPARE(r.properties.lineBreak, LineBreak::CR);
        QVERIFY(!r.mixedLineBreaks);
    }

    // With the flag off, the three mark bytes are content: they decode to U+FEFF and encode back
    // to the same bytes. With it on, they are taken off and the text is just "abc". Dropping them
    // with the flag off would lose bytes on the next save.
    void markKeptWithoutBomFlag()
    {
        const QByteArray bytes("\xEF\xBB\xBF" "abc\n");
        bool faithful = false;
        const QString text = DocumentFile::decode(bytes, props(Encoding::Utf8), &faithful);
        QVERIFY(faithful);
        QCOMPARE(text, QString(QChar(0xFEFF)) + QStringLiteral("abc\n"));
        QCOMPARE(DocumentFile::encode(text, props(Encoding::Utf8)).bytes, bytes);
        QCOMPARE(DocumentFile::decode(bytes, props(Encoding::Utf8, LineBreak::LF, true)), QStringLiteral("abc\n"));
    }

    void unrepresentable_data()
    {
        QTest::addColumn<int>("encoding");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("line");
        QTest::newRow("sjis emoji") << int(Encoding::ShiftJis) << QStringLiteral("abc\nd") + QString::fromUcs4(U"\U0001F600") << 2;
        QTest::newRow("sjis accent") << int(Encoding::ShiftJis) << QStringLiteral("caf\u00E9") << 1;
        QTest::newRow("sjis no-break space") << int(Encoding::ShiftJis) << QStringLiteral("a\n\nb\u00A0") << 3;
        QTest::newRow("sjis fine") << int(Encoding::ShiftJis) << QStringLiteral("日本語①ｶﾅ\n") << 0;
        QTest::newRow("iso half-width kana") << int(Encoding::Iso2022Jp) << QStringLiteral("x\nｶ") << 2;
        QTest::newRow("euc emoji") << int(Encoding::EucJp) << QString::fromUcs4(U"\U0001F600") << 1;
        QTest::newRow("utf8 lone surrogate") << int(Encoding::Utf8) << QStringLiteral("a\n") + QChar(0xD800) << 2;
        QTest::newRow("utf8 fine") << int(Encoding::Utf8) << QStringLiteral("\u00A0\u2028") + QString::fromUcs4(U"\U0001F600") << 0;
    }
    void unrepresentable()
    {
        QFETCH(int, encoding);
        QFETCH(QString, text);
        QFETCH(int, line);
        // The count must not depend on the line break written: CRLF is two characters but ends one
        // line.
        for (LineBreak lb : {LineBreak::CR, LineBreak::LF, LineBreak::CRLF})
            QCOMPARE(DocumentFile::encode(text, props(Encoding(encoding), lb)).firstUnrepresentableLine, line);
    }

    // The toolkit's UTF-32 encoder left four stray bytes after each
    // character beyond U+FFFF.
    void utf32BeyondBmp_data()
    {
        QTest::addColumn<int>("encoding");
        QTest::newRow("BE") << int(Encoding::Utf32Be);
        QTest::newRow("LE") << int(Encoding::Utf32Le);
    }
    void utf32BeyondBmp()
    {
        QFETCH(int, encoding);
        // Four code points held as six UTF-16 units, because the two beyond U+FFFF are surrogate
        // pairs. The output must be 4 bytes of mark and 4 * 4 bytes of text, 20 in all.
        const QString text = QString::fromUcs4(U"a\U0001F600\U00020B9F\n");
        const DocumentFile::Encoded encoded = DocumentFile::encode(text, props(Encoding(encoding), LineBreak::LF, true));
        QCOMPARE(encoded.firstUnrepresentableLine, 0);
        QCOMPARE(encoded.bytes, bomBytes(Encoding(encoding)) + unicodeBytes(text, Encoding(encoding)));
        bool faithful = false;
        QCOMPARE(DocumentFile::decode(encoded.bytes, props(Encoding(encoding), LineBreak::LF, true), &faithful), text);
        QVERIFY(faithful);
        // Not a code point, or cut off by the end.
        const QByteArray beyond = encoding == int(Encoding::Utf32Be) ? QByteArray("\x00\x11\x00\x00", 4)
                                                                    : QByteArray("\x00\x00\x11\x00", 4);
        // Four bytes that read as 0x110000, one past the last code point U+10FFFF, then two bytes
        // that do not fill a unit. Each of the two faults must give one U+FFFD, hence the pair at
        // the end of the text.
        const QByteArray bad = unicodeBytes(QStringLiteral("a"), Encoding(encoding)) + beyond + "ab";
        QVERIFY(DocumentFile::decode(bad, props(Encoding(encoding)), &faithful).endsWith(QStringLiteral("\uFFFD\uFFFD")));
        QVERIFY(!faithful);
    }

    // The ISO-2022-JP converter is never flushed: text ending in kanji was
    // written without the closing escape back to ASCII.
    void iso2022EndsInAscii()
    {
        const QByteArray bytes = DocumentFile::encode(QStringLiteral("ab日本"), props(Encoding::Iso2022Jp)).bytes;
        // ESC $ B switches to kanji, "F|" and "K\" are the two characters, and ESC ( B returns to
        // ASCII. Without that last escape, anything appended to the file would be read as kanji.
        QCOMPARE(bytes, QByteArray("ab\x1B$BF|K\\\x1B(B"));
        bool faithful = false;
        QCOMPARE(DocumentFile::decode(bytes, props(Encoding::Iso2022Jp), &faithful), QStringLiteral("ab日本"));
        QVERIFY(faithful);
    }

    // Read again as the encoding the user names: the mark of that encoding
    // is found in the file, whatever the wrong guess said about a mark.
    void rereadFindsMark_data()
    {
        QTest::addColumn<int>("encoding");
        QTest::addColumn<bool>("bomInFile");
        QTest::addColumn<bool>("bomAsked");
        // Walks the encodings by number, so EncodingNames must follow the order of the
        // enumeration. It starts at 1, so entry 0 gets no rows. The marked row is added where the
        // encoding has a mark.
        for (int e = 1; e < TextEncoding::EncodingCount; ++e) {
            const QByteArray name = TextEncoding::EncodingNames[e];
            QTest::newRow((name + " plain").constData()) << e << false << false;
            QTest::newRow((name + " plain, mark asked").constData()) << e << false << true;
            if (hasBom(Encoding(e)))
                QTest::newRow((name + " marked").constData()) << e << true << false;
        }
    }
    void rereadFindsMark()
    {
        QFETCH(int, encoding);
        QFETCH(bool, bomInFile);
        QFETCH(bool, bomAsked);
        const Fixture f = make(Encoding(encoding), LineBreak::LF, bomInFile, true, 12);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("doc.txt"));
        writeBytes(path, f.bytes);
        const DocumentFile::ReadResult read =
            DocumentFile::reread(path, props(Encoding(encoding), LineBreak::CRLF, bomAsked), readOptions());
        QCOMPARE(read.status, Status::Ok);
        QCOMPARE(editorText(read.text), f.text);
        QVERIFY(read.faithful);
        // A mark found in the file sets the flag even if it was not asked for, and one asked for
        // stays set even if the file has none.
        QCOMPARE(read.properties.bom, bomInFile || bomAsked);
        // The line break is the user's choice, not the file's.
        QCOMPARE(read.properties.lineBreak, LineBreak::CRLF);
    }

    // A failed reread must come back with its own status and no text, so that a caller cannot take
    // the result for an empty document.
    void rereadOfMissingFileFails()
    {
        QTemporaryDir dir;
        const DocumentFile::ReadResult read =
            DocumentFile::reread(dir.filePath(QStringLiteral("gone.txt")), props(Encoding::Utf8), readOptions());
        QCOMPARE(read.status, Status::Missing);
        QVERIFY(read.text.isEmpty());
    }

    // The question is asked without encoding to bytes or giving a line break. The kanji in the
    // third line of "rare" lies beyond U+FFFF; the Japanese encodings here cannot hold it and the
    // Unicode ones can. Half-width kana pass in Shift_JIS but not in ISO-2022-JP, and empty text
    // has no bad line.
    void firstUnrepresentableLine_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("encoding");
        QTest::addColumn<int>("line");
        const QString rare = QStringLiteral("abc\n日本\n𠮟る\n");
        QTest::newRow("sjis kanji") << QStringLiteral("日本語\nｶﾅ①") << int(Encoding::ShiftJis) << 0;
        QTest::newRow("sjis rare") << rare << int(Encoding::ShiftJis) << 3;
        QTest::newRow("euc rare") << rare << int(Encoding::EucJp) << 3;
        QTest::newRow("iso2022 rare") << rare << int(Encoding::Iso2022Jp) << 3;
        QTest::newRow("iso2022 kana") << QStringLiteral("a\nb\nｶﾅ") << int(Encoding::Iso2022Jp) << 3;
        QTest::newRow("sjis hangul") << QStringLiteral("한") << int(Encoding::ShiftJis) << 1;
        QTest::newRow("utf8 rare") << rare << int(Encoding::Utf8) << 0;
        QTest::newRow("utf16le rare") << rare << int(Encoding::Utf16Le) << 0;
        QTest::newRow("utf32be rare") << rare << int(Encoding::Utf32Be) << 0;
        QTest::newRow("empty") << QString() << int(Encoding::EucJp) << 0;
    }
    void firstUnrepresentableLine()
    {
        QFETCH(QString, text);
        QFETCH(int, encoding);
        QFETCH(int, line);
        QCOMPARE(DocumentFile::firstUnrepresentableLine(text, Encoding(encoding)), line);
    }
};

// Supplies a main with a QCoreApplication, so the test needs no display. The .moc include after it
// is required because a class with Q_OBJECT is defined in a .cpp file; QtTest finds the slots
// through that generated code.
QTEST_GUILESS_MAIN(TestDocument)
#include "tst_document.moc"
