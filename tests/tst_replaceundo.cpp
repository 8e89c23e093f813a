/*
 * Drives the replace and its undo inside the test process, without the command line program. A
 * ReplaceRun writes the files, their numbered backups and a journal holding a digest of each file
 * before and after; UndoRun::undo reads that journal, restores the files whose content still fits,
 * and marks the journal so that the run cannot be undone twice. The tests put obstacles between
 * the two steps, such as edits, lost backups, a full disk or a killed run, and compare whole
 * folders byte for byte. Others feed the parser journals in both formats, the older tabbed one and
 * JSON lines, whole, torn or damaged.
 */
#include "documentfixtures.h"
#include "replacefixtures.h"
#include "filesizelimit.h"
#include "platform/filenames.h"
#include "platform/platform.h"
#include "replace/replacemessages.h"
#include "replace/replacejournal.h"
#include "replace/replacerun.h"
#include "replace/undomessages.h"
#include "replace/undorun.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

using namespace DocumentFixtures;

namespace {

// Every file under folder (backups included) with its bytes, by path
// relative to folder.
QMap<QString, QByteArray> snapshot(const QString &folder)
{
    // A QMap keeps its keys sorted, so two snapshots can be compared without regard to the order
    // in which the folder is read.
    QMap<QString, QByteArray> files;
    // Hidden files are taken in because the temporary files of a run begin with a dot; one left
    // behind would make the snapshots differ.
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files.insert(QDir(folder).relativeFilePath(path), readBytes(path));
    }
    return files;
}

// A tree of files in every encoding, each with hits for /foo/bar/, and the
// results that name them.
struct Tree {
    QString root;
    // In the order the files were added, so a test can pick one by its index.
    QVector<ResultFile> results;
    QMap<QString, QByteArray> before;   // snapshot before the replace
};

// Writes one file below the root and adds its entry to the results. The keys of hits are line
// numbers, and the map hands them out in ascending order, as a search would list them.
void addFile(Tree &tree, const QString &relative, const QByteArray &bytes, const QMap<int, QString> &hits)
{
    const QString path = tree.root + QLatin1Char('/') + relative;
    QDir().mkpath(QFileInfo(path).absolutePath());
    writeBytes(path, bytes);
    ResultFile file{path, {}};
    for (auto it = hits.constBegin(); it != hits.constEnd(); ++it)
        file.hits.append(ResultHit{it.key(), 1, it.value(), true});
    tree.results.append(file);
}

// Builds the tree, with its root still absent when it is called. The log folder of the tests lies
// beside the root and not in it, so snapshots see the documents and backups but no journals.
Tree makeTree(const QString &root)
{
    Tree tree;
    tree.root = root;
    int n = 0;
    // Starts at 1, which leaves out the encoding with the value 0.
    for (int e = 1; e < TextEncoding::EncodingCount; ++e) {
        // An encoding that has a byte order mark gets two files, one without it and one with it;
        // any other gets one.
        for (int bom = 0; bom < (hasBom(Encoding(e)) ? 2 : 1); ++bom) {
            // The running number also decides whether the text ends with a line break and which of
            // three folders the file goes to. Number 4, for instance, becomes d1/f4.txt without a
            // last break, and number 5 becomes d2/f5.txt with one.
            const ReplaceFixtures::Fixture f = ReplaceFixtures::make(Encoding(e), bom, n % 2);
            addFile(tree, QStringLiteral("d%1/f%2.txt").arg(n % 3).arg(n), f.original, f.hits);
            ++n;
        }
    }
    addFile(tree, QStringLiteral("plain.txt"), "foo one\nkeep\nfoo two\n", {{1, "foo one"}, {3, "foo two"}});
    // Taken after the last file is written and before a replace, so this is the state a complete
    // undo has to reach.
    tree.before = snapshot(root);
    return tree;
}

// count files f00.txt, f01.txt, ... in folder holding "foo", and their hits.
QVector<ResultFile> fooFiles(const QString &folder, int count, QStringList &paths)
{
    QVector<ResultFile> results;
    for (int i = 0; i < count; ++i) {
        // The number is padded to two digits, so 7 gives f07.txt. The paths are appended in step
        // with the results, which lets a test go through the files without taking the results
        // apart.
        const QString path = folder + QStringLiteral("/f%1.txt").arg(i, 2, 10, QLatin1Char('0'));
        writeBytes(path, "foo\n");
        paths << path;
        results.append({path, {{1, 1, "foo", true}}});
    }
    return results;
}

// The two lists belong together by position: the first search text is replaced by the first
// replacement. Backups are left at their default, which is to make them; runWithoutBackups
// switches them off.
ReplaceOptions fooBar()
{
    ReplaceOptions o;
    o.searchlist = QStringList{QStringLiteral("foo")};
    o.replacelist = QStringList{QStringLiteral("bar")};
    return o;
}

// Replaces with the run's journal in logFolder; returns its name.
QString replaceAndRecord(const QVector<ResultFile> &results, const QString &logFolder,
                         const ReplaceOptions &options = fooBar())
{
    // Works on a copy, so the caller's options keep their own journal folder. The callers do not
    // create logFolder first; the run has to do that.
    ReplaceOptions o = options;
    o.journalFolder = logFolder;
    ReplaceRun run(o);
    return run.run(results).journal;
}

// Gives one string per skipped file, its name and the number of the problem, such as "a.txt 0".
// Some tests compare the number as a literal, where 0 is a file changed since the replace, so a
// new order of the UndoProblem values would break them.
QStringList problems(const UndoSummary &summary)
{
    QStringList out;
    for (const UndoSummary::Entry &e : summary.skipped)
        out << QStringLiteral("%1 %2").arg(QFileInfo(e.path).fileName()).arg(int(e.problem));
    return out;
}

} // namespace

