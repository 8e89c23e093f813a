#include "platform/platform.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

// The stand-ins for the Windows calls: listing, attributes, program start.
class TestPlatform : public QObject
{
    Q_OBJECT

private:
    static void touch(const QString &path, const QByteArray &bytes = "x")
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

private slots:
    void listingHasEveryEntryAndItsKind()
    {
        QTemporaryDir dir;
        touch(dir.path() + QStringLiteral("/.hidden"));
        touch(dir.path() + QStringLiteral("/plain.txt"));
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("sub")));
        QVERIFY(QFile::link(dir.path() + QStringLiteral("/sub"), dir.path() + QStringLiteral("/loop")));
        QVERIFY(QFile::link(dir.path() + QStringLiteral("/plain.txt"), dir.path() + QStringLiteral("/alias.txt")));
        QVERIFY(QFile::link(dir.path() + QStringLiteral("/none"), dir.path() + QStringLiteral("/dangling")));
        QVERIFY(::mkfifo(QFile::encodeName(dir.path() + QStringLiteral("/pipe")).constData(), 0600) == 0);

        QMap<QString, Platform::EntryKind> kinds;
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

        QVERIFY(Platform::listFolderEntries(dir.path() + QStringLiteral("/missing/")).isEmpty());
        QVERIFY(Platform::listFolderEntries(dir.path() + QLatin1Char('/'), [] { return true; }).isEmpty());
    }

    // A rewrite must leave a script executable and a read-only file read-only.
    void attributesRecordedAndRestored()
    {
        QTemporaryDir dir;
        const QString path = dir.path() + QStringLiteral("/run.sh");
        touch(path);
        const QFile::Permissions script = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
            | QFile::ReadGroup | QFile::ExeGroup;
        QVERIFY(QFile::setPermissions(path, script));
        const Platform::FileAttributes saved = Platform::fileAttributes(path);
        QVERIFY(saved.valid);
        QVERIFY(!saved.readOnly());

        QVERIFY(QFile::remove(path));
        touch(path, "rewritten");
        QVERIFY(Platform::setFileAttributes(path, saved));
        QCOMPARE(QFileInfo(path).permissions() & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser), script);

        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup));
        QVERIFY(Platform::fileAttributes(path).readOnly());
        // Set back on a rewritten file it stays read-only, also for root:
        // what the process may do is not recorded as the owner's bits.
        const Platform::FileAttributes readOnly = Platform::fileAttributes(path);
        QVERIFY(Platform::setFileAttributes(path, readOnly));
        QVERIFY(Platform::fileAttributes(path).readOnly());
        QVERIFY(Platform::clearReadOnly(path));
        QVERIFY(!Platform::fileAttributes(path).readOnly());

        QVERIFY(!Platform::fileAttributes(dir.path() + QStringLiteral("/missing")).valid);
        QVERIFY(!Platform::setFileAttributes(path, Platform::FileAttributes()));
    }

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

    // Arguments reach the program as they are: no shell sees them.
    void startDetachedPassesArgumentsLiterally()
    {
        QTemporaryDir dir;
        const QString out = dir.path() + QStringLiteral("/args.txt");
        const QString marker = dir.path() + QStringLiteral("/injected");
        const QString nasty = QStringLiteral("a b; touch ") + marker + QStringLiteral(" $(touch ") + marker + QStringLiteral(")");
        QVERIFY(Platform::startDetached(QStringLiteral("/bin/sh"),
                                        {QStringLiteral("-c"), QStringLiteral("printf '%s\\n' \"$1\" > \"$2\""),
                                         QStringLiteral("sh"), nasty, out}));
        QVERIFY(QTest::qWaitFor([&] { return QFileInfo(out).size() > 0; }, 10000));
        QFile f(out);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(f.readAll()), nasty + QLatin1Char('\n'));
        QVERIFY(!QFile::exists(marker));
        QVERIFY(!Platform::startDetached(dir.path() + QStringLiteral("/no-such-program"), {}));
    }
};

QTEST_GUILESS_MAIN(TestPlatform)
#include "tst_platform.moc"
