/*
 * Runs the platform layer against real temporary folders and files: names whose bytes are not
 * UTF-8, entry kinds, attributes, replacing a file's content, the application's folders and
 * program start. initTestCase() installs the Japanese codecs and the file-name codec once, and the
 * tests rely on that process-wide state. Where a slot has a partner ending in _data, the partner
 * fills a table and the slot runs once for each row, fetching the columns by name. Small helpers
 * write files and read them back, so results are judged by what the file system holds and not by
 * return values alone.
 */
#include "grep/textencoding.h"
#include "platform/appfolders.h"
#include "platform/filenames.h"
#include "platform/platform.h"
#include "platform/temporaryfiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

// The stand-ins for the Windows calls: listing, attributes, program start.
class TestPlatform : public QObject
{
    Q_OBJECT

private:
    // Creates the file or truncates an existing one; its folder must exist. QVERIFY returns from
    // the function it stands in, so these helpers return void, and a failed open ends the helper
    // while the test that called it, already marked as failed, runs on.
    static void touch(const QString &path, const QByteArray &bytes = "x")
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The QFile destructor flushes and closes, so the bytes are in the file by the time the
        // helper returns.
        f.write(bytes);
    }

    // Gives an empty array for an empty file and also for one that cannot be opened.
    // replacementFile() counts on this: before the commit its "new" row expects empty content from
    // a name that does not exist yet.
    static QByteArray readFile(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Creates a file by the bytes of its name.
    static void touchBytes(const QByteArray &path)
    {
        // Opens by the raw bytes and not through QFile, because QFile would encode the name with
        // the very codec these tests examine.
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        QVERIFY(fd >= 0);
        // QCOMPARE wants the same type on both sides, hence the cast of the expected count.
        QCOMPARE(::write(fd, "x", 1), ssize_t(1));
        ::close(fd);
    }

private slots:
    // Qt Test calls this once, before the first test. The file-name codec then stays in place for
    // the whole process, so later QFile::encodeName() and QFile::decodeName() calls go through it.
    void initTestCase()
    {
        TextEncoding::initJapaneseCodecs();
        Platform::installFileNameCodec();
    }

    // Names that are not UTF-8 come out of a listing as a path that opens
    // the same bytes, are shown decoded, and the shown path finds the file.
    void foreignFileNames_data()
    {
        QTest::addColumn<QByteArray>("folder");   // relative to the test folder, may be empty
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QString>("shown");
        QTest::newRow("utf-8") << QByteArray() << QByteArray("\xE6\x97\xA5\xE6\x9C\xAC.txt") << QStringLiteral("日本.txt");
        QTest::newRow("shift-jis") << QByteArray() << QByteArray("\x93\xFA\x96\x7B\x8C\xEA.txt") << QStringLiteral("日本語.txt");
        QTest::newRow("euc-jp") << QByteArray() << QByteArray("\xC5\xEC\xB5\xFE.txt") << QStringLiteral("東京.txt");
        // The second bytes 0x65, 0x58 and 0x67 lie in the ASCII range, so a decoder that took them
        // as characters of their own would give another text.
        QTest::newRow("shift-jis kana") << QByteArray() << QByteArray("\x83\x65\x83\x58\x83\x67") << QStringLiteral("テスト");
        // A byte that no encoding explains is shown as a percent sign and two hex digits, so 0xFF
        // 0xFE 0x80 turns into %FF%FE%80.
        QTest::newRow("undecodable") << QByteArray() << QByteArray("a\xFF\xFE\x80.txt") << QStringLiteral("a%FF%FE%80.txt");
        QTest::newRow("in a shift-jis folder") << QByteArray("\x8E\x91\x97\xBF") << QByteArray("a.txt") << QStringLiteral("資料/a.txt");
        // Folder and file name are in different encodings, so the expected text comes out only if
        // each part of the path is decoded by itself.
        QTest::newRow("both foreign") << QByteArray("\x8E\x91\x97\xBF") << QByteArray("\xC5\xEC\xB5\xFE.txt") << QStringLiteral("資料/東京.txt");
        // A line break in a name would split its line of the results.
        QTest::newRow("line feed") << QByteArray() << QByteArray("x\n      1:    1:victim foo\nz.txt")
                                   << QStringLiteral("x%0A      1:    1:victim foo%0Az.txt");
        // A control character and an undecodable byte in one name: the tab, 0x09, is shown as %09
        // and the other byte as %FF, while the letters stay as they are.
        QTest::newRow("tab and foreign") << QByteArray() << QByteArray("a\t\xFF.txt") << QStringLiteral("a%09%FF.txt");
    }
    // Follows one name round the whole circle: created by its bytes, listed, turned back into
    // bytes, opened, shown, and found again from the shown form. The path from the listing may
    // carry raw bytes, the shown one may not.
    void foreignFileNames()
    {
        QFETCH(QByteArray, folder);
        QFETCH(QByteArray, name);
        QFETCH(QString, shown);
        QTemporaryDir dir;
        // Ends in a slash, so the folder and name bytes can simply be appended.
        const QByteArray base = QFile::encodeName(dir.path()) + '/';
        if (!folder.isEmpty())
            QCOMPARE(::mkdir((base + folder).constData(), 0755), 0);
        const QByteArray bytes = base + (folder.isEmpty() ? name : folder + '/' + name);
        touchBytes(bytes);

        // The listing's name, joined to its folder, opens the file.
        const QString listed = folder.isEmpty() ? dir.path() : Platform::pathFromBytes(base + folder);
        // The listed folder holds just the one file made above, so the loop can take whatever File
        // entry it meets. If there were none, path would stay empty and the comparison after the
        // loop would fail.
        QString path;
        for (const Platform::FolderEntry &e : Platform::listFolderEntries(listed)) {
            if (e.kind == Platform::EntryKind::File)
                path = listed + QLatin1Char('/') + e.name;
        }
        QCOMPARE(Platform::pathBytes(path), bytes);
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("x"));

        const QString display = Platform::displayPath(path);
        QCOMPARE(display, dir.path() + QLatin1Char('/') + shown);
        QVERIFY(!Platform::hasRawBytes(display));
        // Resolving must return the very string the listing led to, raw bytes included, and not
        // just one that looks the same.
        QCOMPARE(Platform::resolvePath(display), path);
        // A relative shown path as well.
        QVERIFY(QDir::setCurrent(dir.path()));
        // A relative path is looked up from the current folder and stays relative: for the "both
        // foreign" row the result is the folder bytes, a slash and the name bytes, without the
        // test folder in front.
        QCOMPARE(Platform::pathBytes(Platform::resolvePath(shown)), folder.isEmpty() ? name : folder + '/' + name);
        // The current folder belongs to the process, and dir is deleted when the row ends, so the
        // process has to step out of it first.
        QVERIFY(QDir::setCurrent(QDir::tempPath()));
    }

    // The program's temporary files are known by name, whatever the name
    // of the file they stand in for.
    void temporaryNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<qint64>("owner");   // 0: not one
        // nameFor() puts the id of the running process into the name, and owner() has to read the
        // same id back.
        QTest::newRow("made") << TemporaryFiles::nameFor(QStringLiteral("a.txt"), 0xABCDEF) << Platform::processId();
        // 300 characters alone exceed the 255 bytes checked at the end of the test, so the name
        // has to be cut without losing the process id and the tag behind it.
        QTest::newRow("long name") << TemporaryFiles::nameFor(QString(300, QLatin1Char('x')), 1) << Platform::processId();
        // The file's own name holds dots, a dash and digits here. Only the last group before the
        // suffix, 123-00ff00, is process id and tag, so the owner is 123 and not 1.
        QTest::newRow("name with dots") << ".a.1-2.c.123-00ff00.torbalo-tmp" << qint64(123);
        // The next five rows each break one rule of the form: the leading dot, the process id, the
        // six digits of the tag, its lower case, and the suffix.
        QTest::newRow("not hidden") << "a.txt.123-abcdef.torbalo-tmp" << qint64(0);
        QTest::newRow("no pid") << ".a.txt.-abcdef.torbalo-tmp" << qint64(0);
        QTest::newRow("short tag") << ".a.txt.123-abcde.torbalo-tmp" << qint64(0);
        QTest::newRow("upper hex") << ".a.txt.123-ABCDEF.torbalo-tmp" << qint64(0);
        QTest::newRow("other suffix") << ".a.txt.123-abcdef.tmp" << qint64(0);
        QTest::newRow("plain") << "a.txt" << qint64(0);
    }
    void temporaryNames()
    {
        QFETCH(QString, name);
        QFETCH(qint64, owner);
        QCOMPARE(TemporaryFiles::owner(name), owner);
        // Zero means "not a temporary name", so both functions have to agree on every row.
        QCOMPARE(TemporaryFiles::isTemporaryName(name), owner > 0);
        // The limit counts bytes and not characters, as file systems do; 255 is the usual longest
        // name on Linux.
        QVERIFY(Platform::pathBytes(name).size() <= 255);
    }

    // Names read in pieces (a decoder fed byte by byte) come out as read whole.
    void fileNameCodecCarriesCutSequences()
    {
        // Mixes what a cut can fall into: ASCII, a three-byte and a four-byte UTF-8 sequence, two
        // bytes between them that are not valid UTF-8 there, and at the end a lead byte with
        // nothing after it.
        const QByteArray bytes("a\xE6\x97\xA5\x93\xFA\xF0\x9F\x98\x80z\xE6");
        const QString whole = QFile::decodeName(bytes);
        // File names are decoded through the locale's codec, so a decoder made from it runs the
        // installed file-name codec and keeps an unfinished sequence from one call to the next.
        QTextDecoder decoder(QTextCodec::codecForLocale());
        QString pieces;
        for (char c : bytes)
            pieces += decoder.toUnicode(&c, 1);
        // The last lead byte waits for more in the piecewise decoder.
        QCOMPARE(pieces + QFile::decodeName("\xE6"), whole);
        // Decoding loses nothing: the invalid bytes and the lone lead byte come back as they were.
        QCOMPARE(QFile::encodeName(whole), bytes);
        QCOMPARE(whole.left(2), QStringLiteral("a日"));
    }

    // A shown path that names nothing comes back unchanged, and one that
    // exists is not looked up at all.
    void resolveLeavesOtherPaths()
    {
        QTemporaryDir dir;
        touch(dir.path() + QStringLiteral("/plain.txt"));
        // The folder is missing as well as the file, so the lookup has no listing in which to
        // search for the name.
        const QString missing = dir.path() + QStringLiteral("/資料/none.txt");
        QCOMPARE(Platform::resolvePath(missing), missing);
        QCOMPARE(Platform::resolvePath(dir.path() + QStringLiteral("/plain.txt")), dir.path() + QStringLiteral("/plain.txt"));
        QCOMPARE(Platform::resolvePath(QString()), QString());
    }

    // Text is not read through the file-name codec: the "Default" encoding
    // still decodes invalid bytes as the locale's codec does.
    void textKeepsTheLocaleCodec()
    {
        // The installed file-name codec has taken the place of codecForLocale(), so code that
        // decodes text has to ask textLocaleCodec() instead.
        QVERIFY(Platform::textLocaleCodec() != QTextCodec::codecForLocale());
        QCOMPARE(TextEncoding::codecForIndex(0), Platform::textLocaleCodec());
        // mibEnum() gives the IANA number of a character set, and 106 is the one of UTF-8.
        QCOMPARE(Platform::textLocaleCodec()->mibEnum(), 106);
    }

    // Makes entries of each kind and holds both listFolderEntries() and entryKind() to the same
    // table, so the two cannot drift apart. The map is ordered by name, which makes the order of
    // the listing irrelevant.
    void listingHasEveryEntryAndItsKind()
    {
        QTemporaryDir dir;
        touch(dir.path() + QStringLiteral("/.hidden"));
        touch(dir.path() + QStringLiteral("/plain.txt"));
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("sub")));
        // A link to a folder has a kind of its own, a link to a file counts as a file, and a link
        // whose target is gone is Special like the pipe.
        QVERIFY(QFile::link(dir.path() + QStringLiteral("/sub"), dir.path() + QStringLiteral("/loop")));
        QVERIFY(QFile::link(dir.path() + QStringLiteral("/plain.txt"), dir.path() + QStringLiteral("/alias.txt")));
        QVERIFY(QFile::link(dir.path() + QStringLiteral("/none"), dir.path() + QStringLiteral("/dangling")));
        // Opening a FIFO for reading blocks until a writer comes, so it must not pass for an
        // ordinary file.
        QVERIFY(::mkfifo(QFile::encodeName(dir.path() + QStringLiteral("/pipe")).constData(), 0600) == 0);

        QMap<QString, Platform::EntryKind> kinds;
        // The folder is given with a trailing slash here and without one in foreignFileNames();
        // both forms have to work.
        for (const Platform::FolderEntry &e : Platform::listFolderEntries(dir.path() + QLatin1Char('/')))
            kinds.insert(e.name, e.kind);
        using K = Platform::EntryKind;
        const QMap<QString, K> expected{{QStringLiteral("."), K::Folder},
                                        {QStringLiteral(".."), K::Folder},
                                        {QStringLiteral(".hidden"), K::File},
                                        {QStringLiteral("plain.txt"), K::File},
                                        {QStringLiteral("sub"), K::Folder},
                                        {QStringLiteral("loop"), K::SymlinkToFolder},
                                        {QStringLiteral("alias.txt"), K::File},
                                        {QStringLiteral("dangling"), K::Special},
                                        {QStringLiteral("pipe"), K::Special}};
        QCOMPARE(kinds, expected);
        for (auto it = expected.begin(); it != expected.end(); ++it)
            QCOMPARE(Platform::entryKind(dir.path() + QLatin1Char('/') + it.key()), it.value());
        QCOMPARE(Platform::entryKind(dir.path() + QStringLiteral("/missing")), K::Missing);

        // A folder that does not exist gives an empty list, without even the "." entry.
        QVERIFY(Platform::listFolderEntries(dir.path() + QStringLiteral("/missing/")).isEmpty());
        // The callback is a request to stop. When it says yes from the start, the list is empty
        // although the folder has entries.
        QVERIFY(Platform::listFolderEntries(dir.path() + QLatin1Char('/'), [] { return true; }).isEmpty());
    }

    // Read-only is what the owner may do, not what this process may (root
    // may write anything); a missing file has no attributes.
    void attributesRecorded()
    {
        QTemporaryDir dir;
        const QString path = dir.path() + QStringLiteral("/run.sh");
        touch(path);
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        const Platform::FileAttributes saved = Platform::fileAttributes(path);
        QVERIFY(saved.valid);
        QVERIFY(!saved.readOnly());
        // Without the owner's write bit readOnly() has to be true, even when the test runs as root
        // and could still write the file.
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup));
        QVERIFY(Platform::fileAttributes(path).readOnly());
        QVERIFY(!Platform::fileAttributes(dir.path() + QStringLiteral("/missing")).valid);
    }

    // A file's new content takes its name in one step, the old file's owner,
    // mode and extended attributes with it; a link stays a link, other hard
    // links keep the old content.
    void replacementFile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("plain") << "plain";
        QTest::newRow("read-only") << "read-only";
        QTest::newRow("set-id and xattr") << "set-id and xattr";
        QTest::newRow("symbolic link") << "symbolic link";
        QTest::newRow("hard link") << "hard link";
        QTest::newRow("new") << "new";
    }
    // Prepares one kind of target, notes its metadata, writes the new content, looks at the folder
    // before and after the commit, and compares the metadata. In the "new" row there is nothing to
    // carry over, so only the content and the default mode are checked.
    void replacementFile()
    {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        const QString file = dir.path() + QStringLiteral("/a.txt");
        const QString other = dir.path() + QStringLiteral("/other.txt");
        const QByteArray name = QFile::encodeName(file);
        uint mode = 0644;
        // path is the name the replacement is asked for and file the one it has to end up at. They
        // differ only in the symbolic link row.
        QString path = file;
        if (kind != QLatin1String("new"))
            touch(file, "old\n");
        if (kind == QLatin1String("read-only")) {
            mode = 0444;
        } else if (kind == QLatin1String("set-id and xattr")) {
            mode = 02750;
            // Giving a file to another owner needs root's rights, so this row depends on the user
            // the test runs as.
            QCOMPARE(::chown(name.constData(), 65534, 65534), 0);
            if (::setxattr(name.constData(), "user.origin", "mail", 4, 0) != 0)
                QSKIP("no extended attributes on this file system");
        } else if (kind == QLatin1String("symbolic link")) {
            path = other;
            QVERIFY(QFile::link(file, other));
        } else if (kind == QLatin1String("hard link")) {
            QCOMPARE(Platform::linkFile(file, other), Platform::LinkStatus::Ok);
        }
        // Comes after chown(), because a change of owner may clear the set-group-ID bit that 02750
        // contains.
        if (kind != QLatin1String("new"))
            QCOMPARE(::chmod(name.constData(), mode), 0);
        // Taken once the preparations are done, so it holds the final mode, owner and attributes
        // that the new file must end up with.
        const Platform::FileMetadata before = Platform::fileMetadata(file);
        {
            // Lives in a block of its own, so its destructor has already run when the folder is
            // searched for leftovers.
            Platform::ReplacementFile replacement(path);
            QCOMPARE(replacement.target(), file);
            QVERIFY(replacement.write("new\n", before));
            // Written beside it under a temporary name; the name still holds the old file.
            const QStringList temporaries = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).filter(
                QStringLiteral(".torbalo-tmp"));
            QCOMPARE(temporaries.size(), 1);
            QVERIFY(TemporaryFiles::isTemporaryName(temporaries.first()));
            QCOMPARE(readFile(file), kind == QLatin1String("new") ? QByteArray() : QByteArray("old\n"));
            QVERIFY(replacement.commit());
        }
        QCOMPARE(readFile(file), QByteArray("new\n"));
        QVERIFY(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral(".torbalo-tmp")).isEmpty());
        const Platform::FileMetadata after = Platform::fileMetadata(file);
        if (kind == QLatin1String("new")) {
            // The mask can be read only by setting it, hence the second call that puts it back.
            // With a mask of 022 the expected mode is 0666 & ~022, which is 0644.
            const mode_t mask = ::umask(0);
            ::umask(mask);
            QCOMPARE(after.mode, uint(0666 & ~mask));
            return;
        }
        // Another inode shows that the name now points to a different file and that the old one
        // was not overwritten. For the same reason the second hard link still reads "old" below.
        QVERIFY(after.identity.inode != before.identity.inode);
        QCOMPARE(after.mode, mode);
        QCOMPARE(after.owner, before.owner);
        QCOMPARE(after.group, before.group);
        QCOMPARE(after.attributes, before.attributes);
        if (kind == QLatin1String("symbolic link")) {
            QVERIFY(QFileInfo(other).isSymLink());
            QCOMPARE(readFile(other), QByteArray("new\n"));
        } else if (kind == QLatin1String("hard link")) {
            QCOMPARE(readFile(other), QByteArray("old\n"));
        }
    }

    // What does not take the name leaves nothing behind, and the name as it was.
    void replacementFileFails_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("not committed") << "not committed";
        QTest::newRow("discarded") << "discarded";
        QTest::newRow("no such folder") << "no such folder";
        QTest::newRow("over a folder") << "over a folder";
    }
    // Each kind stops at another step: write() finds no folder, commit() meets a folder under the
    // name, discard() comes before commit(), or the object is destroyed without a commit.
    void replacementFileFails()
    {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        QString path = dir.path() + QStringLiteral("/a.txt");
        if (kind == QLatin1String("over a folder")) {
            // Makes a.txt itself a folder with an entry inside, so the commit finds a folder where
            // the file should go.
            QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("a.txt/inside")));
        } else if (kind == QLatin1String("no such folder")) {
            path = dir.path() + QStringLiteral("/missing/a.txt");
        } else {
            touch(path, "old\n");
        }
        {
            Platform::ReplacementFile replacement(path);
            const bool written = replacement.write("new\n", Platform::fileMetadata(path));
            // Writing succeeds even over a folder, since the content goes to a temporary file
            // beside it; the clash shows only at the commit.
            QCOMPARE(written, kind != QLatin1String("no such folder"));
            if (kind == QLatin1String("discarded"))
                replacement.discard();
            if (kind == QLatin1String("over a folder"))
                QVERIFY(!replacement.commit());
            if (kind == QLatin1String("discarded"))
                QVERIFY(!replacement.commit());
        }
        // Temporary names begin with a dot, so without QDir::Hidden a leftover would go unnoticed.
        QStringList left = QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        QCOMPARE(left, kind == QLatin1String("no such folder") ? QStringList() : QStringList{QStringLiteral("a.txt")});
        if (QFileInfo(path).isFile())
            QCOMPARE(readFile(path), QByteArray("old\n"));
    }

    // The ending .exe is dropped in upper or lower case, and a name without it stays as it is.
    void executableName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        QTest::newRow("exe") << QStringLiteral("pellack.exe") << QStringLiteral("pellack");
        QTest::newRow("upper") << QStringLiteral("dorvith.EXE") << QStringLiteral("dorvith");
        QTest::newRow("plain") << QStringLiteral("verup") << QStringLiteral("verup");
    }
    void executableName()
    {
        QFETCH(QString, name);
        QFETCH(QString, expected);
        QCOMPARE(Platform::executableName(name), expected);
    }

    // A copy in a folder of its own keeps everything there; an installed one
    // (bin/ beside share/torbalo/) follows the XDG folders.
    void appFolders_data()
    {
        QTest::addColumn<bool>("installed");
        QTest::addColumn<QString>("configHome");
        QTest::addColumn<QString>("stateHome");
        QTest::addColumn<QString>("settings");   // relative to the test folder
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("data");
        QTest::newRow("portable") << false << QString() << QString()
                                  << QStringLiteral("prefix/bin/") << QStringLiteral("prefix/bin/") << QStringLiteral("prefix/bin/");
        QTest::newRow("portable ignores XDG") << false << QStringLiteral("/xdg/config") << QStringLiteral("/xdg/state")
                                              << QStringLiteral("prefix/bin/") << QStringLiteral("prefix/bin/") << QStringLiteral("prefix/bin/");
        QTest::newRow("installed, defaults") << true << QString() << QString()
                                             << QStringLiteral("home/.config/torbalo/") << QStringLiteral("home/.local/state/torbalo/")
                                             << QStringLiteral("prefix/share/torbalo/");
        // One value ends in a slash and the other does not, yet both must give a single slash
        // before torbalo/.
        QTest::newRow("installed, XDG set") << true << QStringLiteral("@xdg/config") << QStringLiteral("@xdg/state/")
                                            << QStringLiteral("xdg/config/torbalo/") << QStringLiteral("xdg/state/torbalo/")
                                            << QStringLiteral("prefix/share/torbalo/");
        // Relative values are not XDG folders and count as unset.
        QTest::newRow("installed, XDG relative") << true << QStringLiteral("xdg/config") << QStringLiteral("xdg/state")
                                                 << QStringLiteral("home/.config/torbalo/") << QStringLiteral("home/.local/state/torbalo/")
                                                 << QStringLiteral("prefix/share/torbalo/");
    }
    // What is on disk decides: only when share/torbalo exists beside bin does the copy count as
    // installed and do the home and XDG values matter.
    void appFolders()
    {
        QFETCH(bool, installed);
        QFETCH(QString, configHome);
        QFETCH(QString, stateHome);
        QFETCH(QString, settings);
        QFETCH(QString, state);
        QFETCH(QString, data);
        QTemporaryDir dir;
        const QString root = dir.path() + QLatin1Char('/');
        QVERIFY(QDir().mkpath(root + QStringLiteral("prefix/bin")));
        if (installed)
            QVERIFY(QDir().mkpath(root + QStringLiteral("prefix/share/torbalo")));
        // "@" stands for the test folder.
        configHome.replace(QLatin1Char('@'), root);
        stateHome.replace(QLatin1Char('@'), root);
        // Home and XDG values come in as arguments, so the test leaves the process environment
        // alone. The program folder is given without a trailing slash and comes back with one.
        const Platform::AppFolders f = Platform::resolveAppFolders(
            root + QStringLiteral("prefix/bin"), root + QStringLiteral("home"), configHome, stateHome);
        QCOMPARE(f.installed, installed);
        QCOMPARE(f.program, root + QStringLiteral("prefix/bin/"));
        QCOMPARE(f.settings, root + settings);
        QCOMPARE(f.state, root + state);
        QCOMPARE(f.data, root + data);
    }

    // A first start of an installed copy makes its folders, begins with the
    // shipped settings, and reads the user's copy of a file before the shipped one.
    void installedCopyFirstStart()
    {
        QTemporaryDir dir;
        const QString root = dir.path() + QLatin1Char('/');
        QVERIFY(QDir().mkpath(root + QStringLiteral("prefix/bin")));
        QVERIFY(QDir().mkpath(root + QStringLiteral("prefix/share/torbalo/list")));
        touch(root + QStringLiteral("prefix/share/torbalo/torbalo.ini"), "[langlist]\ncpp=c\n");
        touch(root + QStringLiteral("prefix/share/torbalo/list/cpp.lst"), "shipped");
        const Platform::AppFolders f = Platform::resolveAppFolders(
            root + QStringLiteral("prefix/bin"), root + QStringLiteral("home"), QString(), QString());
        QVERIFY(f.installed);
        // The settings folder has no copy yet, so the shipped file is chosen.
        QCOMPARE(f.dataFile(QStringLiteral("list/cpp.lst")), f.data + QStringLiteral("list/cpp.lst"));

        QVERIFY(Platform::prepareAppFolders(f));
        QVERIFY(QFileInfo(f.settings).isDir());
        QVERIFY(QFileInfo(f.state).isDir());
        QFile ini(f.settings + QStringLiteral("torbalo.ini"));
        QVERIFY(ini.open(QIODevice::ReadOnly));
        QCOMPARE(ini.readAll(), QByteArray("[langlist]\ncpp=c\n"));
        // Closed so that the same object can be opened again below and read the changed content.
        ini.close();
        // The user's settings are theirs: a later start leaves them.
        touch(f.settings + QStringLiteral("torbalo.ini"), "mine");
        QVERIFY(Platform::prepareAppFolders(f));
        QVERIFY(ini.open(QIODevice::ReadOnly));
        QCOMPARE(ini.readAll(), QByteArray("mine"));

        QVERIFY(QDir().mkpath(f.settings + QStringLiteral("list")));
        touch(f.settings + QStringLiteral("list/cpp.lst"), "mine");
        QCOMPARE(f.dataFile(QStringLiteral("list/cpp.lst")), f.settings + QStringLiteral("list/cpp.lst"));
        // The choice is made for each file by itself. py.lst exists in neither place, and the
        // answer is then the shipped path, without a promise that the file is there.
        QCOMPARE(f.dataFile(QStringLiteral("list/py.lst")), f.data + QStringLiteral("list/py.lst"));

        // A folder that cannot be made is reported, not ignored.
        touch(root + QStringLiteral("blocker"));
        // blocker is a plain file, so no folder can be made below it, whatever rights the user
        // has.
        const Platform::AppFolders blocked = Platform::resolveAppFolders(
            root + QStringLiteral("prefix/bin"), root + QStringLiteral("home"),
            root + QStringLiteral("blocker/config"), QString());
        QString error;
        QVERIFY(!Platform::prepareAppFolders(blocked, &error));
        // The error text is the path of the folder that could not be made.
        QCOMPARE(error, blocked.settings);
    }

    // Arguments reach the program as they are: no shell sees them.
    void startDetachedPassesArgumentsLiterally()
    {
        QTemporaryDir dir;
        const QString out = dir.path() + QStringLiteral("/args.txt");
        const QString marker = dir.path() + QStringLiteral("/injected");
        // The blank, the semicolon and the $( ) would each mean something to a shell; if one
        // parsed this text, marker would come into being.
        const QString nasty = QStringLiteral("a b; touch ") + marker + QStringLiteral(" $(touch ") + marker + QStringLiteral(")");
        // After -c and the script, sh takes the next words as $0, $1 and $2: here "sh", nasty and
        // out. The shell does not parse the result of a quoted expansion again, so the text is
        // printed as it arrived.
        QVERIFY(Platform::startDetached(QStringLiteral("/bin/sh"),
                                        {QStringLiteral("-c"), QStringLiteral("printf '%s\\n' \"$1\" > \"$2\""),
                                         QStringLiteral("sh"), nasty, out}));
        // A detached program gives nothing to wait on, so the test watches for its output file to
        // fill, for up to ten seconds.
        QVERIFY(QTest::qWaitFor([&] { return QFileInfo(out).size() > 0; }, 10000));
        QFile f(out);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(f.readAll()), nasty + QLatin1Char('\n'));
        QVERIFY(!QFile::exists(marker));
        // A program that does not exist has to show in the return value.
        QVERIFY(!Platform::startDetached(dir.path() + QStringLiteral("/no-such-program"), {}));
    }
};

// Creates a QCoreApplication only, so these tests run without a display.
QTEST_GUILESS_MAIN(TestPlatform)
#include "tst_platform.moc"
