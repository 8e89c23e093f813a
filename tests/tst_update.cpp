// Version check and update download against a small HTTP server on the
// loopback address, run by the test itself on the same thread.

#include "update/updatecatalogue.h"
#include "update/updateclient.h"
#include "update/updaterules.h"
#include "update/updatetexts.h"
#include "updateserver.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

using namespace UpdateFixtures;

namespace {

// An unreadable path gives the text "(missing)", which differs from the empty bytes of an existing
// but empty file. A failed comparison therefore shows at once that the file was not there.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
}

// The three steps are joined by &&, so a failed open or a short write returns false before the
// permissions are touched. WriteOnly truncates, so an existing file is replaced rather than
// appended to.
bool writeFile(const QString &path, const QByteArray &bytes, QFile::Permissions permissions)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size() && f.setPermissions(permissions);
}

// On Unix these flags add up to mode 0755 and those of kPlain to 0644. The User flags stand beside
// the Owner flags because Qt reports the rights of the current user separately from those of the
// owner.
const QFile::Permissions kExecutable = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadUser
    | QFile::WriteUser | QFile::ExeUser | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
const QFile::Permissions kPlain = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser
    | QFile::ReadGroup | QFile::ReadOther;

// The process's resident memory (VmRSS), or 0 when it cannot be read.
qint64 residentBytes()
{
    // The path exists on Linux only. Where it cannot be opened the function returns 0, and the
    // memory test checks for that before it trusts a measurement.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    // A line such as "VmRSS:   1234 kB" loses its six-character label, is trimmed and cut at the
    // first space. That leaves 1234, and times 1024 this gives 1263616 bytes.
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return 0;
}

// The program folder's own files, which no catalogue may replace.
const QStringList kOwnFiles{"torbalo", "torbalo-grep", "verup", "torbalo.ini"};

} // namespace

// Qt Test runs init() before each test function and before each row of its _data() table, so every
// case starts from a fresh root that holds nothing but an old list/cpp.lst. The servers live on
// the test's own thread and can only answer while the client waits in an event loop inside check()
// or update(). The tests rely on that: a request hook runs in the middle of the client's call.
class TestUpdate : public QObject
{
    Q_OBJECT

    QScopedPointer<QTemporaryDir> root;
    // It ends with a slash, so the tests append relative names to it directly.
    QString folder;     // program folder, one level below root so "../x" stays visible

    // Every file below root, relative to it, sorted.
    QStringList filesOnDisk() const
    {
        QStringList files;
        // Hidden and System make dot files and dangling links show up too, so an unexpected
        // leftover cannot escape the comparison. Links to folders are not followed. Folders
        // themselves are not listed, so an empty one makes no difference to the result.
        QDirIterator it(root->path(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << QDir(root->path()).relativeFilePath(it.next());
        files.sort();
        return files;
    }

    // QCOMPARE compares lists element by element, in order. Expected lists go through this so that
    // they match the sorted result of filesOnDisk() however they were put together.
    static QStringList sorted(QStringList list)
    {
        list.sort();
        return list;
    }

private slots:
    void init()
    {
        // Resetting the pointer destroys the previous QTemporaryDir, and that removes its whole
        // folder from disk. No file can pass from one row to the next.
        root.reset(new QTemporaryDir);
        QVERIFY(root->isValid());
        folder = root->path() + QLatin1String("/prog/");
        QVERIFY(QDir().mkpath(folder + QLatin1String("list")));
        QFile list(folder + QLatin1String("list/cpp.lst"));
        QVERIFY(list.open(QIODevice::WriteOnly));
        list.write(kOldList);
        list.close();
        // The file is closed first so that its bytes are on disk: a later write would set the
        // modification time back to now. setFileTime() needs an open file, and ReadWrite opens it
        // without truncating it as WriteOnly would.
        QVERIFY(list.open(QIODevice::ReadWrite));
        // The check compares this time with the time in a catalogue entry. Rows with kBeforeLocal
        // rely on the local file being newer, rows with kAfterLocal on its being older, so
        // changing this date can turn both round.
        QVERIFY(list.setFileTime(QDateTime(QDate(2020, 6, 1), QTime(12, 0)), QFileDevice::FileModificationTime));
    }

    // Pure rules -------------------------------------------------------------

    void safeRelativePath_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("inFolders");    // environment file, else archive name
        QTest::addColumn<QString>("expected");
        // safeRelativePath() says no with an empty string. QString compares null and empty as
        // equal, so either form passes.
        const QString refused;
        // A plain name would land beside the program, or on it.
        QTest::newRow("plain") << "regexpmemo.html" << true << refused;
        QTest::newRow("program") << "torbalo" << true << refused;
        QTest::newRow("settings") << "torbalo.ini" << true << refused;
        // A ".." part is refused wherever it stands, even though this path would still end inside
        // the program folder.
        QTest::newRow("up to program") << "list/../torbalo" << true << refused;
        // The folder decides, not the last part: in list/ even the program's own name is an
        // ordinary file.
        QTest::newRow("list named like program") << "list/torbalo" << true << "list/torbalo";
        QTest::newRow("other case") << "LIST/cpp.lst" << true << refused;
        QTest::newRow("list") << "list/cpp.lst" << true << "list/cpp.lst";
        QTest::newRow("doc") << "doc/torbalo.html" << true << "doc/torbalo.html";
        // With no folders given the rule turns round. A plain name is the accepted form, and the
        // next row shows that the same kind of name inside list/ is refused.
        QTest::newRow("archive") << "torbalo-3.01.tar.xz" << false << "torbalo-3.01.tar.xz";
        QTest::newRow("archive in folder") << "list/torbalo.tar.xz" << false << refused;
        QTest::newRow("up") << "../x" << true << refused;
        QTest::newRow("absolute") << "/etc/x" << true << refused;
        QTest::newRow("up twice") << "a/../../x" << true << refused;
        QTest::newRow("up from list") << "list/../../x" << true << refused;
        QTest::newRow("other folder") << "a/x" << true << refused;
        // A name may go one level deep and no further, so subfolders of an allowed folder are
        // refused as well.
        QTest::newRow("deeper") << "list/sub/x" << true << refused;
        QTest::newRow("dot") << "./x" << true << refused;
        QTest::newRow("double slash") << "list//x" << true << refused;
        QTest::newRow("trailing slash") << "list/" << true << refused;
        QTest::newRow("backslash") << "..\\x" << true << refused;
        QTest::newRow("drive") << "C:x" << true << refused;
        QTest::newRow("hidden") << ".bashrc" << true << refused;
        QTest::newRow("control") << QStringLiteral("a\nb") << true << refused;
        QTest::newRow("empty") << "" << true << refused;
        QTest::newRow("up archive") << "../x" << false << refused;
    }

    void safeRelativePath()
    {
        QFETCH(QString, name);
        QFETCH(bool, inFolders);
        QFETCH(QString, expected);
        // The folder list selects the rule set: the environment folders for files of a catalogue,
        // an empty list for the name of a release archive.
        const QStringList folders = inFolders ? UpdateRules::environmentFolders() : QStringList();
        QCOMPARE(UpdateRules::safeRelativePath(name, folders), expected);
    }

    void isNewerVersion_data()
    {
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("offered");
        QTest::addColumn<bool>("newer");
        // Regression: in an optimised build 3.01 compared equal to 3.00.
        QTest::newRow("next") << "3.00" << "3.01" << true;
        // Parts are compared as numbers. As text "10" would sort before "3", and release 10.00
        // would not be offered to a 3.00.
        QTest::newRow("ten beats three") << "3.00" << "10.00" << true;
        // Each part counts on its own: 3 equals 3, then 10 beats 9. Read as decimal fractions the
        // order would be the reverse, since 3.10 is less than 3.9.
        QTest::newRow("ten beats nine") << "3.9" << "3.10" << true;
        QTest::newRow("same") << "3.00" << "3.00" << false;
        // "0" and "00" are the same number, so a different number of digits does not make a
        // version newer.
        QTest::newRow("same shorter") << "3.00" << "3.0" << false;
        QTest::newRow("older") << "3.00" << "2.99" << false;
        // When all shared parts are equal, a further part makes the offered version newer.
        QTest::newRow("more parts") << "3.00" << "3.00.1" << true;
        QTest::newRow("empty") << "3.00" << "" << false;
        QTest::newRow("text") << "3.00" << "abc" << false;
        // One unreadable part rejects the whole version. The leading 3.01 alone would count as
        // newer, but it is not picked out of the text.
        QTest::newRow("suffix") << "3.00" << "3.01beta" << false;
    }

    void isNewerVersion()
    {
        QFETCH(QString, current);
        QFETCH(QString, offered);
        QFETCH(bool, newer);
        QCOMPARE(UpdateRules::isNewerVersion(current, offered), newer);
    }

    void isAllowedUrl_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("https") << "https://updates.example.org/linux64/version.xml" << true;
        QTest::newRow("http") << "http://updates.example.org/linux64/version.xml" << false;
        // Plain http is accepted for loopback given as a numeric address, which is what lets the
        // tests talk to their own server without TLS.
        QTest::newRow("http loopback") << "http://127.0.0.1:8080/x" << true;
        QTest::newRow("http loopback v6") << "http://[::1]:8080/x" << true;
        // The host name is not accepted in place of the numeric address, so the answer does not
        // depend on how a name is resolved.
        QTest::newRow("http localhost name") << "http://localhost/x" << false;
        // Loopback lifts the demand for TLS only; the scheme must still be http or https.
        QTest::newRow("ftp") << "ftp://127.0.0.1/x" << false;
        QTest::newRow("file") << "file:///etc/passwd" << false;
    }

