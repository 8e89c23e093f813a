#include "app/mainwindow.h"
#include "app/startup.h"
#include "grep/linematcher.h"
#include "grep/textencoding.h"
#include "platform/appfolders.h"
#include "platform/filenames.h"
#include "platform/platform.h"
#include "settings/appsettings.h"

#include <QApplication>
#include <QIcon>
#include <QScreen>
#include <QStyleFactory>
#include <QTextCodec>
#include <QToolTip>

#include <cstdio>
#include <cstdlib>

int main(int argc, char *argv[])
{
    TextEncoding::initJapaneseCodecs();
    Platform::installFileNameCodec();
    Platform::limitHeapRetention();
    QApplication app(argc, argv);
    const QString appdir = QCoreApplication::applicationDirPath() + QLatin1Char('/');
    QCoreApplication::addLibraryPath(QCoreApplication::applicationDirPath());
    QTextCodec *localCodec = QTextCodec::codecForLocale();
    Startup::installFontSubstitutes();
    Startup::installQtTranslation(&app);
    Startup::installFocusReturn(&app);

    const Platform::AppFolders &folders = Platform::appFolders();
    QString unmade;
    if (!Platform::prepareAppFolders(folders, &unmade))
        qWarning("torbalo: cannot make %s; settings will not be kept", qPrintable(unmade));
    AppSettings::instance().load(folders.settings);

    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icon/torbalo.png")));
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    const QPalette palette = Startup::settingsPalette();
    QApplication::setPalette(palette);
    QToolTip::setPalette(palette);
    const QString sheet = Startup::loadStyleSheet(folders.dataFile(QStringLiteral("stylora.qss")));
    if (!sheet.isEmpty())
        app.setStyleSheet(sheet);

    QList<QByteArray> args;
    for (int i = 1; i < argc; ++i)
        args << QByteArray(argv[i]);
    QString file;
    QString pathmask;
    Startup::parseArguments(args, localCodec, file, pathmask);

    int rc;
    {
        MainWindow window(file, pathmask);
        if (QScreen *screen = QGuiApplication::primaryScreen()) {
            if (!Startup::applyFirstStartGeometry(window, screen->availableGeometry())) {
                // The primary screen first: a window that has to move goes there.
                QList<QRect> areas{screen->availableGeometry()};
                for (QScreen *other : QGuiApplication::screens())
                    areas << other->availableGeometry();
                const QRect reachable = Startup::reachableGeometry(window.geometry(), areas);
                if (reachable != window.geometry())
                    window.setGeometry(reachable);
            }
        }
        window.show();
        Startup::shareResultPanes(window);
        // Where the user left the splitters wins over the first-start shares.
        window.restoreSplitters(AppSettings::instance().layoutsplitter);
        rc = app.exec();
    }
    // A stopped search still inside one line (a match that cannot be cut
    // short), or a match given up on a long line, would hold the exit or run
    // under the static destructors: settings and logs are written, so the
    // process ends without it.
    if (MainWindow::searchLeftRunning() || LineMatcher::guardedMatchesRunning() > 0) {
        std::fflush(nullptr);
        std::_Exit(rc);
    }
    return rc;
}