// Each test works in its own temporary folder, so no journal, lock or backup of one can reach
// another. Most go the same way: write files, replace with a journal, disturb something, undo, and
// compare the bytes.
class TestReplaceUndo : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Both steps come before the first test, because the tests use documents in the Japanese
        // encodings and file names in Shift-JIS and EUC-JP.
        TextEncoding::initJapaneseCodecs();
        // Names that are not UTF-8 keep their bytes, as in the program.
        Platform::installFileNameCodec();
    }

    // The whole tree comes back byte for byte, backups gone, except the one
    // file edited after the run: it keeps the edit and its backup, and the
    // summary names it.
    void undoRestoresAllButEdited()
    {
        QTemporaryDir dir;
        const Tree tree = makeTree(dir.path() + QStringLiteral("/tree"));
        const QString log = dir.path() + QStringLiteral("/log");
        const QString journal = replaceAndRecord(tree.results, log);
        QVERIFY(!journal.isEmpty());
        QCOMPARE(ReplaceJournal::latest(log), journal);
        // Makes sure that the replace did change the tree; otherwise a later match with the first
        // snapshot would prove nothing about the undo.
        QVERIFY(snapshot(tree.root) != tree.before);

        const QString edited = tree.results.at(2).path;
        QFile f(edited);
        // Adds raw bytes, whatever the encoding of the document. For the undo it counts that the
        // content is no longer what the replace wrote, not whether it is still good text.
        QVERIFY(f.open(QIODevice::Append));
        f.write("edited\n");
        f.close();
        const QByteArray editedBytes = readBytes(edited);

        const UndoSummary s = UndoRun::undo(journal);
        QCOMPARE(int(s.status), int(UndoSummary::Status::Done));
        // The summary counts every file of the run, also the one that stays as it is, so the
        // restored ones are one fewer.
        QCOMPARE(s.files, tree.results.size());
        QCOMPARE(s.restored.size(), tree.results.size() - 1);
        QCOMPARE(problems(s), QStringList{QFileInfo(edited).fileName() + QStringLiteral(" 0")});
        QVERIFY(!s.complete());

        // The expected folder is the old one with two changes: the edited file keeps its new
        // bytes, and its original stands beside it as .bak.1. Any other backup still there would
        // be a key too many.
        QMap<QString, QByteArray> want = tree.before;
        const QString rel = QDir(tree.root).relativeFilePath(edited);
        const QByteArray editedOriginal = want.value(rel);
        want[rel] = editedBytes;
        want[rel + QStringLiteral(".bak.1")] = editedOriginal;
        const QMap<QString, QByteArray> got = snapshot(tree.root);
        // Names first, bytes after: a file too many or missing is reported as such, and the loop
        // can then name the one file whose content differs.
        QCOMPARE(got.keys(), want.keys());
        for (auto it = want.constBegin(); it != want.constEnd(); ++it)
            QVERIFY2(got.value(it.key()) == it.value(), qPrintable(it.key()));

        // The report starts with how many files came back out of how many, followed by the header
        // for the skipped ones and one indented line with path and reason. There is no line break
        // at its end.
        QCOMPARE(UndoMessages::summaryText(s, -1),
                 UndoMessages::restored().arg(s.restored.size()).arg(s.files) + QLatin1Char('\n')
                     + UndoMessages::skippedHeader().arg(1) + QStringLiteral("\n  ") + edited
                     + QStringLiteral(": 置換の後で変更されています"));
    }

    // The second undo of a run is refused and changes nothing.
    void secondUndoRefused()
    {
        QTemporaryDir dir;
        const Tree tree = makeTree(dir.path() + QStringLiteral("/tree"));
        const QString journal = replaceAndRecord(tree.results, dir.path() + QStringLiteral("/log"));
        QVERIFY(UndoRun::undo(journal).complete());
        // Equal snapshots also mean that the backups are gone, since they would appear as extra
        // files.
        QCOMPARE(snapshot(tree.root), tree.before);

        // Replaced again by hand: a second undo must not take it back.
        writeBytes(tree.results.at(0).path, "changed since\n");
        // The file was changed by hand in between, so a second undo that did write something would
        // be seen here as well as in the status.
        const UndoSummary again = UndoRun::undo(journal);
        QCOMPARE(int(again.status), int(UndoSummary::Status::AlreadyUndone));
        // The refusal hands back the time of the first undo, read from the journal, so that it can
        // be shown to the user.
        QVERIFY(again.undoneAt.isValid());
        QVERIFY(again.restored.isEmpty());
        QCOMPARE(readBytes(tree.results.at(0).path), QByteArray("changed since\n"));
        QVERIFY(UndoMessages::summaryText(again, -1).contains(QStringLiteral("二度は戻せません")));
    }

    // What stands in the way of one file leaves that file as it is, names
    // it and why, and the other files are restored all the same.
    void obstacles_data()
    {
        // The text doubles as the key on which obstacles() chooses what to spoil, so a new row
        // needs a branch there with exactly the same words.
        QTest::addColumn<QString>("obstacle");
        QTest::addColumn<int>("problem");   // -1: restored
        QTest::newRow("backup missing") << "backup missing" << int(UndoProblem::BackupMissing);
        QTest::newRow("backup changed") << "backup changed" << int(UndoProblem::BackupChanged);
        QTest::newRow("file removed") << "file removed" << int(UndoProblem::Missing);
        QTest::newRow("file read-only") << "file read-only" << int(UndoProblem::ReadOnly);
        QTest::newRow("file now a folder") << "file now a folder" << int(UndoProblem::NotAFile);
        QTest::newRow("no backup made") << "no backup made" << int(UndoProblem::NoBackup);
        QTest::newRow("restored by hand") << "restored by hand" << -1;
    }
    // File a gets the obstacle and b stays untouched as the control. The outcome for b is the same
    // in every row, which shows that trouble with one file does not stop the undo of the others.
    void obstacles()
    {
        QFETCH(QString, obstacle);
        QFETCH(int, problem);
        QTemporaryDir dir;
        const QString a = dir.path() + QStringLiteral("/a.txt");
        const QString b = dir.path() + QStringLiteral("/b.txt");
        writeBytes(a, "foo a\n");
        writeBytes(b, "foo b\n");
        const QVector<ResultFile> results{{a, {{1, 1, "foo a", true}}}, {b, {{1, 1, "foo b", true}}}};
        const QString journal = replaceAndRecord(results, dir.path() + QStringLiteral("/log"));
        QCOMPARE(readBytes(a), QByteArray("bar a\n"));
        const QString backup = a + QStringLiteral(".bak.1");
        if (obstacle == QLatin1String("backup missing")) {
            QVERIFY(QFile::remove(backup));
        } else if (obstacle == QLatin1String("backup changed")) {
            writeBytes(backup, "someone else's\n");
        } else if (obstacle == QLatin1String("file removed")) {
            QVERIFY(QFile::remove(a));
        } else if (obstacle == QLatin1String("file read-only")) {
            // Just the file loses its write permission, not the folder. A rename over it would
            // still be possible, so the undo has to look at the file's own permission.
            QVERIFY(QFile::setPermissions(a, QFile::ReadOwner));
        } else if (obstacle == QLatin1String("file now a folder")) {
            QVERIFY(QFile::remove(a));
            QVERIFY(QDir().mkdir(a));
        } else if (obstacle == QLatin1String("no backup made")) {
            // Rewrites the journal so that the record of a names no backup, as in a run that made
            // none. The backup file itself stays on disk, which shows that the undo goes by the
            // record and does not look for a likely file.
            ReplaceJournal j;
            QCOMPARE(int(ReplaceJournal::load(journal, j)), int(ReplaceJournal::LoadStatus::Ok));
            // Records are in the order the writes happened, which the
            // writer threads decide.
            for (ReplaceJournal::FileWrite &w : j.files) {
                if (w.path == a)
                    w.backup.clear();
            }
            QVERIFY(j.save(journal));
        } else if (obstacle == QLatin1String("restored by hand")) {
            // An undo cut short after this file.
            QVERIFY(QFile::remove(a));
            // The old file had to be removed first, as QFile::copy does not overwrite. Now a
            // already has its original content while its backup is still there; the undo has to
            // count it as restored and clear the backup away.
            QVERIFY(QFile::copy(backup, a));
        }
        // Taken after the obstacle is in place, since that is the state the undo must leave
        // behind. For a removed file or a folder there are no bytes to compare.
        const QByteArray aBefore = QFileInfo(a).isFile() ? readBytes(a) : QByteArray();
        const QByteArray backupBefore = readBytes(backup);

        const UndoSummary s = UndoRun::undo(journal);
        QCOMPARE(int(s.status), int(UndoSummary::Status::Done));
        QCOMPARE(readBytes(b), QByteArray("foo b\n"));
        QVERIFY(!QFileInfo::exists(b + QStringLiteral(".bak.1")));
        // The row without a problem ends here: a is back and its backup gone, so the checks for a
        // skipped file do not apply.
        if (problem < 0) {
            QVERIFY(s.complete());
            QCOMPARE(readBytes(a), QByteArray("foo a\n"));
            QVERIFY(!QFileInfo::exists(backup));
            return;
        }
        QCOMPARE(s.restored, QStringList{b});
        QCOMPARE(s.skipped.size(), 1);
        QCOMPARE(s.skipped.at(0).path, a);
        QCOMPARE(int(s.skipped.at(0).problem), problem);
        QVERIFY(!UndoMessages::problemText(s.skipped.at(0)).isEmpty());
        // Skipped for the rows in which a is missing or has become a folder.
        if (QFileInfo(a).isFile())
            QCOMPARE(readBytes(a), aBefore);
        // A backup the undo did not use is not its to remove.
        QCOMPARE(readBytes(backup), backupBefore);
    }

    // A run made without backups says so in its journal, and its undo says
    // it cannot restore those files instead of pretending.
    void runWithoutBackups()
    {
        QTemporaryDir dir;
        const QString a = dir.path() + QStringLiteral("/a.txt");
        writeBytes(a, "foo\n");
        ReplaceOptions o = fooBar();
        // Without backups the old bytes are stored nowhere; the journal holds digests of them,
        // from which a file can be recognised but not rebuilt.
        o.write.backup = false;
        const QString journal = replaceAndRecord({{a, {{1, 1, "foo", true}}}}, dir.path() + QStringLiteral("/log"), o);
        // The list takes in files alone, so the log folder in the same place does not disturb it.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("a.txt")});
        ReplaceJournal recorded;
        QCOMPARE(int(ReplaceJournal::load(journal, recorded)), int(ReplaceJournal::LoadStatus::Ok));
        QCOMPARE(recorded.files.size(), 1);
        // An empty backup field is how a record says that no backup was made. The digests before
        // and after are there all the same.
        QCOMPARE(recorded.files.at(0).backup, QString());
        QCOMPARE(recorded.files.at(0).before, ReplaceJournal::digest("foo\n"));
        QCOMPARE(recorded.files.at(0).after, ReplaceJournal::digest("bar\n"));

        const UndoSummary s = UndoRun::undo(journal);
        // The file still has the content the replace wrote, so the missing backup is the one
        // reason left for skipping it.
        QCOMPARE(problems(s), QStringList{QStringLiteral("a.txt %1").arg(int(UndoProblem::NoBackup))});
        QCOMPARE(readBytes(a), QByteArray("bar\n"));
        QCOMPARE(UndoMessages::problemText(s.skipped.at(0)), QStringLiteral("バックアップを作らずに置換したので戻せません"));
    }

    // Every file of the run edited since: nothing restored, and the journal
    // stays open so that the undo can be tried again.
    void nothingRestoredLeavesJournalOpen()
    {
        QTemporaryDir dir;
        const QString a = dir.path() + QStringLiteral("/a.txt");
        writeBytes(a, "foo\n");
        const QString journal = replaceAndRecord({{a, {{1, 1, "foo", true}}}}, dir.path() + QStringLiteral("/log"));
        writeBytes(a, "edited\n");
        const UndoSummary first = UndoRun::undo(journal);
        QVERIFY(first.restored.isEmpty());
        // With nothing restored, the journal must not be marked as undone; a mark here would make
        // the second undo below end as AlreadyUndone.
        QCOMPARE(problems(first), QStringList{QStringLiteral("a.txt 0")});
        // The same bytes the replace wrote, but with a new modification time. That the next undo
        // accepts them shows that it compares content and not time.
        writeBytes(a, "bar\n");   // the edit taken back
        const UndoSummary second = UndoRun::undo(journal);
        QVERIFY(second.complete());
        QCOMPARE(readBytes(a), QByteArray("foo\n"));
    }

    // A file the results name twice is written twice, with one backup (of
    // the content before the run), which the undo puts back.
    void fileWrittenTwice()
    {
        QTemporaryDir dir;
        const QString a = dir.path() + QStringLiteral("/a.txt");
        const QString b = dir.path() + QStringLiteral("/b.txt");
        writeBytes(a, "foo 1\nfoo 2\n");
        writeBytes(b, "foo\n");
        const QVector<ResultFile> results{
            {a, {{1, 1, "foo 1", true}}}, {b, {{1, 1, "foo", true}}}, {a, {{2, 1, "foo 2", true}}}};
        const QString journal = replaceAndRecord(results, dir.path() + QStringLiteral("/log"));
        // Just the first write makes a backup. A second one would hold "bar 1" and "foo 2", a
        // state the user never had before the run.
        QVERIFY(QFileInfo::exists(a + QStringLiteral(".bak.1")));
        QVERIFY(!QFileInfo::exists(a + QStringLiteral(".bak.2")));
        const UndoSummary s = UndoRun::undo(journal);
        QVERIFY(s.complete());
        // Counts files and not writes: three entries in the results, but two files. To restore a,
        // the undo has to accept the content after the second write and put back the content
        // before the first.
        QCOMPARE(s.files, 2);
        QStringList restored = s.restored;
        // Sorted because the order of the records, and so of the restored files, is decided by the
        // writer threads.
        restored.sort();
        QCOMPARE(restored, (QStringList{a, b}));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), (QStringList{QStringLiteral("a.txt"), QStringLiteral("b.txt")}));
        QCOMPARE(readBytes(a), QByteArray("foo 1\nfoo 2\n"));
    }

    // A restored file keeps the permissions it has (an executable script
    // stays one), and a backup folder the run made goes with its backups.
    void permissionsKeptBackupFolderRemoved()
    {
        QTemporaryDir dir;
        const QString script = dir.path() + QStringLiteral("/run.sh");
        const QString secret = dir.path() + QStringLiteral("/secret.txt");
        writeBytes(script, "#!/bin/sh\necho foo\n");
        writeBytes(secret, "foo\n");
        // Mode 0754 for the script and 0600 for the other file, two values that differ for owner,
        // group and others, so that default permissions given to both would be noticed.
        const QFile::Permissions exec = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                        | QFile::ExeGroup | QFile::ReadOther;
        const QFile::Permissions own = QFile::ReadOwner | QFile::WriteOwner;
        QVERIFY(QFile::setPermissions(script, exec));
        QVERIFY(QFile::setPermissions(secret, own));
        ReplaceOptions o = fooBar();
        // A relative name is taken from the folder of the replaced file, so the backups go to bak
        // beside the two files.
        o.write.backupFolder = QStringLiteral("bak");
        const QString journal =
            replaceAndRecord({{script, {{2, 1, "echo foo", true}}}, {secret, {{1, 1, "foo", true}}}},
                             dir.path() + QStringLiteral("/log"), o);
        QVERIFY(QFileInfo::exists(dir.path() + QStringLiteral("/bak/run.sh.bak.1")));
        QVERIFY(UndoRun::undo(journal).complete());
        QCOMPARE(readBytes(script), QByteArray("#!/bin/sh\necho foo\n"));
        // The mask leaves out the bits 0x0700, in which QFileInfo reports the rights of the
        // current user; setPermissions was not given them.
        QCOMPARE(QFileInfo(script).permissions() & 0x7077, exec & 0x7077);
        QCOMPARE(QFileInfo(secret).permissions() & 0x7077, own & 0x7077);
        // The folder did not exist before the run, so a tree as it was before must not contain it,
        // not even empty.
        QVERIFY(!QFileInfo::exists(dir.path() + QStringLiteral("/bak")));
    }

    // Names a record must escape: each file is still one record, and is
    // found again. (Names with control characters never reach a journal:
    // the replace refuses them.)
    void awkwardNames_data()
    {
        // Names that look like escapes but are not. In the first, a backslash and the letter n are
        // two characters and must not come back as a line break; in the last, %0A is part of the
        // name and not the form in which a result text shows a line break.
        QTest::addColumn<QString>("name");
        QTest::newRow("backslash") << "back\\slash\\n.txt";
        QTest::newRow("ideographic space") << QStringLiteral("全角\u3000空白.txt");
        QTest::newRow("percent escape look-alike") << "new%0Aline.txt";
    }
    void awkwardNames()
    {
        QFETCH(QString, name);
        QTemporaryDir dir;
        const QString path = dir.path() + QLatin1Char('/') + name;
        writeBytes(path, "foo\n");
        const QString journal = replaceAndRecord({{path, {{1, 1, "foo", true}}}}, dir.path() + QStringLiteral("/log"));
        QCOMPARE(readBytes(path), QByteArray("bar\n"));
        QFile f(journal);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // If a name had broken a record in two, there would be more pieces here than the four
        // expected.
        const QList<QByteArray> records = f.readAll().split('\n');
        QCOMPARE(records.size(), 4);   // header, file, end and the empty rest after the last line break
        const QJsonObject record = QJsonDocument::fromJson(records.at(1)).object();
        QCOMPARE(record.value(QLatin1String("record")).toString(), QStringLiteral("file"));
        // The JSON reader undoes the escaping, so the path must come out as it went in.
        QCOMPARE(record.value(QLatin1String("path")).toString(), path);

        const UndoSummary s = UndoRun::undo(journal);
        QVERIFY(s.complete());
        QCOMPARE(s.restored, QStringList{path});
        QCOMPARE(readBytes(path), QByteArray("foo\n"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{name});
    }

    // Run as root on another user's file: the replaced file stays that
    // user's, with its attribute, and the undo gives back the old file
    // itself (owner, attribute and time).
    void ownerKeptThroughReplaceAndUndo()
    {
        // Just root may give a file to another user, so the test is skipped for anyone else
        // instead of failing.
        if (::geteuid() != 0)
            QSKIP("giving a file to another user needs root");
        QTemporaryDir dir;
        const QString a = dir.path() + QStringLiteral("/a.txt");
        writeBytes(a, "foo\n");
        const QByteArray name = QFile::encodeName(a);
        QCOMPARE(::chown(name.constData(), 65534, 65534), 0);
        QCOMPARE(::chmod(name.constData(), 0640), 0);
        // The 4 is the length of "mail" without its closing zero, and that is also how the value
        // is compared below. Not every file system takes such attributes, hence the second way to
        // skip.
        if (::setxattr(name.constData(), "user.origin", "mail", 4, 0) != 0)
            QSKIP("no extended attributes on this file system");
        // Remembers which file this is, beyond its path and content, so that the end of the test
        // can tell the old file from a new one with the same bytes.
        const Platform::FileIdentity original = Platform::fileIdentity(a);
        const QString journal = replaceAndRecord({{a, {{1, 1, "foo", true}}}}, dir.path() + QStringLiteral("/log"));
        QCOMPARE(readBytes(a), QByteArray("bar\n"));
        // The replaced file has new content but must look the same from outside: owner, group,
        // mode and attribute are carried over, although root did the writing.
        const Platform::FileMetadata replaced = Platform::fileMetadata(a);
        QCOMPARE(replaced.owner, 65534u);
        QCOMPARE(replaced.group, 65534u);
        QCOMPARE(replaced.mode, 0640u);
        QVERIFY(replaced.attributes.contains({QByteArray("user.origin"), QByteArray("mail")}));

        QVERIFY(UndoRun::undo(journal).complete());
        QCOMPARE(readBytes(a), QByteArray("foo\n"));
        // The undo moves the backup back instead of copying its content, so the very file from
        // before the run is in place again and has its old properties without their being set
        // anew.
        QCOMPARE(Platform::fileIdentity(a), original);
        const Platform::FileMetadata restored = Platform::fileMetadata(a);
        QCOMPARE(restored.owner, 65534u);
        QVERIFY(restored.attributes.contains({QByteArray("user.origin"), QByteArray("mail")}));
    }

    // A record that cannot be written (a full disk) stops the run before
    // the next file: every file written has its record, none past the
    // failure is touched, the run says so, and its undo restores them all.
    void fullJournalStopsTheRun()
    {
        QTemporaryDir dir;
        QStringList paths;
        const QVector<ResultFile> results = fooFiles(dir.path(), 40, paths);
        ReplaceOptions o = fooBar();
        o.journalFolder = dir.path() + QStringLiteral("/log");
        // Declared outside the block, so that the checks and the undo below run after the limit on
        // file size has been lifted.
        ReplaceSummary summary;
        {
            // Room for the journal's header and a few records; the files
            // themselves stay far below it.
            FileSizeLimit limit(1500);
            QVERIFY(limit.isActive());
            ReplaceRun run(o);
            summary = run.run(results);
        }
        QVERIFY(summary.journalFailed);
        // The message names the journal folder and how many files were not dealt with, which is
        // the 40 of the run less those done.
        QVERIFY(ReplaceMessages::summaryText(summary, -1)
                    .contains(ReplaceMessages::journalFailed().arg(o.journalFolder).arg(40 - summary.filesDone)));
        ReplaceJournal journal;
        // The journal still loads after the failed write. It has no end record, and that is what
        // finished tells.
        QCOMPARE(int(ReplaceJournal::load(summary.journal, journal)), int(ReplaceJournal::LoadStatus::Ok));
        QVERIFY(!journal.finished);
        // Some records but not all 40, or the limit would not have struck in the middle of the run
        // and the test would show nothing.
        QVERIFY(journal.files.size() > 0);
        QVERIFY(journal.files.size() < 40);
        // Which files were written depends on the threads, so it is taken from the journal and not
        // from the order of the names.
        QSet<QString> recorded;
        for (const ReplaceJournal::FileWrite &w : journal.files)
            recorded.insert(w.path);
        // As many files written as recorded, and by the loop below the very same ones. This holds
        // because a record is written before its file is touched, so no replaced file can be
        // without one.
        QCOMPARE(summary.filesWritten, recorded.size());
        for (const QString &path : paths)
            QCOMPARE(readBytes(path), recorded.contains(path) ? QByteArray("bar\n") : QByteArray("foo\n"));

        const UndoSummary undone = UndoRun::undo(summary.journal);
        // The two flags answer different questions: complete() says that each recorded file was
        // restored, unfinished that the run itself did not reach its end. Here both are true.
        QVERIFY2(undone.complete(), qPrintable(UndoMessages::summaryText(undone, -1)));
        QVERIFY(undone.unfinished);
        QVERIFY(UndoMessages::summaryText(undone, -1).startsWith(UndoMessages::unfinished()));
        for (const QString &path : paths)
            QCOMPARE(readBytes(path), QByteArray("foo\n"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 40);
    }

    // An undo that cannot record itself (a full disk) says so and leaves the
    // journal whole. The mark went through QSaveFile, whose commit put an
    // empty journal in its place on a full disk.
    void undoMarkOnFullDiskKeepsJournal()
    {
        QTemporaryDir dir;
        QStringList paths;
        const QVector<ResultFile> results = fooFiles(dir.path(), 20, paths);
        const QString log = dir.path() + QStringLiteral("/log");
        const QString journal = replaceAndRecord(results, log);
        const QByteArray written = readBytes(journal);
        // The journal is more than twice as long as the limit set below, so neither a line added
        // at its end nor a full new copy can be written.
        QVERIFY(written.size() > 2048);
        UndoSummary s;
        {
            // The files' backups go back by rename; only the mark needs room.
            FileSizeLimit limit(1024);
            QVERIFY(limit.isActive());
            s = UndoRun::undo(journal);
        }
        // The status tells of the missing mark, but the files did come back, and the summary lists
        // them all the same.
        QCOMPARE(int(s.status), int(UndoSummary::Status::MarkFailed));
        QCOMPARE(s.restored.size(), 20);
        QVERIFY(UndoMessages::summaryText(s, -1).endsWith(UndoMessages::markFailed().arg(journal)));
        for (const QString &path : paths)
            QCOMPARE(readBytes(path), QByteArray("foo\n"));
        // The same bytes as before the attempt: no part of a mark at the end and no shortened
        // journal.
        QCOMPARE(readBytes(journal), written);
        // The journal and the lock file and nothing else, so no temporary file stays in the log
        // folder either.
        QCOMPARE(QDir(log).entryList(QDir::Files | QDir::Hidden),
                 (QStringList{QFileInfo(journal).fileName(), QStringLiteral("replace.lock")}));
        // Once there is room, the undo is tried again and recorded.
        s = UndoRun::undo(journal);
        // The files were restored by the first attempt and hold their original content already.
        // The undo accepts that, so it is complete and this time the mark is written.
        QVERIFY(s.complete());
        ReplaceJournal marked;
        QCOMPARE(int(ReplaceJournal::load(journal, marked)), int(ReplaceJournal::LoadStatus::Ok));
        QVERIFY(marked.undoneAt.isValid());
    }

    // A run killed midway left a journal without its end: a file replaced,
    // one recorded but not yet replaced (its backup made), and a temporary
    // file. The window is told, and the undo takes that run, not the older
    // one before it, and leaves the tree as before the run.
    void killedRunIsUndone()
    {
        QTemporaryDir dir;
        const QString log = dir.path() + QStringLiteral("/log");
        const QString a = dir.path() + QStringLiteral("/a.txt");
        const QString b = dir.path() + QStringLiteral("/b.txt");
        const QString older = dir.path() + QStringLiteral("/older.txt");
        writeBytes(older, "foo\n");
        // This run ended as it should. It is there to be left alone: the undo must pick the
        // interrupted run and not this one.
        const QString olderJournal = replaceAndRecord({{older, {{1, 1, "foo", true}}}}, log);
        QVERIFY(!olderJournal.isEmpty());
        // A journal with its end record is not an interrupted run, although it has not been
        // undone.
        QVERIFY(UndoRun::interruptedRun(log).isEmpty());

        writeBytes(a, "foo a\n");
        writeBytes(b, "foo b\n");
        // Newer by name than the older run, as a later run's journal is.
        QTest::qWait(5);
        const QString journal =
            replaceAndRecord({{a, {{1, 1, "foo a", true}}}, {b, {{1, 1, "foo b", true}}}}, log);
        // As the kill left it: no end, b back as before with its backup.
        QByteArray text = readBytes(journal);
        // The search starts before the closing line break and so finds the break in front of the
        // last line. In "A\nend\n", with 6 bytes, it starts at 4, finds 1 and keeps the first 2
        // bytes, "A\n".
        text.truncate(text.lastIndexOf('\n', text.size() - 2) + 1);
        QVERIFY(!text.contains("\"end\""));
        writeBytes(journal, text);
        // First the backup goes back over b, then it is made again as a link to b. This is the
        // moment after the backup was made and before the new content was put in place.
        QVERIFY(Platform::replaceFile(b + QStringLiteral(".bak.1"), b));
        QCOMPARE(Platform::linkFile(b, b + QStringLiteral(".bak.1")), Platform::LinkStatus::Ok);
        // A temporary file as the run leaves it beside a.txt when it is killed: hidden, named
        // after the file, with half-written content. The undo is expected to remove it.
        const QString temp = dir.path() + QStringLiteral("/.a.txt.4999999-abcdef.torbalo-tmp");
        writeBytes(temp, "bar");
        QCOMPARE(ReplaceJournal::latest(log), journal);

        ReplaceJournal interrupted;
        // Gives the path of the journal and also fills in the journal itself, from which the
        // question to the user is built.
        QCOMPARE(UndoRun::interruptedRun(log, &interrupted), journal);
        QVERIFY(!interrupted.finished);
        QVERIFY(UndoMessages::confirmText(interrupted).startsWith(UndoMessages::unfinished()));
        {
            // While a run holds the folder, the journal is its own.
            Platform::FileLock busy(ReplaceJournal::lockPath(log));
            // While the lock is held, the missing end just means that the run is still going on,
            // so nothing is reported and an undo is turned away as busy. Both holders are in this
            // process, so the lock has to keep them apart here too.
            QVERIFY(busy.tryLock());
            QVERIFY(UndoRun::interruptedRun(log).isEmpty());
            QCOMPARE(int(UndoRun::undo(journal).status), int(UndoSummary::Status::Busy));
        }

        // The journal is chosen by latest(), as an undo without a name would do it.
        const UndoSummary s = UndoRun::undo(ReplaceJournal::latest(log));
        QVERIFY2(s.complete(), qPrintable(UndoMessages::summaryText(s, -1)));
        QVERIFY(s.unfinished);
        QCOMPARE(readBytes(a), QByteArray("foo a\n"));
        QCOMPARE(readBytes(b), QByteArray("foo b\n"));
        // The older run stays in force: its file keeps the replaced text and, in the list below,
        // its backup.
        QCOMPARE(readBytes(older), QByteArray("bar\n"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                 (QStringList{QStringLiteral("a.txt"), QStringLiteral("b.txt"), QStringLiteral("older.txt"),
                              QStringLiteral("older.txt.bak.1")}));
        // Once undone, the run no longer counts as interrupted, although its journal still has no
        // end record.
        QVERIFY(UndoRun::interruptedRun(log).isEmpty());
    }

    // A journal names the backup to restore from; the undo uses only a name
    // that is one of that file's backups under the run's backup rule, and
    // never overwrites a file with another's content or removes the other.
    void foreignBackupRefused_data()
    {
        // The backup line gives the rule's name and then its folder, which is empty when backups
        // lie beside the file. That is why sub/victim.txt.bak.1 is refused under the empty folder
        // and accepted under sub.
        QTest::addColumn<QString>("rule");     // the journal's backup line; empty: an older journal without
        QTest::addColumn<QString>("backup");   // relative to the test folder
        QTest::addColumn<bool>("used");
        QTest::newRow("another file") << "backup\tnumbered\t" << "other.txt" << false;
        QTest::newRow("another's backup") << "backup\tnumbered\t" << "other.txt.bak.1" << false;
        QTest::newRow("outside the rule's folder") << "backup\tnumbered\t" << "sub/victim.txt.bak.1" << false;
        QTest::newRow("in the rule's folder") << "backup\tnumbered\tsub" << "sub/victim.txt.bak.1" << true;
        // Without a backup line there is no folder to check against, so any folder is accepted.
        // The file name must still be that of a backup of victim.txt, as the next row shows.
        QTest::newRow("older journal, any folder") << QString() << "sub/victim.txt.bak.1" << true;
        QTest::newRow("older journal, another file") << QString() << "other.txt" << false;
        QTest::newRow("not a number") << "backup\tnumbered\t" << "victim.txt.bak.x" << false;
    }
    void foreignBackupRefused()
    {
        QFETCH(QString, rule);
        QFETCH(QString, backup);
        QFETCH(bool, used);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("sub")));
        const QString victim = dir.path() + QStringLiteral("/victim.txt");
        const QString source = dir.path() + QLatin1Char('/') + backup;
        writeBytes(victim, "precious\n");
        writeBytes(source, "old victim\n");
        // The journal is written by hand in the tabbed format, since a real run would not record a
        // backup that breaks its own rule.
        QByteArray text = "torbalo-replace-journal 1\ntime\t2026-01-02T03:04:05.006+09:00\ncase\tsensitive\n"
                          "pattern\tfoo\tbar\n";
        if (!rule.isEmpty())
            text += rule.toUtf8() + '\n';
        // The fields are path, backup, digest before and digest after. Both digests are true for
        // the files on disk, so the backup's name is the one thing left on which the undo can
        // refuse.
        text += "file\t" + victim.toUtf8() + '\t' + source.toUtf8() + '\t' + ReplaceJournal::digest("old victim\n")
                + '\t' + ReplaceJournal::digest("precious\n") + "\nend\t1\n";
        const QString journal = dir.path() + QStringLiteral("/replace.journal");
        writeBytes(journal, text);
        const UndoSummary s = UndoRun::undo(journal);
        if (used) {
            QVERIFY(s.complete());
            QCOMPARE(readBytes(victim), QByteArray("old victim\n"));
            QVERIFY(!QFileInfo::exists(source));
        } else {
            // Refusing means that neither file is touched: the victim keeps its content, and the
            // file named as its backup is not moved away.
            QCOMPARE(problems(s), QStringList{QStringLiteral("victim.txt %1").arg(int(UndoProblem::NotABackup))});
            QCOMPARE(readBytes(victim), QByteArray("precious\n"));
            QCOMPARE(readBytes(source), QByteArray("old victim\n"));
        }
    }

    // A journal of the release before JSON lines (tests/data/journal, as that
    // release wrote it for a run over a Shift-JIS name, a name with a
    // backslash and a backup folder) still undoes, also when cut short.
    void oldFormatJournalUndoes_data()
    {
        // The rows stand for a run that ended, one stopped after its last record, and one stopped
        // while writing that record.
        QTest::addColumn<QString>("cut");
        QTest::newRow("ended") << "ended";
        QTest::newRow("no end") << "no end";
        QTest::newRow("torn last record") << "torn";
    }
    void oldFormatJournalUndoes()
    {
        QFETCH(QString, cut);
        QTemporaryDir dir;
        const QString root = dir.path();
        QVERIFY(QDir(root).mkpath(QStringLiteral("bak")) && QDir(root).mkpath(QStringLiteral("sub/bak"))
                && QDir(root).mkpath(QStringLiteral("log")));
        // The path string has to carry the original bytes of the name; the next line makes sure
        // that they come back unchanged before the test relies on it.
        const QString sjisName = Platform::pathFromBytes("\x83\x65\x83\x58\x83\x67.txt");
        QCOMPARE(Platform::pathBytes(sjisName), QByteArray("\x83\x65\x83\x58\x83\x67.txt"));
        struct Written {
            QString path;
            QByteArray before;
            QByteArray after;
            QString backup;
        };
        // Listed in the order of the journal's records, because the restored files are compared
        // with this list as they come and the second one is looked up by its index at the end. The
        // contents have to agree with the digests in the stored journal.
        const QVector<Written> files{
            {root + QStringLiteral("/a.txt"), "Foo one\nkeep\nfoo two\n", "<F>F one\nkeep\n<f>f 2\n",
             root + QStringLiteral("/bak/a.txt.bak.1")},
            {root + QLatin1Char('/') + sjisName, "foo sjis\n", "<f>f sjis\n",
             root + QStringLiteral("/bak/") + sjisName + QStringLiteral(".bak.1")},
            {root + QStringLiteral("/sub/back\\slash 置換.txt"), "x foo\n", "x <f>f\n",
             root + QStringLiteral("/sub/bak/back\\slash 置換.txt.bak.1")},
        };
        QByteArray text = readBytes(QStringLiteral(TESTDATA_DIR "/journal/old-format.journal"));
        QVERIFY(text.startsWith("torbalo-replace-journal 1\n"));
        QVERIFY(text.endsWith("\nend\t3\n"));
        // The stored journal has the folder it was made in written into its paths. They are moved
        // to the temporary folder as bytes, because the journal also holds names that are not
        // UTF-8.
        text.replace("/tmp/torbalo-journal-fixture", QFile::encodeName(root));
        const bool torn = cut == QLatin1String("torn");
        // The torn journal loses its end line as well, since a run stopped inside a record cannot
        // have written what follows it.
        if (cut != QLatin1String("ended"))
            text.chop(int(qstrlen("end\t3\n")));
        if (torn) {
            // Killed while its last record was being written: that file was not.
            const int start = text.lastIndexOf('\n', text.size() - 2) + 1;
            // Keeps half of the last record, so the line has neither its digests in full nor a
            // line break.
            text.truncate(start + (text.size() - start) / 2);
        }
        for (int i = 0; i < files.size(); ++i) {
            // A record is written before its file is replaced. Where the last record is torn, that
            // file still has its old content and no backup.
            const bool written = !(torn && i == files.size() - 1);
            writeBytes(files.at(i).path, written ? files.at(i).after : files.at(i).before);
            if (written)
                writeBytes(files.at(i).backup, files.at(i).before);
        }
        const QString journal = root + QStringLiteral("/log/replace-20260101-180405-006-01.journal");
        writeBytes(journal, text);

        const UndoSummary s = UndoRun::undo(journal);
        QCOMPARE(int(s.status), int(UndoSummary::Status::Done));
        QVERIFY(s.complete());
        // Leaving out the end line does not keep the undo from being complete, but it is reported.
        QCOMPARE(s.unfinished, cut != QLatin1String("ended"));
        QStringList expected;
        for (const Written &w : files)
            expected << w.path;
        // The torn record is not read, so its file is not among the restored ones. The loop below
        // still finds the old content there, as it was never replaced.
        if (torn)
            expected.removeLast();
        QCOMPARE(s.restored, expected);
        for (const Written &w : files) {
            QCOMPARE(readBytes(w.path), w.before);
            QVERIFY(!QFileInfo::exists(w.backup));
        }
        // The mark has to fit a journal in the old format: it must still load after it, with the
        // same records and the foreign name intact, and a second undo must be refused.
        ReplaceJournal marked;
        QCOMPARE(int(ReplaceJournal::load(journal, marked)), int(ReplaceJournal::LoadStatus::Ok));
        QVERIFY(marked.undoneAt.isValid());
        QCOMPARE(marked.files.size(), expected.size());
        QCOMPARE(marked.files.at(1).path, files.at(1).path);
        QCOMPARE(int(UndoRun::undo(journal).status), int(UndoSummary::Status::AlreadyUndone));
    }

    void escapeRoundTrip_data()
    {
        // The escaping is the one used in the tabbed format, where a tab ends a field and a line
        // break ends a record, so neither may stand in a name as it is.
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("escaped");
        QTest::newRow("plain") << "/a/b.txt" << "/a/b.txt";
        QTest::newRow("breaks") << "a\nb\rc\td" << "a\\nb\\rc\\td";
        // A backslash is doubled, which keeps a real backslash before an n apart from the escape
        // for a line break.
        QTest::newRow("backslash before n") << "a\\nb" << "a\\\\nb";
        QTest::newRow("control") << QStringLiteral("a") + QChar(1) + QChar(0x7F) << "a\\u0001\\u007f";
        // Half of a surrogate pair has no form in UTF-8 and would be lost, so it is written as an
        // escape. A whole pair is an ordinary character and stays, as the next row shows.
        QTest::newRow("lone surrogate") << QString(QChar(0xDC80)) << "\\udc80";
        QTest::newRow("pair kept") << QStringLiteral("\U0001F600") << QStringLiteral("\U0001F600");
        QTest::newRow("japanese") << QStringLiteral("置換　.txt") << QStringLiteral("置換　.txt");
    }
    void escapeRoundTrip()
    {
        QFETCH(QString, field);
        QFETCH(QString, escaped);
        // Both directions are checked against the written-out text. Two mistakes that cancel each
        // other would pass a mere round trip.
        QCOMPARE(ReplaceJournal::escape(field), escaped);
        QString back;
        QVERIFY(ReplaceJournal::unescape(escaped, back));
        QCOMPARE(back, field);
    }

    // A journal that is not whole is refused, naming the line at fault.
    void damagedJournals_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("line");
        const QByteArray head = "torbalo-replace-journal 1\ntime\t2026-01-02T03:04:05.006+09:00\ncase\tsensitive\n"
                                "pattern\tfoo\tbar\n";
        const QByteArray digest = ReplaceJournal::digest("x");
        const QByteArray file = "file\t/t/a.txt\t/t/a.txt.bak.1\t" + digest + '\t' + digest + '\n';
        QTest::newRow("not a journal") << QByteArray("hello\n") << "1";
        QTest::newRow("cut after end") << head + file + "end\t1\nund" << "7";
        QTest::newRow("header cut off") << QByteArray("torbalo-replace-journal 1\ntime\t2026-01-02T03") << "1";
        QTest::newRow("after undone") << head + file + "undone\t2026-01-02T03:04:05.006+09:00\n" + file << "7";
        // The end line says how many files there are. With one record and a count of 2, a record
        // has been lost, and the end line is named.
        QTest::newRow("count differs") << head + file + "end\t2\n" << "6";
        QTest::newRow("bad digest") << head + "file\t/t/a\t/t/a.bak\tabc\t" + digest + "\nend\t1\n" << "5";
        QTest::newRow("relative path") << head + "file\ta\t/t/a.bak\t" + digest + '\t' + digest + "\nend\t1\n" << "5";
        QTest::newRow("bad escape") << head + "file\t/t/\\q\t\t" + digest + '\t' + digest + "\nend\t1\n" << "5";
        QTest::newRow("unknown record") << head + "color\tred\nend\t0\n" << "5";
        QTest::newRow("after end") << head + "end\t0\n" + file << "6";
        {
            // The same faults in JSON lines.
            ReplaceJournal j;
            j.time = QDateTime::fromString(QStringLiteral("2026-01-02T03:04:05.006+09:00"), Qt::ISODateWithMs);
            j.searchlist = QStringList{QStringLiteral("foo")};
            j.replacelist = QStringList{QStringLiteral("bar")};
            const QByteArray head = j.headerText();
            const QByteArray digest = ReplaceJournal::digest("x");
            const QByteArray file = ReplaceJournal::recordText(
                {QStringLiteral("/t/a.txt"), QStringLiteral("/t/a.txt.bak.1"), digest, digest});
            const QByteArray end = ReplaceJournal::endText(1);
            // Takes a valid record and changes one value in it, so each row has a single fault and
            // cannot be refused for another reason. The compact form has no line break at its end,
            // so one is added.
            auto fileWith = [&](const char *key, const char *value) {
                QJsonObject o = QJsonDocument::fromJson(file).object();
                o.insert(QLatin1String(key), QJsonValue::fromVariant(QVariant(QString::fromUtf8(value))));
                return QJsonDocument(o).toJson(QJsonDocument::Compact) + '\n';
            };
            // Without one whole line there is no line to name, and the number is 0. The same holds
            // for a header that was cut off, in the next row.
            QTest::newRow("empty") << QByteArray() << "0";
            QTest::newRow("json, header cut off") << head.left(20) << "0";
            QTest::newRow("json, record first") << file + head + end << "1";
            // The header is copied because replace() changes the array it is called on, and head
            // is used again in the rows below.
            QTest::newRow("json, another format") << QByteArray(head).replace("torbalo-replace-journal", "other") + file + end << "1";
            QTest::newRow("json, newer version") << QByteArray(head).replace("\"version\":2", "\"version\":3") + file + end << "1";
            QTest::newRow("json, bad time") << QByteArray(head).replace("2026-01-02T03", "2026-13-02T03") + file + end << "1";
            QTest::newRow("json, header twice") << head + head + file + end << "2";
            QTest::newRow("json, not json") << head + "file\t/t/a.txt\n" + end << "2";
            QTest::newRow("json, an array") << head + "[1]\n" + end << "2";
            QTest::newRow("json, no record kind") << head + "{\"path\":\"/t/a.txt\"}\n" + end << "2";
            QTest::newRow("json, unknown record") << head + "{\"record\":\"color\"}\n" + end << "2";
            QTest::newRow("json, bad digest") << head + fileWith("before", "abc") + end << "2";
            QTest::newRow("json, relative path") << head + fileWith("path", "a.txt") + end << "2";
            QTest::newRow("json, relative backup") << head + fileWith("backup", "a.bak") + end << "2";
            // The asterisk is not a Base64 character, so the bytes beside the path cannot be read.
            QTest::newRow("json, bad bytes") << head + fileWith("pathBytes", "L3Qv*") + end << "2";
            QTest::newRow("json, path not text") << head + QByteArray(file).replace("\"/t/a.txt\"", "7") + end << "2";
            // The byte FF does not occur in UTF-8.
            QTest::newRow("json, invalid utf-8") << head + QByteArray(file).replace("/t/a.txt\"", "/t/a\xff.txt\"") + end << "2";
            QTest::newRow("json, count differs") << head + file + ReplaceJournal::endText(2) << "3";
            QTest::newRow("json, after end") << head + ReplaceJournal::endText(0) + file << "3";
            QTest::newRow("json, cut after end") << head + file + end + "{\"rec" << "4";
            const QByteArray undone = "{\"record\":\"undone\",\"time\":\"2026-01-02T03:04:05.006+09:00\"}\n";
            // The mark follows the file record without an end between them, as for an interrupted
            // run that was undone. That is allowed, so the line at fault is the fourth and not the
            // third.
            QTest::newRow("json, after undone") << head + file + undone + file << "4";
            QTest::newRow("json, bad undone time") << head + file + end + "{\"record\":\"undone\",\"time\":\"soon\"}\n" << "4";
        }
    }
    void damagedJournals()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, line);
        QTemporaryDir dir;
        const QString path = dir.path() + QStringLiteral("/replace.journal");
        writeBytes(path, text);
        // Goes through the undo and not the parser alone, to show that a damaged journal is
        // refused as a whole before a file is touched, and that the line number reaches the user's
        // message.
        const UndoSummary s = UndoRun::undo(path);
        QCOMPARE(int(s.status), int(UndoSummary::Status::JournalInvalid));
        QCOMPARE(s.error, line);
        QCOMPARE(UndoMessages::summaryText(s, -1), UndoMessages::journalInvalid().arg(path, line));
    }

    void journalRoundTrip()
    {
        ReplaceJournal j;
        j.time = QDateTime::fromString(QStringLiteral("2026-01-02T03:04:05.006+09:00"), Qt::ISODateWithMs);
        j.caseInsensitive = true;
        // Values that need care: a tab, an empty replacement, and halves of surrogate pairs. Since
        // a pattern can hold any of them, they must survive the way through text.
        j.searchlist = QStringList{QStringLiteral("a\tb"), QStringLiteral("(x+)"), QString(QChar(0xD800))};
        j.replacelist = QStringList{QString(), QStringLiteral("<$1>"), QString(QChar(0xDC80))};
        // A path with a line break, no backup, and the digest of an empty file.
        j.files.append({QStringLiteral("/t/a\n.txt"), QString(), ReplaceJournal::digest(""), ReplaceJournal::digest("1")});
        j.undoneAt = j.time.addSecs(60);
        ReplaceJournal back;
        QVERIFY(ReplaceJournal::parse(j.toText(), back));
        QCOMPARE(back.time, j.time);
        // The offset of nine hours is kept, 32400 seconds. Comparing the times alone would not
        // show it, as QDateTime takes two values for equal when they mean the same moment.
        QCOMPARE(back.time.offsetFromUtc(), 9 * 3600);
        QCOMPARE(back.caseInsensitive, true);
        QCOMPARE(back.searchlist, j.searchlist);
        QCOMPARE(back.replacelist, j.replacelist);
        QCOMPARE(back.files.size(), 1);
        QCOMPARE(back.files.at(0).path, j.files.at(0).path);
        QCOMPARE(back.files.at(0).backup, QString());
        QCOMPARE(back.files.at(0).before, j.files.at(0).before);
        QCOMPARE(back.undoneAt, j.undoneAt);
    }

    // The lines a journal is written as, one JSON object each.
    void journalLines()
    {
        ReplaceJournal j;
        j.time = QDateTime::fromString(QStringLiteral("2026-01-02T03:04:05.006+09:00"), Qt::ISODateWithMs);
        j.searchlist = QStringList{QStringLiteral("(f)oo")};
        j.replacelist = QStringList{QStringLiteral("<$1>\\1")};
        // The rule is written when it is known; with the folder empty it would mean backups beside
        // the file.
        j.backupRuleKnown = true;
        j.backupFolder = QStringLiteral("bak");
        const QByteArray digest = ReplaceJournal::digest("x");
        j.files.append({QStringLiteral("/t/a.txt"), QStringLiteral("/t/bak/a.txt.bak.1"), digest, digest});
        j.undoneAt = j.time.addSecs(60);
        // The whole text is fixed byte for byte, since journals already on disk have to stay
        // readable. The keys stand in alphabetical order because QJsonObject sorts them, not in
        // the order in which they are set.
        const QByteArray expected =
            "{\"backup\":{\"folder\":\"bak\",\"rule\":\"numbered\"},\"case\":\"sensitive\","
            "\"format\":\"torbalo-replace-journal\",\"patterns\":[{\"replace\":\"<$1>\\\\1\",\"search\":\"(f)oo\"}],"
            "\"record\":\"header\",\"time\":\"2026-01-02T03:04:05.006+09:00\",\"version\":2}\n"
            "{\"after\":\"" + digest + "\",\"backup\":\"/t/bak/a.txt.bak.1\",\"before\":\"" + digest
            + "\",\"path\":\"/t/a.txt\",\"record\":\"file\"}\n"
              "{\"files\":1,\"record\":\"end\"}\n"
              "{\"record\":\"undone\",\"time\":\"2026-01-02T03:05:05.006+09:00\"}\n";
        // The undo time is a minute after the start, hence 03:05:05 in the last line, in the same
        // offset as the first.
        QCOMPARE(j.toText(), expected);
    }

    // A name that is not UTF-8 is written as people read it, with its bytes
    // beside it, and comes back as those bytes: the undo finds the file.
    void foreignNameRoundTrip_data()
    {
        // The first two names can be decoded and are shown as Japanese text. The third fits no
        // encoding, so its bytes appear as percent signs with hex values.
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QString>("shown");
        QTest::newRow("shift-jis") << QByteArray("\x83\x65\x83\x58\x83\x67.txt") << QStringLiteral("テスト.txt");
        QTest::newRow("euc-jp") << QByteArray("\xC5\xEC\xB5\xFE.txt") << QStringLiteral("東京.txt");
        QTest::newRow("undecodable") << QByteArray("a\xFF\xFE\x80.txt") << QStringLiteral("a%FF%FE%80.txt");
    }
    void foreignNameRoundTrip()
    {
        QFETCH(QByteArray, name);
        QFETCH(QString, shown);
        QTemporaryDir dir;
        const QString path = dir.path() + QLatin1Char('/') + Platform::pathFromBytes(name);
        // The whole test rests on the path string keeping the bytes of the name, so that is
        // checked first.
        QCOMPARE(Platform::pathBytes(path), QFile::encodeName(dir.path()) + '/' + name);
        writeBytes(path, "foo\n");
        ReplaceOptions o = fooBar();
        // The backup folder gets a foreign name too, so the header as well as the file record has
        // a name that needs its bytes beside it.
        o.write.backupFolder = Platform::pathFromBytes(name + ".d");
        const QString journal = replaceAndRecord({{path, {{1, 1, "foo", true}}}}, dir.path() + QStringLiteral("/log"), o);
        QCOMPARE(readBytes(path), QByteArray("bar\n"));
        const QList<QByteArray> lines = readBytes(journal).split('\n');
        QCOMPARE(lines.size(), 4);
        const QJsonObject header = QJsonDocument::fromJson(lines.at(0)).object();
        const QJsonObject backupRule = header.value(QLatin1String("backup")).toObject();
        QCOMPARE(backupRule.value(QLatin1String("folder")).toString(), shown + QStringLiteral(".d"));
        // The bytes are stored as Base64, because JSON is text and cannot hold them directly. The
        // readable form is for people; it does not tell which encoding the name was in.
        QCOMPARE(QByteArray::fromBase64(backupRule.value(QLatin1String("folderBytes")).toString().toLatin1()),
                 name + ".d");
        const QJsonObject record = QJsonDocument::fromJson(lines.at(1)).object();
        QCOMPARE(record.value(QLatin1String("path")).toString(), dir.path() + QLatin1Char('/') + shown);
        QCOMPARE(QByteArray::fromBase64(record.value(QLatin1String("pathBytes")).toString().toLatin1()),
                 Platform::pathBytes(path));
        QCOMPARE(QByteArray::fromBase64(record.value(QLatin1String("backupBytes")).toString().toLatin1()),
                 QFile::encodeName(dir.path()) + '/' + name + ".d/" + name + ".bak.1");
        QVERIFY(!lines.at(1).contains("\\u"));

        ReplaceJournal back;
        QCOMPARE(int(ReplaceJournal::load(journal, back)), int(ReplaceJournal::LoadStatus::Ok));
        QCOMPARE(back.files.size(), 1);
        // Compared as bytes: the path read back must name the same file on disk, not just look the
        // same.
        QCOMPARE(Platform::pathBytes(back.files.at(0).path), Platform::pathBytes(path));
        QCOMPARE(back.backupFolder, o.write.backupFolder);
        const UndoSummary s = UndoRun::undo(journal);
        QVERIFY(s.complete());
        QCOMPARE(s.restored, QStringList{path});
        QCOMPARE(readBytes(path), QByteArray("foo\n"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{Platform::pathFromBytes(name)});
    }

    // A journal cut off while its last line was written (killed, or the
    // power gone) reads as a run that did not end, the torn line unread,
    // also when it ends inside a character; in either format.
    void tornLastLine_data()
    {
        // The same cuts are made in both formats. A positive keep is a number of bytes, -1 asks
        // for a cut inside a character and 0 for the whole line without its break.
        QTest::addColumn<bool>("tabbed");
        QTest::addColumn<int>("keep");   // bytes of the last line left
        QTest::newRow("json, a few bytes") << false << 5;
        QTest::newRow("json, inside a character") << false << -1;
        QTest::newRow("json, all but its break") << false << 0;
        QTest::newRow("tabbed, a few bytes") << true << 5;
        QTest::newRow("tabbed, inside a character") << true << -1;
        QTest::newRow("tabbed, all but its break") << true << 0;
    }
    void tornLastLine()
    {
        QFETCH(bool, tabbed);
        QFETCH(int, keep);
        const QByteArray digest = ReplaceJournal::digest("x");
        QByteArray text;
        QByteArray last;
        if (tabbed) {
            text = "torbalo-replace-journal 1\ntime\t2026-01-02T03:04:05.006+09:00\ncase\tsensitive\n"
                   "pattern\tfoo\tbar\nfile\t/t/a.txt\t/t/a.txt.bak.1\t" + digest + '\t' + digest + '\n';
            last = "file\t/t/置換.txt\t/t/置換.txt.bak.1\t" + digest + '\t' + digest;
        } else {
            ReplaceJournal j;
            j.time = QDateTime::fromString(QStringLiteral("2026-01-02T03:04:05.006+09:00"), Qt::ISODateWithMs);
            text = j.headerText() + ReplaceJournal::recordText({QStringLiteral("/t/a.txt"), QString(), digest, digest});
            last = ReplaceJournal::recordText({QStringLiteral("/t/置換.txt"), QString(), digest, digest});
            // Takes off the line break, so that even the longest cut leaves the line open.
            last.chop(1);
        }
        // The two special values are turned into a number of bytes here, and the lines below count
        // on that. The character takes three bytes in UTF-8, so one byte of it leaves a text that
        // is not valid.
        if (keep < 0)
            keep = last.indexOf("置") + 1;   // one byte of three
        else if (keep == 0)
            keep = last.size();
        text += last.left(keep);
        ReplaceJournal j;
        QString error;
        QVERIFY2(ReplaceJournal::parse(text, j, &error), qPrintable(error));
        QVERIFY(!j.finished);
        // The line without a break is not counted even when all the rest of it is there, because
        // the break is the sign that the record was written to its end.
        QCOMPARE(j.files.size(), 1);
        QCOMPARE(j.files.at(0).path, QStringLiteral("/t/a.txt"));
        // Cut after its end: a journal that was whole and is not any more.
        QVERIFY(!ReplaceJournal::parse(text.left(text.size() - keep) + (tabbed ? "end\t1\nun" : "{\"files\":1,\"record\":\"end\"}\n{\"re"), j, &error));
        // With the torn rest taken off and an end put in its place, the new torn line is the
        // seventh in the tabbed text, after four header lines, a file and the end. In JSON it is
        // the fourth.
        QCOMPARE(error, tabbed ? QStringLiteral("7") : QStringLiteral("4"));
    }

    // Journal names sort in the order of the runs, also within a millisecond.
    void latestIsNewest()
    {
        QTemporaryDir dir;
        // A folder without journals gives an empty name, and the undo answers that with a status
        // of its own instead of trying to open a file.
        QCOMPARE(ReplaceJournal::latest(dir.path()), QString());
        QCOMPARE(int(UndoRun::undo(ReplaceJournal::latest(dir.path())).status), int(UndoSummary::Status::NoJournal));
        ReplaceJournal j;
        j.time = QDateTime::fromString(QStringLiteral("2026-01-02T03:04:05.006+09:00"), Qt::ISODateWithMs);
        QStringList saved;
        // Eleven runs at the same moment take the counter from 01 past 09 to 11. Without the
        // leading zero, 10 would sort before 2 and the newest run would not be found.
        for (int i = 0; i < 11; ++i)
            saved << j.saveNew(dir.path());
        j.time = j.time.addMSecs(1);
        saved << j.saveNew(dir.path());
        // Twelve different names: a journal saved in the same millisecond gets the next number and
        // does not replace the one before it.
        QCOMPARE(QSet<QString>(saved.begin(), saved.end()).size(), 12);
        QCOMPARE(ReplaceJournal::latest(dir.path()), saved.last());
        // The name is in UTC, so that a change of time zone cannot upset the order: 03:04:05.006
        // at +09:00 is 18:04:05.006 on the day before.
        QCOMPARE(QFileInfo(saved.first()).fileName(), QStringLiteral("replace-20260101-180405-006-01.journal"));
    }
};

// A QCoreApplication is enough, so the test runs without a display. The moc output follows because
// the class is declared in this source.
QTEST_GUILESS_MAIN(TestReplaceUndo)
#include "tst_replaceundo.moc"