    void isAllowedUrl()
    {
        QFETCH(QString, url);
        QFETCH(bool, allowed);
        QCOMPARE(UpdateRules::isAllowedUrl(QUrl(url)), allowed);
    }

    void parse_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<QString>("error");         // empty: readable
        QTest::addColumn<QStringList>("entries");   // kind|element|ver|name|time|update|size|digest?
        // Sixty-four hexadecimal digits are the written form of a SHA-256 digest. No content is
        // hashed in this table, so any well-formed value will do.
        const QString digest = QString(64, QLatin1Char('a'));
        QTest::newRow("release and file")
            << catalogue("<torbalo ver=\"3.01\" name=\"t.tar.xz\" size=\"5\" sha256=\"" + digest.toLatin1()
                         + "\" update=\"notes\"/><other name=\"list/a.lst\" time=\"2026.01.01 00:00:00\" update=\"u\"/>")
            << QString()
            << QStringList{"P|torbalo|3.01|t.tar.xz||notes|5|y", "E|other||list/a.lst|2026.01.01 00:00:00|u|-1|n"};
        // Element and attribute names match in any case, but the entry keeps the element as it was
        // written, hence "TorBalo" in the expected text.
        QTest::newRow("names ignore case")
            << catalogue("<TorBalo VER=\"3.02\" Name=\"t\" UPDATE=\"n\"/><DOC_torbalo NAME=\"d\" Update=\"n\"/>")
            << QString() << QStringList{"P|TorBalo|3.02|t||n|-1|n", "E|DOC_torbalo||d||n|-1|n"};
        // An entry is made at its update attribute, from what was read before it. Here ver and
        // name come too late and stay empty, so attribute order in the catalogue matters.
        QTest::newRow("update before ver")
            << catalogue("<torbalo update=\"early\" ver=\"9.0\" name=\"t\"/>")
            << QString() << QStringList{"P|torbalo||||early|-1|n"};
        // Regression: a value of the element before stood in for a missing one.
        QTest::newRow("nothing carried over")
            << catalogue("<torbalo ver=\"3.01\" name=\"a\" size=\"1\" update=\"x\"/><torbalo update=\"y\"/>"
                         "<other name=\"list/a\" time=\"2026.01.01 00:00:00\" update=\"z\"/><other update=\"w\"/>")
            << QString()
            << QStringList{"P|torbalo|3.01|a||x|1|n", "P|torbalo||||y|-1|n",
                           "E|other||list/a|2026.01.01 00:00:00|z|-1|n", "E|other||||w|-1|n"};
        // Without an update attribute the first element leaves no entry, and its name "a" does not
        // turn up in the second one either.
        QTest::newRow("no update no entry")
            << catalogue("<torbalo ver=\"3.01\" name=\"a\"/><torbalo ver=\"3.02\" update=\"b\"/>")
            << QString() << QStringList{"P|torbalo|3.02|||b|-1|n"};
        // A size that makes no sense becomes -1 and a malformed digest becomes empty, the same
        // values as for missing attributes. The parser still returns the entry; it is check() that
        // fails on a release without a digest.
        QTest::newRow("bad size and digest")
            << catalogue("<torbalo ver=\"3.01\" size=\"-3\" sha256=\"xyz\" update=\"b\"/>")
            << QString() << QStringList{"P|torbalo|3.01|||b|-1|n"};
        // An update attribute that is present but empty is enough to make an entry. What counts is
        // that it is there, not what it says.
        QTest::newRow("other elements ignored")
            << catalogue("<news text=\"hi\"/><torbalo ver=\"1\" update=\"\"/>")
            << QString() << QStringList{"P|torbalo|1||||-1|n"};
        // "line" is only the beginning of the expected error, so the rest of the parser's message
        // may change without breaking the row.
        QTest::newRow("not xml") << QByteArray("<html><body>Service unavailable") << "line" << QStringList();
        QTest::newRow("empty") << QByteArray() << "line" << QStringList();
        // The other element is readable, yet a failed parse returns no entries at all. Callers
        // cannot pick up half a catalogue by overlooking the ok flag.
        QTest::newRow("no release")
            << catalogue("<other name=\"list/a\" time=\"2026.01.01 00:00:00\" update=\"z\"/>")
            << UpdateTexts::noRelease() << QStringList();
        // The document is turned down for having a DOCTYPE at all, before the entity in ver could
        // matter. Nothing a catalogue declares for itself gets expanded.
        QTest::newRow("doctype")
            << QByteArray("<?xml version=\"1.0\"?><!DOCTYPE v [<!ENTITY a \"aaaa\">]><v><torbalo ver=\"&a;\" update=\"\"/></v>")
            << UpdateTexts::doctypeRefused() << QStringList();
    }

    void parse()
    {
        QFETCH(QByteArray, xml);
        QFETCH(QString, error);
        QFETCH(QStringList, entries);
        const UpdateCatalogue::Catalogue c = UpdateCatalogue::parse(xml);
        // An empty error column stands for a readable catalogue. The prefix test in the next line
        // then holds for any text, so this comparison is the one that counts for those rows.
        QCOMPARE(c.ok, error.isEmpty());
        QVERIFY2(c.error.startsWith(error), qPrintable(c.error));
        QStringList got;
        for (const UpdateCatalogue::Entry &e : c.entries) {
            // Each entry becomes one line of text joined by bars, so a single comparison covers
            // the number, order and content of the entries, and a mismatch prints in readable
            // form. The digest appears only as y or n.
            got << QStringList{e.kind == UpdateCatalogue::Kind::Program ? "P" : "E", e.element, e.version, e.name,
                               e.time, e.update, QString::number(e.size), e.sha256.isEmpty() ? "n" : "y"}
                       .join(QLatin1Char('|'));
        }
        QCOMPARE(got, entries);
    }

    void releaseHistoryBreaksAtBullets()
    {
        const UpdateCatalogue::Catalogue c = UpdateCatalogue::parse(
            catalogue("<torbalo ver=\"3.01\" update=\"直した・速く・軽く\"/><other name=\"x\" update=\"no\"/>"));
        // The text is broken before each bullet and the bullet stays at the start of its line, so
        // two bullets give three lines. The other element is missing because only releases belong
        // in this history.
        QCOMPARE(UpdateCatalogue::releaseHistory(c), QStringLiteral("\ntorbalo --- 3.01 ---\n直した\n・速く\n・軽く\n"));
    }

    // The check --------------------------------------------------------------

    void check_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");            // HTTP status of the catalogue
        QTest::addColumn<int>("mode");
        QTest::addColumn<QByteArray>("location");   // catalogue redirects here
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QString>("message");       // the message starts with it
        QTest::addColumn<QStringList>("download");  // what an update would fetch

        using S = UpdateClient::Status;
        // The client in check() runs as version 3.00. This release therefore equals the installed
        // one, and the 3.01 below is newer.
        const QByteArray current = release("3.00", kArchive, kArchiveBytes);
        const QByteArray next = release("3.01", kArchive, kArchiveBytes);
        const QByteArray oldList = envFile("list/cpp.lst", kBeforeLocal, kNewList);
        const QByteArray newList = envFile("list/cpp.lst", kAfterLocal, kNewList);
        // Its time lies before that of the local list, so the entry can only be wanted because no
        // such file exists. A missing file counts whatever its time is.
        const QByteArray newDoc = envFile("doc/torbalo.html", kBeforeLocal, kNewList);   // missing locally
        const QStringList none;

        QTest::newRow("up to date") << catalogue(current + oldList) << 200 << int(TestServer::Serve) << QByteArray()
                                    << int(S::UpToDate) << UpdateTexts::upToDate() << none;
        // The list stays empty although an update is found, because downloadList() names
        // environment files only. The release archive is reported separately by programArchive().
        QTest::newRow("newer release") << catalogue(next + oldList) << 200 << int(TestServer::Serve) << QByteArray()
                                       << int(S::Found) << UpdateTexts::newVersionFound("3.01") << none;
        QTest::newRow("ten is newer") << catalogue(release("10.00", kArchive, kArchiveBytes)) << 200
                                      << int(TestServer::Serve) << QByteArray() << int(S::Found)
                                      << UpdateTexts::newVersionFound("10.00") << none;
        QTest::newRow("newer file") << catalogue(current + newList) << 200 << int(TestServer::Serve) << QByteArray()
                                    << int(S::Found) << UpdateTexts::newFilesFound() << QStringList{"list/cpp.lst"};
        QTest::newRow("missing file") << catalogue(current + newDoc) << 200 << int(TestServer::Serve) << QByteArray()
                                      << int(S::Found) << UpdateTexts::newFilesFound()
                                      << QStringList{"doc/torbalo.html"};
        // Both findings go into one message, the release first and the files on a line of their
        // own.
        QTest::newRow("both") << catalogue(next + newList) << 200 << int(TestServer::Serve) << QByteArray()
                              << int(S::Found)
                              << UpdateTexts::newVersionFound("3.01") + "\n" + UpdateTexts::newFilesFound()
                              << QStringList{"list/cpp.lst"};
        // The first release newer than the installed one is taken, even when a later entry is
        // higher. The order of the catalogue therefore decides between 3.01 and 3.05.
        QTest::newRow("first newer release wins")
            << catalogue(next + release("3.05", "other.tar.xz", "x")) << 200 << int(TestServer::Serve) << QByteArray()
            << int(S::Found) << UpdateTexts::newVersionFound("3.01") << none;
        QTest::newRow("404") << QByteArray("gone") << 404 << int(TestServer::Serve) << QByteArray() << int(S::Failed)
                             << UpdateTexts::downloadFailed("HTTP 404 Not Found") << none;
        QTest::newRow("500") << QByteArray("oops") << 500 << int(TestServer::Serve) << QByteArray() << int(S::Failed)
                             << UpdateTexts::downloadFailed("HTTP 500 Internal Server Error") << none;
        // Status 200 does not make the body a catalogue. It has to parse, or an error page from
        // some server in between would pass as an answer.
        QTest::newRow("error page") << QByteArray("<html><body>Service unavailable") << 200 << int(TestServer::Serve)
                                    << QByteArray() << int(S::Failed) << UpdateTexts::unreadable(QString()) << none;
        // The newer file would be worth fetching, but a catalogue without any release is
        // unreadable as a whole and nothing is offered from it.
        QTest::newRow("no release") << catalogue(newList) << 200 << int(TestServer::Serve) << QByteArray()
                                    << int(S::Failed) << UpdateTexts::unreadable(QString()) << none;
        // Without a digest the archive could not be compared with anything after the download, so
        // the check fails and names the entry instead of offering it.
        QTest::newRow("release without digest")
            << catalogue("<torbalo ver=\"3.01\" name=\"t.tar.xz\" size=\"4\" update=\"\"/>") << 200
            << int(TestServer::Serve) << QByteArray() << int(S::Failed) << UpdateTexts::unreadable("t.tar.xz") << none;
        // A time that cannot be read makes it impossible to say whether the file is newer. One
        // such entry fails the whole check.
        QTest::newRow("file with bad time")
            << catalogue(current + envFile("list/cpp.lst", "yesterday", kNewList)) << 200 << int(TestServer::Serve)
            << QByteArray() << int(S::Failed) << UpdateTexts::unreadable("list/cpp.lst") << none;
        // The text made from an empty reason loses its last character, which leaves the part that
        // stands before the reason. The row then accepts any wording the network layer gives for
        // the broken connection.
        QTest::newRow("cut off") << catalogue(current + oldList) << 200 << int(TestServer::CutOff) << QByteArray()
                                 << int(S::Failed) << UpdateTexts::downloadFailed(QString()).chopped(1) << none;
        // The reply never completes, so the row ends through the short timeout set in check() and
        // takes about that long to run.
        QTest::newRow("stalled") << catalogue(current) << 200 << int(TestServer::Stall) << QByteArray()
                                 << int(S::Failed) << UpdateTexts::timedOut() << none;
        // The filler is an XML comment as long as the whole limit, so the catalogue remains well
        // formed and its size alone is what fails it.
        QTest::newRow("too large") << catalogue(current + "<!-- " + QByteArray(UpdateClient::kMaxCatalogueBytes, 'x') + " -->")
                                   << 200 << int(TestServer::Serve) << QByteArray() << int(S::Failed)
                                   << UpdateTexts::unreadable(UpdateTexts::tooLarge()) << none;
        // The new location is only a path and has to be resolved against the server's address.
        // check() serves a catalogue with release 3.00 there.
        QTest::newRow("redirect") << QByteArray() << 302 << int(TestServer::Serve) << QByteArray("/moved/version.xml")
                                  << int(S::UpToDate) << UpdateTexts::upToDate() << none;
        // A redirect target must pass the same address rule as the base address. The message names
        // the target, not the address the client started from.
        QTest::newRow("redirect to plain http")
            << QByteArray() << 302 << int(TestServer::Serve) << QByteArray("http://192.0.2.1/linux64/version.xml")
            << int(S::Failed) << UpdateTexts::refusedAddress("http://192.0.2.1/linux64/version.xml") << none;
        // The catalogue redirects to itself, so nothing but the client's own limit on redirects
        // ends the chain.
        QTest::newRow("redirect loop") << QByteArray() << 302 << int(TestServer::Serve) << QByteArray(kCatalogue)
                                       << int(S::Failed) << UpdateTexts::refusedAddress(UpdateTexts::tooManyRedirects()) << none;
    }

    void check()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(int, mode);
        QFETCH(QByteArray, location);
        QFETCH(int, outcome);
        QFETCH(QString, message);
        QFETCH(QStringList, download);

        TestServer server;
        // The columns hold plain int, which the test library can store without registering the
        // enum types. The mode is turned back into its enum here.
        server.set(kCatalogue, TestServer::Route{status, body, location, TestServer::Mode(mode)});
        server.serve("/moved/version.xml", catalogue(release("3.00", kArchive, kArchiveBytes)));
        UpdateClient client(folder, QStringLiteral("3.00"));
        client.setBaseUrl(server.base());
        client.setTimeout(300);
        const UpdateClient::Outcome result = client.check();

        QCOMPARE(int(result.status), outcome);
        QVERIFY2(result.message.startsWith(message), qPrintable(result.message));
        // Whatever went wrong is never told as "up to date".
        if (result.status == UpdateClient::Status::Failed)
            QVERIFY(result.message != UpdateTexts::upToDate() && !result.message.isEmpty());
        QCOMPARE(client.downloadList(), download);
        // Paths are relative to root, which is why the program folder appears as "prog/". Listing
        // everything below root would also reveal a file written beside the program folder.
        QStringList files{"prog/list/cpp.lst"};
        // Only a catalogue that was read whole is kept, for the next history.
        if (result.status != UpdateClient::Status::Failed)
            files << "prog/archives/version.xml";
        QCOMPARE(filesOnDisk(), sorted(files));
        // A check only compares and reports. Even when it finds a newer list, the local one keeps
        // its old bytes until update() is called.
        QCOMPARE(readAll(folder + "list/cpp.lst"), kOldList);
    }

    void checkWithoutServer()
    {
        quint16 port;
        {
            // Port 0 lets the system choose a free port. The probe goes out of scope at the end of
            // the block and closes it, which leaves an address where nothing listens and a
            // connection is turned down.
            QTcpServer probe;
            QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
            port = probe.serverPort();
        }
        UpdateClient client(folder, QStringLiteral("3.00"));
        client.setBaseUrl(QStringLiteral("http://127.0.0.1:%1/").arg(port));
        const UpdateClient::Outcome result = client.check();
        QCOMPARE(result.status, UpdateClient::Status::Failed);
        QVERIFY2(result.message.startsWith(UpdateTexts::downloadFailed(QString()).chopped(1)),
                 qPrintable(result.message));
        QCOMPARE(filesOnDisk(), QStringList{"prog/list/cpp.lst"});
    }

    // A server that does not speak TLS fails the check; it is not "up to date".
    void failedHttpsIsReported()
    {
        TestServer server;
        server.serve(kCatalogue, catalogue(release("3.00", kArchive, kArchiveBytes)));
        UpdateClient client(folder, QStringLiteral("3.00"));
        // Only the scheme changes. The client begins a TLS handshake on a port that answers in
        // plain HTTP, so the connection fails before any request for the catalogue can be made.
        client.setBaseUrl(server.base().replace(QLatin1String("http:"), QLatin1String("https:")));
        // The expected message is that of a failed download, not of a timeout, so the handshake
        // error must have time to arrive before this limit.
        client.setTimeout(2000);
        const UpdateClient::Outcome result = client.check();
        QCOMPARE(result.status, UpdateClient::Status::Failed);
        QVERIFY2(result.message.startsWith(UpdateTexts::downloadFailed(QString()).chopped(1)),
                 qPrintable(result.message));
        QCOMPARE(filesOnDisk(), QStringList{"prog/list/cpp.lst"});
    }

    // A replaced file keeps its permissions.
    void permissionsOfTheOldFileStay()
    {
        const QString path = folder + "list/cpp.lst";
        // Mode 0740 is an unlikely default for a new file. If the update merely created a file and
        // renamed it, the permissions would differ and the test would notice.
        const QFile::Permissions perms = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup;
        QVERIFY(QFile::setPermissions(path, perms));
        TestServer server;
        server.serve(kCatalogue, catalogue(release("3.00", kArchive, kArchiveBytes)
                                           + envFile("list/cpp.lst", kAfterLocal, kNewList)));
        server.serve(kListPath, kNewList);
        UpdateClient client(folder, QStringLiteral("3.00"));
        client.setBaseUrl(server.base());
        QCOMPARE(client.check().status, UpdateClient::Status::Found);
        QCOMPARE(client.update().status, UpdateClient::Status::Done);
        QCOMPARE(readAll(path), kNewList);
        // For a file owned by the current user Qt reports the User flags as well as the Owner
        // flags. They are masked out because perms names only the owner and the group.
        QCOMPARE(QFileInfo(path).permissions() & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser), perms);
    }

    void checkIsOffWithoutAddress()
    {
        UpdateClient client(folder, QStringLiteral("3.00"));
        // An address of blanks counts as none. That state has its own status, Off, so the user is
        // not told of a failure when the check was simply not configured.
        client.setBaseUrl(QStringLiteral("  "));
        QVERIFY(!client.isEnabled());
        const UpdateClient::Outcome result = client.check();
        QCOMPARE(result.status, UpdateClient::Status::Off);
        QCOMPARE(result.message, UpdateTexts::checkOff());
    }

    void plainHttpElsewhereIsRefused_data()
    {
        QTest::addColumn<QString>("base");
        QTest::newRow("http") << "http://updates.example.org/torbalo/";
        QTest::newRow("ftp") << "ftp://127.0.0.1/";
        QTest::newRow("no scheme") << "updates.example.org";
    }

    void plainHttpElsewhereIsRefused()
    {
        QFETCH(QString, base);
        UpdateClient client(folder, QStringLiteral("3.00"));
        client.setBaseUrl(base);
        const UpdateClient::Outcome result = client.check();
        QCOMPARE(result.status, UpdateClient::Status::Failed);
        // The message quotes the base address just as it was set, with no slash and no catalogue
        // path added, so it can be recognised in the settings.
        QCOMPARE(result.message, UpdateTexts::refusedAddress(base));
    }

    void baseWithoutSlashIsExtended()
    {
        TestServer server;
        server.serve("/up/linux64/version.xml", catalogue(release("3.00", kArchive, kArchiveBytes)));
        UpdateClient client(folder, QStringLiteral("3.00"));
        // Without the missing slash, resolving a relative path would replace "up" and ask for
        // /linux64/version.xml. Only the address below /up/ is served, so the result shows which
        // one was requested.
        client.setBaseUrl(server.base() + "up");
        QCOMPARE(client.check().status, UpdateClient::Status::UpToDate);
    }

    void historyOfCheckAndStoredHistory()
    {
        TestServer server;
        // The two histories differ in what they cover. The check reports what it would take, so
        // release 3.02 is absent there because 3.01 already won. The stored history lists both
        // releases and leaves out the file.
        server.serve(kCatalogue, catalogue(release("3.01", kArchive, kArchiveBytes, "速く・軽く")
                                           + envFile("list/cpp.lst", kAfterLocal, kNewList)
                                           + release("3.02", "later.tar.xz", "x", "読まれない")));
        UpdateClient client(folder, QStringLiteral("3.00"));
        client.setBaseUrl(server.base());
        // The history comes from the archives/version.xml that a successful check saves. Before
        // the first check there is none, and the result is empty rather than an error.
        QVERIFY(UpdateClient::storedHistory(folder).isEmpty());
        QString history;
        QCOMPARE(client.check(&history).status, UpdateClient::Status::Found);
        // The text of the release stands here as the catalogue has it, in one piece. The stored
        // history below breaks the same text at its bullet.
        QCOMPARE(history, QStringLiteral("\ntorbalo --- 3.01 ---\n速く・軽く\n\ndoc_torbalo --- list/cpp.lst ---\nchanged\n"));
        QCOMPARE(UpdateClient::storedHistory(folder),
                 QStringLiteral("\ntorbalo --- 3.01 ---\n速く\n・軽く\n\ntorbalo --- 3.02 ---\n読まれない\n"));
    }

    // Hostile names ----------------------------------------------------------

    void hostileNames_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("name");
        const QByteArray current = release("3.00", kArchive, kArchiveBytes);
        // Each name is put into an otherwise good entry that is newer than the local file, so the
        // name is the only ground on which the check can fail.
        for (const char *name : {"../x", "/etc/x", "a/../../x", "list/../../x", "a/x", "..\\x"}) {
            QTest::newRow((QByteArray("file ") + name).constData())
                << catalogue(current + envFile(QString::fromLatin1(name), kAfterLocal, "x")) << QString::fromLatin1(name);
        }
        // A release must have a plain name. Even "archives/x" is refused, although archives/ is
        // where the client itself puts a release.
        for (const char *name : {"../x", "/etc/x", "a/../../x", "archives/x"}) {
            QTest::newRow((QByteArray("release ") + name).constData())
                << catalogue(release("3.01", QString::fromLatin1(name), "x")) << QString::fromLatin1(name);
        }
    }

    void hostileNames()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, name);
        TestServer server;
        server.serve(kCatalogue, body);
        // Were a name taken, this is what it would fetch.
        for (const char *path : {"/linux64/x", "/etc/x", "/x", "/linux64/../x", "/linux64/a/x"})
            server.serve(path, "x");
        UpdateClient client(folder, QStringLiteral("3.00"));
        client.setBaseUrl(server.base());
        const UpdateClient::Outcome result = client.check();
        QCOMPARE(result.status, UpdateClient::Status::Failed);
        QCOMPARE(result.message, UpdateTexts::refusedName(name));
        QVERIFY(client.downloadList().isEmpty());
        QVERIFY(client.programArchive().isEmpty());
        // After a failed check nothing is pending. update() then answers UpToDate without touching
        // the network, so a caller has to look at the status of the check and not at this one.
        QCOMPARE(client.update().status, UpdateClient::Status::UpToDate);
        // Both calls have run by now, and the catalogue is still the only path that was requested.
        // The message alone would not prove that no file was asked for.
        QCOMPARE(server.requests, QList<QByteArray>{kCatalogue});
        QCOMPARE(filesOnDisk(), QStringList{"prog/list/cpp.lst"});
        // This is where an absolute name would land if it were not joined to the program folder.
        // The test assumes the machine has no such file.
        QVERIFY(!QFileInfo::exists(QStringLiteral("/etc/x")));
    }

    // The download -----------------------------------------------------------

    void update_data()
    {
        QTest::addColumn<int>("fileMode");      // how list/cpp.lst is served
        QTest::addColumn<QByteArray>("fileBody");
        QTest::addColumn<int>("archiveMode");
        QTest::addColumn<QByteArray>("archiveBody");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QString>("message");   // the message starts with it
        QTest::addColumn<QByteArray>("listAfter");
        QTest::addColumn<bool>("archiveKept");

        using S = UpdateClient::Status;
        const int serve = TestServer::Serve;
        // The value lies outside the server's modes. update() then registers no route for the
        // list, and the request for it ends in a 404.
        const int missing = -1;
        const QString listName = QStringLiteral("list/cpp.lst");
        const QString archiveName = QStringLiteral("archives/") + kArchive;
        // The copy has the length of the listed file and differs in its first byte, so a
        // comparison of sizes would accept it and the digest has to catch it. Changing the copy
        // leaves kNewList as it is.
        QByteArray sameSize = kNewList;
        sameSize[0] = 'N';

        QTest::newRow("all fetched") << serve << kNewList << serve << kArchiveBytes << int(S::Done)
                                     << UpdateTexts::filesUpdated() << kNewList << true;
        // The archive would be served properly, but it is not kept. Environment files come first,
        // and the first failure ends the update before the archive.
        QTest::newRow("file 404") << missing << kNewList << serve << kArchiveBytes << int(S::Failed)
                                  << UpdateTexts::downloadFailed("HTTP 404 Not Found") << kOldList << false;
        QTest::newRow("file cut off") << int(TestServer::CutOff) << kNewList << serve << kArchiveBytes
                                      << int(S::Failed) << UpdateTexts::downloadFailed(QString()).chopped(1) << kOldList << false;
        QTest::newRow("file stalled") << int(TestServer::Stall) << kNewList << serve << kArchiveBytes
                                      << int(S::Failed) << UpdateTexts::timedOut() << kOldList << false;
        QTest::newRow("file wrong digest") << serve << sameSize << serve << kArchiveBytes << int(S::Failed)
                                           << UpdateTexts::notAsListed(listName) << kOldList << false;
        // Here the transfer itself succeeds and the content does not match the catalogue, so the
        // message names the file. A connection that breaks off is reported as a failed download
        // instead.
        QTest::newRow("file too long") << serve << kNewList + "more" << serve << kArchiveBytes << int(S::Failed)
                                       << UpdateTexts::notAsListed(listName) << kOldList << false;
        QTest::newRow("file too short") << serve << kNewList.left(5) << serve << kArchiveBytes << int(S::Failed)
                                        << UpdateTexts::notAsListed(listName) << kOldList << false;
        // The list was fetched before the archive failed, and it stays in its new state. A failed
        // update does not take back files already replaced. The altered body keeps its length, so
        // the digest is what differs.
        QTest::newRow("archive wrong digest") << serve << kNewList << serve << QByteArray(kArchiveBytes).replace("bytes", "BYTES")
                                              << int(S::Failed) << UpdateTexts::notAsListed(archiveName) << kNewList
                                              << false;
        QTest::newRow("archive cut off") << serve << kNewList << int(TestServer::CutOff) << kArchiveBytes
                                         << int(S::Failed) << UpdateTexts::downloadFailed(QString()).chopped(1) << kNewList << false;
    }

    void update()
    {
        QFETCH(int, fileMode);
        QFETCH(QByteArray, fileBody);
        QFETCH(int, archiveMode);
        QFETCH(QByteArray, archiveBody);
        QFETCH(int, outcome);
        QFETCH(QString, message);
        QFETCH(QByteArray, listAfter);
        QFETCH(bool, archiveKept);

        TestServer server;
        // Size and digest in the catalogue are those of the good contents, while the routes below
        // may send something else. That difference is what the wrong-content rows test.
        server.serve(kCatalogue, catalogue(release("3.01", kArchive, kArchiveBytes)
                                           + envFile("list/cpp.lst", kAfterLocal, kNewList)));
        if (fileMode >= 0)
            server.set(kListPath, TestServer::Route{200, fileBody, {}, TestServer::Mode(fileMode)});
        server.set(kArchivePath, TestServer::Route{200, archiveBody, {}, TestServer::Mode(archiveMode)});

        UpdateClient client(folder, QStringLiteral("3.00"));
        client.setBaseUrl(server.base());
        client.setTimeout(300);
        // update() works on what the last check left pending, so this call has to come first and
        // has to find something.
        QCOMPARE(client.check().status, UpdateClient::Status::Found);
        QString archive;
        const UpdateClient::Outcome result = client.update(&archive);

        QCOMPARE(int(result.status), outcome);
        QVERIFY2(result.message.startsWith(message), qPrintable(result.message));
        QCOMPARE(readAll(folder + "list/cpp.lst"), listAfter);
        // The catalogue was saved by the check and remains even when the update fails.
        QStringList files{"prog/list/cpp.lst", "prog/archives/version.xml"};
        if (archiveKept) {
            files << "prog/archives/" + kArchive;
            QCOMPARE(readAll(folder + "archives/" + kArchive), kArchiveBytes);
            QCOMPARE(archive, folder + "archives/" + kArchive);
        } else {
            // The caller gets a path only for an archive that arrived complete and matched. After
            // a failure there is nothing it could start the updater with.
            QVERIFY(archive.isEmpty());
        }
        // No partial file is left behind.
        QCOMPARE(filesOnDisk(), sorted(files));
        // Done or not, the next step is a new check.
        QCOMPARE(client.update().status, UpdateClient::Status::UpToDate);
    }

    void redirectedDownload()
    {
        TestServer server;
        server.serve(kCatalogue, catalogue(release("3.01", kArchive, kArchiveBytes)));
        // The redirect has a body of its own. If that were written to the file, the archive would
        // no longer match its digest.
        server.set(kArchivePath, TestServer::Route{302, "see there", "/mirror/a.tar.xz", TestServer::Serve});
        server.serve("/mirror/a.tar.xz", kArchiveBytes);
        UpdateClient client(folder, QStringLiteral("3.00"));
        client.setBaseUrl(server.base());
        QCOMPARE(client.check().status, UpdateClient::Status::Found);
        QString archive;
        QCOMPARE(client.update(&archive).status, UpdateClient::Status::Done);
        QCOMPARE(readAll(archive), kArchiveBytes);
        // The stored name comes from the catalogue, not from the address the download was
        // redirected to.
        QCOMPARE(archive, folder + "archives/" + kArchive);
    }

    // Only an archive of this program is handed to the updater.
    void foreignArchiveIsNotHandedOver()
    {
        TestServer server;
        // Size and digest are right, so the download counts as Done. Only the name, which does not
        // belong to this program, keeps the path from being handed out.
        server.serve(kCatalogue, catalogue(release("3.01", "other-3.01.tar.xz", kArchiveBytes)));
        server.serve("/linux64/other-3.01.tar.xz", kArchiveBytes);
        UpdateClient client(folder, QStringLiteral("3.00"));
        client.setBaseUrl(server.base());
        QCOMPARE(client.check().status, UpdateClient::Status::Found);
        // The variable starts with a value so that the test can tell an emptied result from one
        // that was left alone.
        QString archive = QStringLiteral("stale");
        QCOMPARE(client.update(&archive).status, UpdateClient::Status::Done);
        QVERIFY(archive.isEmpty());
    }

    // A partial file left by an earlier run is no obstacle and does not stay.
    void stalePartFileIsReplaced()
    {
        // The client uses this name for its own partial download, the target's name with ".part"
        // added. The old content must be neither kept nor continued, or the digest of the new file
        // would be wrong.
        QFile stale(folder + "list/cpp.lst.part");
        QVERIFY(stale.open(QIODevice::WriteOnly));
        stale.write("half of an old download");
        stale.close();
        TestServer server;
        server.serve(kCatalogue, catalogue(release("3.00", kArchive, kArchiveBytes)
                                           + envFile("list/cpp.lst", kAfterLocal, kNewList)));
        server.serve(kListPath, kNewList);
        UpdateClient client(folder, QStringLiteral("3.00"));
        client.setBaseUrl(server.base());
        QCOMPARE(client.check().status, UpdateClient::Status::Found);
        QCOMPARE(client.update().status, UpdateClient::Status::Done);
        QCOMPARE(readAll(folder + "list/cpp.lst"), kNewList);
        QCOMPARE(filesOnDisk(), sorted({"prog/list/cpp.lst", "prog/archives/version.xml"}));
    }

    // A folder for environment files that leads out of the program folder, or
    // back to the program folder itself, is not used.
    void linkedFolderLeadingAwayIsRefused_data()
    {
        QTest::addColumn<QString>("target");    // where doc/ leads, below root
        QTest::addColumn<QString>("name");      // of the entry in doc/
        // doc/ leads to a folder beside the program folder, where the update has no business
        // writing.
        QTest::newRow("out") << "elsewhere" << "torbalo.html";
        // doc/ leads back to the program folder, so doc/torbalo is the program itself. The name
        // passes the text rule, and only the place the link leads to gives it away.
        QTest::newRow("back to the program") << "prog" << "torbalo";
    }

    void linkedFolderLeadingAwayIsRefused()
    {
        QFETCH(QString, target);
        QFETCH(QString, name);
        const QString linked = root->path() + "/" + target + "/";
        QVERIFY(QDir().mkpath(linked));
        QVERIFY(writeFile(folder + "torbalo", "program bytes\n", kExecutable));
        // The names are noted before the update because the folder is empty in one row and holds
        // the program in the other. A leftover partial file would show up in the later comparison
        // too.
        const QStringList before = QDir(linked).entryList(QDir::Files);
        QVERIFY(QFile::link(linked, folder + "doc"));
        TestServer server;
        // The entry carries kAfterNow because in the second row doc/torbalo is the file written a
        // moment ago. An entry older than that would not be wanted, and update() would have
        // nothing to refuse.
        server.serve(kCatalogue, catalogue(release("3.00", kArchive, kArchiveBytes)
                                           + envFile("doc/" + name, kAfterNow, kNewList)));
        server.serve("/linux64/doc/" + name.toUtf8(), kNewList);
        UpdateClient client(folder, QStringLiteral("3.00"));
        client.setBaseUrl(server.base());
        // The check looks at the name only, and the name is acceptable. Where the folder really
        // leads is examined when the file is to be saved, so the refusal comes from update().
        QCOMPARE(client.check().status, UpdateClient::Status::Found);
        const UpdateClient::Outcome result = client.update();
        QCOMPARE(result.status, UpdateClient::Status::Failed);
        QCOMPARE(result.message, UpdateTexts::saveFailed(folder + "doc/" + name, UpdateTexts::outsideProgramFolder()));
        QCOMPARE(QDir(linked).entryList(QDir::Files), before);
        QCOMPARE(readAll(folder + "torbalo"), QByteArray("program bytes\n"));
    }

    // Regression: an entry named after the grep program replaced it with its
    // own 16 bytes. Only files in list/ and doc/ are the server's to replace; a
    // plain name is passed over with a note, any other path fails the check.
    void programFilesAreNeverReplaced_data()
    {
        // The plain names in this table would hit or join the program's own files, the refused
        // ones leave list/ and doc/ by their path, and the taken ones show that a familiar name
        // inside those folders does no harm.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("verdict");   // taken, skipped or refused
        QTest::newRow("grep") << "torbalo-grep" << "skipped";
        QTest::newRow("program") << "torbalo" << "skipped";
        QTest::newRow("updater") << "verup" << "skipped";
        QTest::newRow("settings") << "torbalo.ini" << "skipped";
        QTest::newRow("memo") << "regexpmemo.html" << "skipped";
        QTest::newRow("up from list") << "list/../torbalo" << "refused";
        QTest::newRow("up and back") << "../prog/torbalo" << "refused";
        QTest::newRow("archives") << "archives/torbalo" << "refused";
        QTest::newRow("doc") << "doc/x" << "taken";
        QTest::newRow("list") << "list/c.lst" << "taken";
        QTest::newRow("list named like program") << "list/torbalo" << "taken";
    }

    void programFilesAreNeverReplaced()
    {
        QFETCH(QString, name);
        QFETCH(QString, verdict);
        QHash<QString, QFile::Permissions> modes;
        for (const QString &own : kOwnFiles) {
            QVERIFY(writeFile(folder + own, own.toUtf8() + " as installed\n", own.endsWith(".ini") ? kPlain : kExecutable));
            // The permissions are read back from disk rather than taken from the constants, so
            // both sides of the later comparison come from the same query.
            modes.insert(own, QFileInfo(folder + own).permissions());
        }
        // The text has exactly 16 bytes, the size written into the entry below. Changing one means
        // changing the other.
        const QByteArray payload = "sixteen bytes!!\n";
        TestServer server;
        // Size and digest fit the payload, and the time is later than that of the files just
        // installed. Nothing but the name can keep this entry from being taken.
        server.serve(kCatalogue, catalogue(release("3.00", kArchive, kArchiveBytes)
                                           + "<other name=\"" + name.toUtf8() + "\" time=\"" + kAfterNow.toUtf8()
                                           + "\" size=\"16\" sha256=\"" + sha(payload).toUtf8() + "\" update=\"x\"/>"
                                           + envFile("list/cpp.lst", kAfterLocal, kNewList)));
        const QByteArray path = "/linux64/" + name.toUtf8();
        server.serve(path, payload);
        // The content is also served under the resolved path: /linux64/list/../torbalo becomes
        // /linux64/torbalo. A client that tidied up the address first would get the payload too,
        // and the damage would show.
        server.serve(QDir::cleanPath(path).toUtf8(), payload);
        server.serve(kListPath, kNewList);

        UpdateClient client(folder, QStringLiteral("3.00"));
        client.setBaseUrl(server.base());
        const UpdateClient::Outcome checked = client.check();
        // update() is called even when the check has failed, to show that a refused catalogue
        // leaves nothing behind that could be fetched.
        const UpdateClient::Outcome updated = client.update();

        if (verdict == "refused") {
            QCOMPARE(checked.status, UpdateClient::Status::Failed);
            QCOMPARE(checked.message, UpdateTexts::refusedName(name));
            QCOMPARE(updated.status, UpdateClient::Status::UpToDate);
            // The valid list entry in the same catalogue is not applied either: a refused path
            // fails the catalogue as a whole, while a skipped plain name does not.
            QCOMPARE(readAll(folder + "list/cpp.lst"), kOldList);
        } else {
            QCOMPARE(checked.status, UpdateClient::Status::Found);
            QCOMPARE(updated.status, UpdateClient::Status::Done);
            QCOMPARE(readAll(folder + "list/cpp.lst"), kNewList);
        }
        if (verdict == "skipped") {
            // The note names what was passed over; the rest of the catalogue still counts.
            QCOMPARE(checked.message, UpdateTexts::newFilesFound() + "\n" + UpdateTexts::notEnvironmentFile(name));
            QCOMPARE(server.requests, (QList<QByteArray>{kCatalogue, kListPath}));
        }
        // The skipped and refused names must not even be requested. Unchanged files alone would
        // not show that, since a download could have been thrown away.
        if (verdict == "taken")
            QCOMPARE(readAll(folder + name), payload);
        else
            QVERIFY(!server.requests.contains(path));
        // This also covers the row that takes list/torbalo: the file of the same name one level up
        // keeps its bytes and its permissions.
        for (const QString &own : kOwnFiles) {
            QCOMPARE(readAll(folder + own), own.toUtf8() + " as installed\n");
            QCOMPARE(QFileInfo(folder + own).permissions(), modes.value(own));
        }
        QVERIFY(filesOnDisk().filter(QStringLiteral(".part")).isEmpty());
    }

    // Waiting ----------------------------------------------------------------

    void secondCheckCannotStartInsideTheFirst()
    {
        TestServer server;
        // The stalled reply keeps the first check waiting, so the nested calls meet a client that
        // is still at work.
        server.set(kCatalogue, TestServer::Route{200, catalogue(release("3.00", kArchive, kArchiveBytes)), {},
                                                 TestServer::Stall});
        UpdateClient client(folder, QStringLiteral("3.00"));
        client.setBaseUrl(server.base());
        client.setTimeout(300);
        UpdateClient::Outcome inner;
        UpdateClient::Outcome innerUpdate;
        // The hook runs on the same thread, inside the event loop of the outer check(), so these
        // are true nested calls. They have to return at once: a second wait in here would hold up
        // the first. QVERIFY leaves only the lambda when it fails.
        server.onRequest = [&](const QByteArray &) {
            QVERIFY(client.isRunning());
            inner = client.check();
            innerUpdate = client.update();
        };
        const UpdateClient::Outcome outer = client.check();
        QCOMPARE(inner.status, UpdateClient::Status::Busy);
        QCOMPARE(inner.message, UpdateTexts::busy());
        QCOMPARE(innerUpdate.status, UpdateClient::Status::Busy);
        // One request in all shows that the busy answers were given without contacting the server.
        QCOMPARE(server.requests.size(), 1);
        // The outer check runs on to its own timeout. The nested calls must neither end it nor
        // clear its running state.
        QCOMPARE(outer.status, UpdateClient::Status::Failed);
        QCOMPARE(outer.message, UpdateTexts::timedOut());
        QVERIFY(!client.isRunning());
    }

    void cancelLeavesTheOldFile()
    {
        TestServer server;
        server.serve(kCatalogue, catalogue(release("3.00", kArchive, kArchiveBytes)
                                           + envFile("list/cpp.lst", kAfterLocal, kNewList)));
        // The transfer has to be still open when the cancel comes. With a reply that completes,
        // the file might be in place before the cancel takes effect.
        server.set(kListPath, TestServer::Route{200, kNewList, {}, TestServer::Stall});
        UpdateClient client(folder, QStringLiteral("3.00"));
        client.setBaseUrl(server.base());
        QCOMPARE(client.check().status, UpdateClient::Status::Found);
        // The hook is set after the check and looks at the path, so the cancel falls into the
        // download of the list and nowhere else.
        server.onRequest = [&](const QByteArray &path) {
            if (path == kListPath)
                client.cancel();
        };
        const UpdateClient::Outcome result = client.update();
        QCOMPARE(result.status, UpdateClient::Status::Cancelled);
        QCOMPARE(readAll(folder + "list/cpp.lst"), kOldList);
        QCOMPARE(filesOnDisk(), sorted({"prog/list/cpp.lst", "prog/archives/version.xml"}));
    }

    // Limits -----------------------------------------------------------------

    // Regression: a catalogue that named 10^13 bytes let an endless stream
    // write 610 MB before anyone stopped it. Nothing is fetched beyond the
    // declared size, and no size beyond a fixed limit is believed.
    void downloadLimits_data()
    {
        QTest::addColumn<bool>("ofArchive");    // else of list/cpp.lst
        QTest::addColumn<qint64>("declared");
        QTest::addColumn<QString>("checked");   // message of a failed check; empty: found
        const QString list = QStringLiteral("list/cpp.lst");
        const qint64 huge = 10000000000000LL;
        QTest::newRow("file claims too much") << false << huge << UpdateTexts::refusedSize(list, UpdateClient::kMaxFileBytes);
        // Together with the row at the limit this fixes the boundary: kMaxFileBytes itself is
        // accepted, one byte more is refused.
        QTest::newRow("file just over") << false << UpdateClient::kMaxFileBytes + 1
                                        << UpdateTexts::refusedSize(list, UpdateClient::kMaxFileBytes);
        // Archives have a limit of their own, and the message quotes that one and not the limit
        // for files.
        QTest::newRow("archive claims too much") << true << huge
                                                 << UpdateTexts::refusedSize(kArchive, UpdateClient::kMaxArchiveBytes);
        QTest::newRow("file at the limit") << false << UpdateClient::kMaxFileBytes << QString();
        // The size is believable, but the stream goes on after 1000 bytes, so the limit that has
        // to hold here is the declared size.
        QTest::newRow("file beyond its size") << false << qint64(1000) << QString();
    }

    void downloadLimits()
    {
        QFETCH(bool, ofArchive);
        QFETCH(qint64, declared);
        QFETCH(QString, checked);
        StreamServer stream;
        TestServer server;
        const QByteArray next = release("3.01", kArchive, kArchiveBytes);
        const QByteArray list = envFile("list/cpp.lst", kAfterLocal, kNewList);
        server.serve(kCatalogue, catalogue(ofArchive ? declaring(next, declared)
                                                     : (release("3.00", kArchive, kArchiveBytes) + declaring(list, declared))));
        // The listed path redirects to the stream, so the limits are tested on a transfer that has
        // already changed servers.
        server.set(ofArchive ? kArchivePath : kListPath, TestServer::Route{302, {}, stream.url(), TestServer::Serve});

        UpdateClient client(folder, QStringLiteral("3.00"));
        client.setBaseUrl(server.base());
        qint64 most = 0;
        // The highest count is kept because the signal fires many times during a download. It
        // stays 0 in the rows where the check already refuses the size.
        connect(&client, &UpdateClient::progress, this, [&](qint64 received, qint64) { most = qMax(most, received); });
        const UpdateClient::Outcome result = client.check();
        if (!checked.isEmpty()) {
            QCOMPARE(result.status, UpdateClient::Status::Failed);
            QCOMPARE(result.message, checked);
            // An unbelievable size is turned down on reading the catalogue, before a single byte
            // of the file is requested.
            QCOMPARE(server.requests, QList<QByteArray>{kCatalogue});
            QVERIFY(!client.hasDownload());
        } else {
            QCOMPARE(result.status, UpdateClient::Status::Found);
            const UpdateClient::Outcome updated = client.update();
            QCOMPARE(updated.status, UpdateClient::Status::Failed);
            // The name is fixed because the rows that get this far are all about the list. A row
            // with an accepted archive size would need the archive's name here.
            QCOMPARE(updated.message, UpdateTexts::notAsListed("list/cpp.lst"));
            // The count may reach the declared size but not pass it, so surplus bytes are neither
            // counted nor kept.
            QVERIFY2(most <= declared, qPrintable(QString::number(most)));
        }
        QCOMPARE(readAll(folder + "list/cpp.lst"), kOldList);
        QVERIFY(filesOnDisk().filter(QStringLiteral(".part")).isEmpty());
    }

    // Regression: a fast endless stream grew the window's memory to 863 MB,
    // and a cancel click waited ten seconds behind the queued data. The
    // transfer reads no faster than its taker, so a slow taker does not make
    // the process grow.
    void endlessStreamDoesNotFillMemory()
    {
        // The download is declared as 64 MiB and the stream is given four times that, so the
        // sender does not run dry before the limit is reached. The process may grow by a quarter,
        // 16 MiB, which a buffered download would exceed by far.
        const qint64 declared = 64 * 1024 * 1024;
        StreamServer stream(4 * declared);
        UpdateDownloader downloader;
        qint64 taken = 0;
        // The baseline is taken once the server and the downloader exist, so their own memory does
        // not count as growth.
        const qint64 before = residentBytes();
        qint64 most = before;
        // The slot runs directly inside the transfer, so its sleep slows down the reading itself.
        // For each MiB it waits 1048576 / 64 = 16384 microseconds, which makes the full 64 MiB
        // last a good second.
        connect(&downloader, &UpdateDownloader::progress, this, [&](qint64 received, qint64) {
            most = qMax(most, residentBytes());
            // A taker slower than the network: about 64 MB a second.
            QThread::usleep(static_cast<unsigned long>((received - taken) / 64));
            taken = received;
        });
        // The digest has the 32 raw bytes of a SHA-256 value but is made up. It must not come to a
        // comparison, because the surplus has to end the transfer first.
        const UpdateDownloader::Result result = downloader.fetchFile(QUrl(QString::fromLatin1(stream.url())),
                                                                     folder + "big", declared, QByteArray(32, 'x'));
        QCOMPARE(result.status, UpdateDownloader::Status::TooLarge);
        // A reading of 0 means that the memory could not be measured. Without this check, zero
        // growth would pass as a good result.
        QVERIFY(before > 0);
        qInfo("grew by %lld bytes", most - before);
        QVERIFY2(most - before < declared / 4, qPrintable(QStringLiteral("grew by %1 bytes").arg(most - before)));
        // At least 63 of the 64 MiB must have gone through. A transfer that stopped early would
        // also use little memory and would prove nothing.
        QVERIFY2(taken > declared - 1024 * 1024, qPrintable(QString::number(taken)));
        QVERIFY(!QFileInfo::exists(folder + "big"));
        QVERIFY(!QFileInfo::exists(UpdateDownloader::partName(folder + "big")));
    }

    // The cancel is queued behind whatever the network has queued already, as
    // a click would be, while the server sends faster than the data is taken.
    void cancelDuringAnEndlessStreamIsPrompt()
    {
        StreamServer stream;
        TestServer server;
        // The archive declares the largest size allowed, so the size limit does not end the stream
        // before the cancel has its turn.
        server.serve(kCatalogue, catalogue(declaring(release("3.01", kArchive, kArchiveBytes), UpdateClient::kMaxArchiveBytes)));
        server.set(kArchivePath, TestServer::Route{302, {}, stream.url(), TestServer::Serve});
        UpdateClient client(folder, QStringLiteral("3.00"));
        client.setBaseUrl(server.base());
        QCOMPARE(client.check().status, UpdateClient::Status::Found);

        QElapsedTimer sinceCancel;      // from the click's arrival in the queue
        bool cancelled = false;
        qint64 atClick = 0;
        qint64 whileQueued = 0;         // bytes taken before the click got its turn
        int progressAfterCancel = 0;
        qint64 taken = 0;
        connect(&client, &UpdateClient::progress, this, [&](qint64 received, qint64) {
            QThread::usleep(static_cast<unsigned long>((received - taken) / 64));    // 64 MB a second
            taken = received;
            // The branches follow the course of the test. Until 1 MiB has arrived nothing happens,
            // then the click is queued once; while it waits the bytes are counted, and after it
            // any further progress is counted as an error.
            if (cancelled) {
                ++progressAfterCancel;
            } else if (sinceCancel.isValid()) {
                whileQueued = received - atClick;
            } else if (received >= 1024 * 1024) {
                sinceCancel.start();
                atClick = received;
                // A direct call would cancel from inside the progress signal and skip the wait
                // that is to be measured. Queued, it runs when the event loop inside update()
                // reaches it, while the captured locals are still alive.
                QMetaObject::invokeMethod(&client, [&]() {
                    cancelled = true;
                    client.cancel();
                }, Qt::QueuedConnection);
            }
        });
        QString archive;
        const UpdateClient::Outcome result = client.update(&archive);
        // The clock is read after update() has returned, so the time covers the wait in the queue,
        // the end of the transfer and the removal of the partial file.
        const qint64 took = sinceCancel.elapsed();
        qInfo("cancel took %lld ms, %lld bytes taken while it waited", took, whileQueued);

        QCOMPARE(result.status, UpdateClient::Status::Cancelled);
        QCOMPARE(result.message, UpdateTexts::cancelled());
        QVERIFY(archive.isEmpty());
        QCOMPARE(filesOnDisk(), sorted({"prog/list/cpp.lst", "prog/archives/version.xml"}));
        // Once cancel() has run, data that has already arrived must not be reported any more, or a
        // progress display would move on after the click.
        QCOMPARE(progressAfterCancel, 0);
        // At the pace set above, 4 MiB correspond to about 65 ms of waiting. Counting bytes is
        // less sensitive to a busy machine than the time limit below.
        QVERIFY2(whileQueued < 4 * 1024 * 1024, qPrintable(QStringLiteral("%1 bytes").arg(whileQueued)));
        // Within 200 ms it should be; 2 s leaves room for a loaded machine.
        QVERIFY2(took < 2000, qPrintable(QStringLiteral("%1 ms").arg(took)));
    }

    // Installed copies -------------------------------------------------------

    // A copy the package manager installed hears of a newer release but
    // never fetches it; environment files still come.
    void installedCopyLeavesTheReleaseToThePackageManager_data()
    {
        QTest::addColumn<bool>("withFile");
        QTest::newRow("release only") << false;
        QTest::newRow("release and file") << true;
    }

    void installedCopyLeavesTheReleaseToThePackageManager()
    {
        QFETCH(bool, withFile);
        TestServer server;
        // Without a file this is empty and adds nothing to the catalogue, which then holds the
        // release alone.
        const QByteArray list = withFile ? envFile("list/cpp.lst", kAfterLocal, kNewList) : QByteArray();
        server.serve(kCatalogue, catalogue(release("3.01", kArchive, kArchiveBytes, "速く") + list));
        // The archive is there to be had, so a client that fetched it against the setting would
        // succeed and be caught by the request list.
        server.serve(kArchivePath, kArchiveBytes);
        server.serve(kListPath, kNewList);
        UpdateClient client(folder, QStringLiteral("3.00"));
        client.setBaseUrl(server.base());
        // It has to be set before the check, which already words its message and chooses what is
        // pending according to it.
        client.setProgramUpdateOffered(false);

        QString history;
        const UpdateClient::Outcome checked = client.check(&history);
        QCOMPARE(checked.status, UpdateClient::Status::Found);
        QString message = UpdateTexts::newVersionByPackage("3.01");
        if (withFile)
            message += "\n" + UpdateTexts::newFilesFound();
        QCOMPARE(checked.message, message);
        // Only the beginning is compared, because the row with a file has a section for that file
        // after the release.
        QVERIFY(history.startsWith(QStringLiteral("\ntorbalo --- 3.01 ---\n速く\n")));
        QVERIFY(client.programArchive().isEmpty());
        QCOMPARE(client.hasDownload(), withFile);

        QString archive = QStringLiteral("stale");
        const UpdateClient::Outcome updated = client.update(&archive);
        if (withFile) {
            QCOMPARE(updated.status, UpdateClient::Status::Done);
            QCOMPARE(updated.message, UpdateTexts::filesUpdated() + "\n" + UpdateTexts::newVersionByPackage("3.01"));
            QCOMPARE(readAll(folder + "list/cpp.lst"), kNewList);
        } else {
            // With only a release there is nothing to fetch, yet the answer is Found and not Done:
            // the news still holds, but this program has done nothing about it.
            QCOMPARE(updated.status, UpdateClient::Status::Found);
            QCOMPARE(updated.message, UpdateTexts::newVersionByPackage("3.01"));
        }
        QVERIFY(archive.isEmpty());
        QVERIFY(!server.requests.contains(kArchivePath));
        QVERIFY(!QFileInfo::exists(folder + "archives/" + kArchive));
        // The notice counts as dealt with after one update() as well, so a second call has nothing
        // left even in the row without a file.
        QCOMPARE(client.update().status, UpdateClient::Status::UpToDate);
    }
};

// The macro creates a QCoreApplication, whose event loop the network classes need, and requires no
// display. The generated moc code is included afterwards because the Q_OBJECT class is defined in
// this source file and not in a header.
QTEST_GUILESS_MAIN(TestUpdate)
#include "tst_update.moc"
