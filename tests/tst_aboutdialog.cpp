// The About box driven through its buttons against a loopback update server.

#include "app/mainwindow.h"
#include "dialogs/aboutdialog.h"
#include "settings/appsettings.h"
#include "update/updateclient.h"
#include "update/updatetexts.h"
#include "updateserver.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using namespace UpdateFixtures;

// Plays a user of the update dialog: the tests press its one button and compare the message, the
// button's label, the notes and the files left on disk. A first press checks the catalogue, and a
// second one downloads what was found. The assertions follow click() directly, so a check or
// download has ended by the time the click returns; to look at or disturb the dialog midway, a
// test hooks the server's onRequest. A test arranges files and routes first, then calls open(),
// since the dialog reads its address and stored history while it is being set up.
class TestAboutDialog : public QObject
{
    Q_OBJECT

    QScopedPointer<QTemporaryDir> dir;
    // Ends in a slash, so file names are appended to it directly.
    QString folder;
    QScopedPointer<TestServer> server;
    QScopedPointer<verupdialog> dialog;

    // Looks the widget up by object name in the current dialog, so it needs open() to have run
    // first.
    QPushButton *button() const { return dialog->findChild<QPushButton *>(QStringLiteral("btnVerup")); }
    QLabel *message() const { return dialog->findChild<QLabel *>(QStringLiteral("lblNewver")); }
    QPlainTextEdit *news() const { return dialog->findChild<QPlainTextEdit *>(QStringLiteral("newsView")); }

    // The address goes into the shared settings before the dialog is built, because the dialog
    // decides from it whether checking is possible. The settings outlive the test, so a later test
    // must set its own base.
    void open(const QString &base)
    {
        AppSettings::instance().update_baseurl = base;
        dialog.reset(new verupdialog(QStringLiteral("3.00"), nullptr, folder));
        dialog->updateClient()->setTimeout(300);
        dialog->show();
    }

    // A stand-in for the updater, so that a verified archive is handed over.
    void placeUpdater()
    {
        QFile updater(folder + "verup");
        QVERIFY(updater.open(QIODevice::WriteOnly));
        updater.write("#!/bin/sh\n");
        updater.close();
        QVERIFY(updater.setPermissions(updater.permissions() | QFile::ExeOwner));
    }

    // A release of 3.01 whose notes carry markup.
    void serveRelease(TestServer::Mode archiveMode = TestServer::Serve)
    {
        // The notes are escaped once for the XML, so the dialog receives the literal characters
        // <b>bold</b> after parsing.
        server->serve(kCatalogue, catalogue(release("3.01", kArchive, kArchiveBytes, "&lt;b&gt;bold&lt;/b&gt;")));
        // The mode applies to the archive alone. With Stall the check still succeeds and the
        // download is what hangs.
        server->set(kArchivePath, TestServer::Route{200, kArchiveBytes, {}, archiveMode});
    }

private slots:
    // Runs before every test and data row, giving it an empty folder and a server without routes.
    // The dialog is left to open(), as a test may have to place files first.
    void init()
    {
        dir.reset(new QTemporaryDir);
        QVERIFY(dir->isValid());
        folder = dir->path() + QLatin1Char('/');
        server.reset(new TestServer);
    }

    void cleanup()
    {
        // The dialog goes before the server, so its client never outlives the other end of a
        // connection.
        dialog.reset();
        server.reset();
    }

    void checkIsOffWithoutAddress()
    {
        open(QString());
        QVERIFY(!button()->isEnabled());
        QVERIFY(message()->isVisible());
        QCOMPARE(message()->text(), UpdateTexts::checkOff());
        QVERIFY(!news()->isVisible());
    }

    void historyOfTheLastCheckIsShown()
    {
        // QFile creates no directories, so the folder has to exist before the stored catalogue is
        // written.
        QVERIFY(QDir().mkpath(folder + "archives"));
        QFile stored(folder + "archives/version.xml");
        QVERIFY(stored.open(QIODevice::WriteOnly));
        stored.write(catalogue(release("3.00", kArchive, "x", "一・二")));
        stored.close();
        open(server->base());
        QVERIFY(news()->isVisible());
        // The notes are broken before the middle dot: "一・二" becomes the two lines "一" and "・二",
        // below the heading for 3.00.
        QCOMPARE(news()->toPlainText(), QStringLiteral("\ntorbalo --- 3.00 ---\n一\n・二\n"));
        // The history squeezed the About text until "torbalo ver 3.00" was cut off.
        QLabel *about = dialog->findChild<QLabel *>(QStringLiteral("lblVertext"));
        // The layout gives final heights only once the window is on screen, so the size comparison
        // has to wait for it.
        QVERIFY(QTest::qWaitForWindowExposed(dialog.data()));
        QVERIFY2(about->height() >= about->sizeHint().height(),
                 qPrintable(QStringLiteral("%1 < %2").arg(about->height()).arg(about->sizeHint().height())));
        QVERIFY(about->text().contains(QStringLiteral("torbalo ver 3.00")));
        QVERIFY(!message()->isVisible());
        QCOMPARE(button()->text(), UpdateTexts::checkButton());
    }

