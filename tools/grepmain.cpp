// torbalo-grep: the window's search without a window, for scripts and for
// measuring the engine. Prints exactly what the results view would hold.

#include "applyrunner.h"
#include "grepoptions.h"
#include "grepoutput.h"
#include "searchrunner.h"
#include "undorunner.h"

#include "grep/linematcher.h"
#include "grep/textencoding.h"
#include "platform/appfolders.h"
#include "platform/filenames.h"
#include "platform/platform.h"
#include "settings/appsettings.h"

#include <QCoreApplication>
#include <QLoggingCategory>

#include <cstdio>
#include <cstdlib>

int main(int argc, char *argv[])
{
    TextEncoding::initJapaneseCodecs();
    Platform::installFileNameCodec();
    Platform::limitHeapRetention();
    // Without widgets nothing needs the glib event loop, and Qt's own one wakes a
    // thread once per batch of queued signals instead of once per signal.
    if (qEnvironmentVariableIsEmpty("QT_NO_GLIB"))
        qputenv("QT_NO_GLIB", "1");
    QCoreApplication app(argc, argv);
    // The engine's trace lines are for developers (QT_LOGGING_RULES turns them back on).
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    // The window's folders: its settings, and its journals for --undo.
    const Platform::AppFolders &folders = Platform::appFolders();
    Platform::prepareAppFolders(folders);
    AppSettings::instance().load(folders.settings);

    const GrepCommand command = parseGrepCommandLine(QCoreApplication::arguments());
    int status = 2;
    switch (command.kind) {
    case GrepCommand::Kind::Help:
        fputs(grepUsageText(), stdout);
        return 0;
    case GrepCommand::Kind::UsageError:
        return usageError(command.error);
    case GrepCommand::Kind::Search:
        status = runSearch(command.search);
        break;
    case GrepCommand::Kind::Apply:
        status = runApply(command.apply);
        break;
    case GrepCommand::Kind::Undo:
        return runUndo(command.undo);
    }
    // A match given up on a long line still runs on its own thread, and
    // returns when it returns: the static destructors must not run under it.
    if (LineMatcher::guardedMatchesRunning() > 0) {
        std::fflush(nullptr);
        std::_Exit(status);
    }
    return status;
}
