/*
 * Installs the build into a temporary prefix and checks what a user would get: the file layout,
 * the desktop metadata, a manual page, both programs at work and the Debian package.
 * initTestCase() runs the install once and the later tests read that prefix, so a failed install
 * stops them all. Tools and programs that end by themselves go through run(), which gives them a
 * private home folder and hands back status and output. The window test starts its program
 * directly, since it has to look at it while it is running.
 */
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

// The installed copy, as a package or `cmake --install` lays it out: its
// files in place, and its programs started from there keeping the user's
// files in the XDG folders.
class TestInstall : public QObject
{
    Q_OBJECT

    struct Run {
        int status = -1;   // -1: did not end in time or crashed
        QByteArray out;
        QByteArray err;
    };

    // Holds the prefix, the home folder and the work files, and is deleted with the test object.
    QTemporaryDir m_root;
    QString m_prefix;
    QString m_home;

    // Starts from the real environment, so that PATH still works, and changes what would tie the
    // result to the user's own files. With both XDG variables removed, the programs fall back to
    // .config and .local/state under the private home. The offscreen platform lets the window
    // program run without a display.
    QProcessEnvironment userEnvironment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), m_home);
        env.remove(QStringLiteral("XDG_CONFIG_HOME"));
        env.remove(QStringLiteral("XDG_STATE_HOME"));
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        return env;
    }

    Run run(const QString &program, const QStringList &args, int timeoutMs = 120000) const
    {
        QProcess p;
        p.setProcessEnvironment(userEnvironment());
        p.start(program, args);
        Run r;
        // Also taken when the program cannot be started. The caller then sees status -1 and empty
        // output, and the destructor of p kills a process that is still running.
        if (!p.waitForFinished(timeoutMs))
            return r;
        // A crash has no meaningful exit code, so it gets -1 like a timeout, but its output is
        // still returned.
        r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.out = p.readAllStandardOutput();
        r.err = p.readAllStandardError();
        return r;
    }

    // A failed check returns from this helper only; the calling test goes on with the failure
    // recorded.
    static void write(const QString &path, const QByteArray &bytes)
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(bytes), qint64(bytes.size()));
    }

    // An unreadable file gives the same empty array as an empty file.
    static QByteArray read(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Installed paths, relative to the prefix, and where a package puts them.
    static QStringList expectedFiles()
    {
        // Used by both filesInPlace() and debianPackage(), which look for the same paths under the
        // prefix and under /usr, so a new file has to be listed only once.
        return {QStringLiteral("bin/torbalo"),
                QStringLiteral("bin/torbalo-grep"),
                QStringLiteral("share/torbalo/torbalo.ini"),
                QStringLiteral("share/torbalo/regexpmemo.html"),
                QStringLiteral("share/torbalo/doc/torbalo.html"),
                QStringLiteral("share/torbalo/list/cpp.lst"),
                QStringLiteral("share/icons/hicolor/64x64/apps/torbalo.png"),
                QStringLiteral("share/applications/torbalo.desktop"),
                QStringLiteral("share/metainfo/torbalo.metainfo.xml"),
                QStringLiteral("share/man/man1/torbalo.1"),
                QStringLiteral("share/man/man1/torbalo-grep.1.gz"),
                QStringLiteral("share/doc/torbalo/README.md")};
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_root.isValid());
        m_prefix = m_root.filePath(QStringLiteral("prefix"));
        m_home = m_root.filePath(QStringLiteral("home"));
        QVERIFY(QDir().mkpath(m_home));
        const Run r = run(QStringLiteral(CMAKE_COMMAND),
                          {QStringLiteral("--install"), QStringLiteral(BUILD_DIR), QStringLiteral("--prefix"), m_prefix});
        QVERIFY2(r.status == 0, r.out + r.err);
    }

    void filesInPlace()
    {
        QStringList installed;
        QDirIterator it(m_prefix, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            installed << QDir(m_prefix).relativeFilePath(it.next());
        for (const QString &f : expectedFiles())
            QVERIFY2(installed.contains(f), qPrintable(f));
        // Nothing of the program folder lands beside the programs.
        for (const QString &f : installed)
            QVERIFY2(!f.startsWith(QLatin1String("bin/")) || f.count(QLatin1Char('/')) == 1, qPrintable(f));
        QVERIFY(QFileInfo(m_prefix + QStringLiteral("/bin/torbalo")).isExecutable());
        const QByteArray desktop = read(m_prefix + QStringLiteral("/share/applications/torbalo.desktop"));
        // The leading newline ties the key to the start of a line, so a longer key that ends in
        // Exec cannot pass for it.
        QVERIFY(desktop.contains("\nExec=torbalo %F\n"));
        QVERIFY(desktop.contains("\nMimeType=text/plain;"));
    }

    // The desktop's and the software centre's own checks, where installed.
    void metadataValid_data()
    {
        QTest::addColumn<QString>("tool");
        QTest::addColumn<QStringList>("args");
        QTest::newRow("desktop entry") << QStringLiteral("desktop-file-validate")
                                       << QStringList{QStringLiteral("share/applications/torbalo.desktop")};
        QTest::newRow("metainfo") << QStringLiteral("appstreamcli")
                                  << QStringList{QStringLiteral("validate"), QStringLiteral("--no-net"),
                                                 QStringLiteral("share/metainfo/torbalo.metainfo.xml")};
    }
    void metadataValid()
    {
        QFETCH(QString, tool);
        QFETCH(QStringList, args);
        const QString program = QStandardPaths::findExecutable(tool);
        if (program.isEmpty())
            QSKIP("validator not installed");
        // The table holds the file as the last argument, relative to the prefix; it is made a full
        // path here.
        args.last() = m_prefix + QLatin1Char('/') + args.last();
        const Run r = run(program, args);
        QVERIFY2(r.status == 0, r.out + r.err);
    }

    void manualPageReadable()
    {
        // The status is not looked at: if gzip fails, the output is empty and the first check
        // below fails. The page source writes a hyphen as \-, so the option --undo is searched for
        // as \-\-undo.
        const QByteArray page = run(QStringLiteral("gzip"), {QStringLiteral("-dc"),
            m_prefix + QStringLiteral("/share/man/man1/torbalo-grep.1.gz")}).out;
        QVERIFY(page.startsWith(".TH TORBALO\\-GREP 1"));
        // The options as --help gives them.
        QVERIFY(page.contains("\\-\\-undo [JOURNAL]"));
        QVERIFY(page.contains("\\-\\-to\\-blank"));
    }

    // Searches, replaces and undoes from the prefix; the journal is kept
    // where the window keeps its own.
    void grepRunsInstalled()
    {
        const QString grep = m_prefix + QStringLiteral("/bin/torbalo-grep");
        QCOMPARE(run(grep, {QStringLiteral("--help")}).status, 0);

        const QString work = m_root.filePath(QStringLiteral("work"));
        QVERIFY(QDir().mkpath(work));
        write(work + QStringLiteral("/a.txt"), "alpha\nbeta\n");
        // No shell is involved, so *.txt reaches the program unexpanded and it has to resolve the
        // pattern itself. What it prints is saved to a file and handed to --apply together with
        // the same expression.
        const Run preview = run(grep, {QStringLiteral("-R"), QStringLiteral("-e"), QStringLiteral("/alpha/gamma/"),
                                       work + QStringLiteral("/*.txt")});
        QVERIFY2(preview.status == 0, preview.err);
        const QString result = m_root.filePath(QStringLiteral("result.txt"));
        write(result, preview.out);
        const Run apply = run(grep, {QStringLiteral("--apply"), result, QStringLiteral("-e"), QStringLiteral("/alpha/gamma/")});
        QVERIFY2(apply.status == 0, apply.out + apply.err);
        QCOMPARE(read(work + QStringLiteral("/a.txt")), QByteArray("gamma\nbeta\n"));

        // This is the default XDG state folder under the private home. Only the apply run should
        // have left a journal there, and --undo then restores a.txt without being given a journal
        // name.
        const QDir journals(m_home + QStringLiteral("/.local/state/torbalo/log"));
        QCOMPARE(journals.entryList({QStringLiteral("*.journal")}, QDir::Files).size(), 1);
        QVERIFY(QFileInfo(m_home + QStringLiteral("/.config/torbalo")).isDir());
        const Run undo = run(grep, {QStringLiteral("--undo")});
        QVERIFY2(undo.status == 0, undo.out + undo.err);
        QCOMPARE(read(work + QStringLiteral("/a.txt")), QByteArray("alpha\nbeta\n"));
        // The install prefix was only read.
        QVERIFY(!QFileInfo::exists(m_prefix + QStringLiteral("/bin/log")));
        QVERIFY(!QFileInfo::exists(m_prefix + QStringLiteral("/bin/torbalo.ini")));
    }

    // A first start makes the user's folders and begins with the shipped settings.
    void windowStartsInstalled()
    {
        QProcess p;
        p.setProcessEnvironment(userEnvironment());
        p.start(m_prefix + QStringLiteral("/bin/torbalo"), QStringList());
        QVERIFY(p.waitForStarted());
        const QString ini = m_home + QStringLiteral("/.config/torbalo/torbalo.ini");
        // Polls for up to 30 seconds, because a started process says nothing yet about when the
        // program writes its settings.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(ini), 30000);
        QCOMPARE(read(ini), read(m_prefix + QStringLiteral("/share/torbalo/torbalo.ini")));
        // Still up once the window is built.
        QVERIFY(!p.waitForFinished(3000));
        // terminate() only asks the program to end, so it gets ten seconds to do so. If an earlier
        // check returns first, the destructor of p kills the process instead.
        p.terminate();
        QVERIFY(p.waitForFinished(10000));
        QVERIFY(!QFileInfo::exists(m_prefix + QStringLiteral("/bin/log")));
    }

    void debianPackage()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("dpkg-deb")).isEmpty())
            QSKIP("not a Debian system");
        const QString out = m_root.filePath(QStringLiteral("package"));
        // Packs from the same build tree, with a limit of five minutes in place of the usual two.
        const Run pack = run(QStringLiteral(CPACK_COMMAND),
                             {QStringLiteral("--config"), QStringLiteral(BUILD_DIR "/CPackConfig.cmake"),
                              QStringLiteral("-G"), QStringLiteral("DEB"), QStringLiteral("-B"), out}, 300000);
        QVERIFY2(pack.status == 0, pack.out + pack.err);
        const QStringList debs = QDir(out).entryList({QStringLiteral("*.deb")}, QDir::Files);
        QCOMPARE(debs.size(), 1);
        const QString deb = out + QLatin1Char('/') + debs.first();

        // dpkg-deb -c prints one line per file with the path near the end. The blank in front and
        // the newline behind make the match cover the whole path, so bin/torbalo-grep cannot stand
        // in for bin/torbalo.
        const QString list = QString::fromUtf8(run(QStringLiteral("dpkg-deb"), {QStringLiteral("-c"), deb}).out);
        for (const QString &f : expectedFiles())
            QVERIFY2(list.contains(QStringLiteral(" ./usr/") + f + QLatin1Char('\n')), qPrintable(f));
        QVERIFY(!list.contains(QStringLiteral("testbin")));

        const QString depends = QString::fromUtf8(
            run(QStringLiteral("dpkg-deb"), {QStringLiteral("-f"), deb, QStringLiteral("Depends")}).out);
        // Looks for parts of the field, so version bounds behind a name do not matter. The entry
        // with the bar is a single dependency that either font package satisfies.
        for (const char *dep : {"libqt5widgets5", "libqt5network5", "libqt5core5a", "libpcre2-16-0",
                                "fonts-vlgothic | fonts-ipafont-gothic", "qttranslations5-l10n"})
            QVERIFY2(depends.contains(QLatin1String(dep)), qPrintable(depends));
    }
};

// No GUI application is needed here, as the window runs in a process of its own.
QTEST_GUILESS_MAIN(TestInstall)
#include "tst_install.moc"