    void buttonIsOffWhileChecking()
    {
        serveRelease();
        open(server->base());
        // Starts as true, so the test also fails if the request handler is never called.
        bool enabledInside = true;
        server->onRequest = [&](const QByteArray &) { enabledInside = button()->isEnabled(); };
        button()->click();
        QVERIFY(!enabledInside);
        QVERIFY(button()->isEnabled());
        QCOMPARE(button()->text(), UpdateTexts::downloadButton());
        QCOMPARE(message()->text(), UpdateTexts::newVersionFound("3.01"));
        // What the server sent is shown as it stands, never as markup.
        QCOMPARE(message()->textFormat(), Qt::PlainText);
        QVERIFY(news()->toPlainText().contains("<b>bold</b>"));
    }

    void failureIsNotUpToDate()
    {
        open(server->base());   // no catalogue: 404
        button()->click();
        QCOMPARE(message()->text(), UpdateTexts::downloadFailed("HTTP 404 Not Found"));
        QCOMPARE(button()->text(), UpdateTexts::checkButton());
    }

    void withoutUpdaterTheDialogStays()
    {
        serveRelease();
        open(server->base());
        button()->click();
        // The same button now means download. The archive arrives in full, but with no updater in
        // the folder the dialog stays open and goes back to offering a check.
        button()->click();
        QCOMPARE(message()->text(), UpdateTexts::updaterMissing(folder + "verup"));
        QVERIFY(dialog->handoverArchive().isEmpty());
        QVERIFY(dialog->isVisible());
        QCOMPARE(button()->text(), UpdateTexts::checkButton());
        QCOMPARE(QFile(folder + "archives/" + kArchive).size(), qint64(kArchiveBytes.size()));
    }

    void verifiedArchiveIsHandedOver()
    {
        placeUpdater();
        serveRelease();
        open(server->base());
        button()->click();
        button()->click();
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
        QCOMPARE(dialog->handoverArchive(), folder + "archives/" + kArchive);
    }

    void cancelStopsTheDownload()
    {
        serveRelease(TestServer::Stall);
        open(server->base());
        button()->click();
        QString textInside;
        // Set after the check, so it sees the requests of the download. The click inside it is
        // nested in the outer click below, which is still waiting on the stalled archive and
        // returns once the download is cancelled.
        server->onRequest = [&](const QByteArray &path) {
            if (path != kArchivePath)
                return;
            textInside = button()->text();
            button()->click();
        };
        button()->click();
        QCOMPARE(textInside, UpdateTexts::cancelButton());
        QCOMPARE(message()->text(), UpdateTexts::cancelled());
        QCOMPARE(button()->text(), UpdateTexts::checkButton());
        QVERIFY(!QFile::exists(folder + "archives/" + kArchive));
        // A cancelled download leaves neither the finished archive nor its partial file.
        QVERIFY(!QFile::exists(folder + "archives/" + kArchive + ".part"));
        QVERIFY(dialog->handoverArchive().isEmpty());
    }

    // An installed copy hears of the release and is told to use the package
    // manager; only environment files are offered for download.
    void installedCopyOffersNoProgramDownload_data()
    {
        QTest::addColumn<bool>("withFile");
        QTest::newRow("release only") << false;
        QTest::newRow("release and file") << true;
    }

