#include "applyrunner.h"

#include "grepoutput.h"

#include "replace/replacemessages.h"
#include "replace/replacerun.h"
#include "settings/appsettings.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QTextCodec>

#include <cstdio>

namespace {

// The result text of a file: UTF-8, as torbalo-grep writes it.
QString readResultFile(const QString &path, QString &text)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("結果ファイルを開けません: %1").arg(path);
    const QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError)
        return QStringLiteral("結果ファイルを読めません: %1 (%2)").arg(path, f.errorString());
    QTextCodec::ConverterState state;
    text = QTextCodec::codecForName("UTF-8")->toUnicode(bytes.constData(), bytes.size(), &state);
    // Paths and lines read wrongly would name other files and lines. (A
    // zero byte is a character of a hit line like any other; in a file line
    // it makes a name the replace refuses.)
    if (state.invalidChars > 0)
        return QStringLiteral("結果ファイルが UTF-8 のテキストではありません: %1").arg(path);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return QString();
}

// Told once, on the error output, when another run holds the journal folder.
struct WaitNote : ReplaceProgress {
    void started(int) override {}
    void fileStarted(int, const QString &) override {}
    bool stopRequested() override { return false; }
    void waitingForOtherRun() override { writeMessage(ReplaceMessages::waitingForOtherRun()); }
};

} // namespace

int runApply(const ApplyCommand &cmd)
{
    QStringList searchlist, replacelist;
    const QString patternError = patternLists(cmd.patternText, cmd.wholeWord, searchlist, replacelist);
    if (!patternError.isEmpty())
        return usageError(patternError);
    QString text;
    const QString readError = readResultFile(cmd.resultFile, text);
    if (!readError.isEmpty())
        return usageError(readError);

    const AppSettings &s = AppSettings::instance();
    ReplaceOptions options;
    options.searchlist = searchlist;
    options.replacelist = replacelist;
    options.caseInsensitive = cmd.caseflg;
    // What the results name was read before they were written; a file
    // changed since may have other lines under those numbers.
    options.notModifiedAfter = QFileInfo(cmd.resultFile).lastModified();
    options.read.detect.sampleSize = s.codechksize;
    options.read.detect.detectSize = s.newfile_detectsize;
    options.write.numberedBackups = s.backno;
    options.write.backupFolder = s.backuppath;

    options.journalFolder = ReplaceJournal::defaultFolder();
    options.startedAt = QDateTime::currentDateTime();

    WaitNote note;
    ReplaceRun run(options);
    const ReplaceSummary summary = run.run(ReplaceRun::parseResults(text), &note);
    writeOut(ReplaceMessages::summaryText(summary, -1) + QLatin1Char('\n'));
    fflush(stdout);
    const bool clean = summary.skippedFiles.isEmpty() && summary.passedLines.isEmpty() && !summary.journalFailed
                       && !summary.endNotRecorded;
    return clean ? 0 : 3;
}