    void installedCopyOffersNoProgramDownload()
    {
        QFETCH(bool, withFile);
        // With an updater present a fetched archive would be handed over.
        placeUpdater();
        serveRelease();
        if (withFile) {
            // Replaces the catalogue served above with one that lists the same release plus an
            // environment file.
            server->serve(kCatalogue, catalogue(release("3.01", kArchive, kArchiveBytes)
                                                + envFile("list/cpp.lst", kAfterNow, kNewList)));
            server->serve(kListPath, kNewList);
        }
        open(server->base());
        // Has to follow open(), which builds a new dialog, and precede the click that checks.
        dialog->setProgramUpdateOffered(false);
        button()->click();
        const QString packaged = UpdateTexts::newVersionByPackage("3.01");
        QCOMPARE(message()->text(), withFile ? packaged + "\n" + UpdateTexts::newFilesFound() : packaged);
        QVERIFY(news()->toPlainText().contains("3.01"));
        if (withFile) {
            QCOMPARE(button()->text(), UpdateTexts::downloadButton());
            button()->click();
            QCOMPARE(message()->text(), UpdateTexts::filesUpdated() + "\n" + packaged);
            QFile list(folder + "list/cpp.lst");
            QVERIFY(list.open(QIODevice::ReadOnly));
            QCOMPARE(list.readAll(), kNewList);
        } else {
            QCOMPARE(button()->text(), UpdateTexts::checkButton());
            button()->click();      // checks again
            // With nothing to download the second press is another check, so the catalogue is
            // requested twice and nothing else is.
            QCOMPARE(server->requests, (QList<QByteArray>{kCatalogue, kCatalogue}));
        }
        QVERIFY(!server->requests.contains(kArchivePath));
        QVERIFY(dialog->handoverArchive().isEmpty());
        QVERIFY(dialog->isVisible());
    }

    void closingDuringACheckCancelsIt()
    {
        server->set(kCatalogue, TestServer::Route{200, catalogue(release("3.01", kArchive, kArchiveBytes)), {},
                                                  TestServer::Stall});
        open(server->base());
        // Closes the dialog from within its own running check; the click then returns with the
        // check cancelled and the client idle.
        server->onRequest = [&](const QByteArray &) { dialog->reject(); };
        button()->click();
        QCOMPARE(dialog->result(), int(QDialog::Rejected));
        QCOMPARE(message()->text(), UpdateTexts::cancelled());
        QVERIFY(!dialog->updateClient()->isRunning());
    }

    // The whole way from the Help menu: the updater gets its arguments as a
    // list, and only after the window has saved its settings and gone.
    void updaterStartsAfterTheWindowHasSaved()
    {
        const QString appdir = QCoreApplication::applicationDirPath() + QLatin1Char('/');
        // This test works in the program's own folder, not the temporary one, so it must remove
        // what it puts there.
        const auto clean = [&]() {
            for (const QString &name : QDir(appdir).entryList({QStringLiteral("torbalo.ini*"), QStringLiteral("verup")}))
                QFile::remove(appdir + name);
            QDir(appdir + "archives").removeRecursively();
        };
        // A failed assertion returns before the cleaning at the end, so leftovers of an earlier
        // run are removed first.
        clean();
        QFile ini(appdir + "torbalo.ini");
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[update]\nbaseurl=" + server->base().toUtf8() + "\n");
        ini.close();
        AppSettings::instance().load(appdir);

        const QString marker = dir->path() + "/started.txt";
        QFile updater(appdir + "verup");
        QVERIFY(updater.open(QIODevice::WriteOnly));
        // "saved" when the settings file holds what the window writes on its way out.
        updater.write("#!/bin/sh\n{ printf '%s\\n' \"$@\"; grep -q '^geometry=' torbalo.ini && echo saved; } > '"
                      + marker.toUtf8() + ".tmp' && mv '" + marker.toUtf8() + ".tmp' '" + marker.toUtf8() + "'\n");
        updater.close();
        QVERIFY(updater.setPermissions(updater.permissions() | QFile::ExeOwner));
        serveRelease();

        auto *window = new MainWindow(QString(), QString());
        window->show();
        bool driven = false;
        QTimer driver;
        // trigger() below does not return while the dialog is open, so a timer has to press the
        // buttons from inside it.
        connect(&driver, &QTimer::timeout, this, [&]() {
            auto *about = window->findChild<verupdialog *>();
            if (!about || !about->isVisible() || driven)
                return;
            // Set before the clicks, because they process events and the timer may fire again
            // during them.
            driven = true;
            auto *verup = about->findChild<QPushButton *>(QStringLiteral("btnVerup"));
            verup->click();     // check
            verup->click();     // download and hand over
        });
        driver.start(10);
        QAction *version = window->findChild<QAction *>(QStringLiteral("actVersion"));
        QVERIFY(version && version->isEnabled());
        version->trigger();
        driver.stop();
        QVERIFY(driven);
        QVERIFY(!window->isVisible());
        // The window is closed but not yet destroyed, and the updater must not have started by
        // now.
        QVERIFY(!QFile::exists(marker));
        delete window;

        // The updater is a separate process, so its marker is polled for rather than expected at
        // once.
        QTRY_VERIFY(QFile::exists(marker));
        QFile started(marker);
        QVERIFY(started.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(started.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts),
                 QStringList({"torbalo", appdir + "archives/" + kArchive, "reboot", "saved"}));
        clean();
    }
};

QTEST_MAIN(TestAboutDialog)
#include "tst_aboutdialog.moc"
