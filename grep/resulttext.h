#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

#include <memory>
#include <vector>

#include <QFileDevice>

#include "grep/searchrequest.h"

// Lines of the result text: what the results view shows, the log holds and
// the replace run and the preview read back.
namespace ResultText {

// "::" + path: starts the results of one file. The path as people read it
// (Platform::displayPath).
QString fileLine(const QString &path);
// The file a line made by fileLine() names (line starts with "::").
QString filePath(const QString &line);
// "  " + line and column + 1, each right-aligned in 5, ":"-separated, then the text.
QString hitLine(int lineno, int column, const QString &text);
// 13 blanks + ":" + text: the replaced line or a following line of a hit.
QString continuationLine(const QString &text);
// The line for an engine report of the given index (0 hit, 1 replaced, 2 multi-line).
QString reportLine(int index, int lineno, int column, const QString &text);
// The same, made from text itself: a long line is not copied again.
QString reportLine(int index, int lineno, int column, QString &&text);
// Appends the line reportLine() makes of the size characters at text to out.
void appendReportLine(QString &out, int index, int lineno, int column, const QChar *text, int size);

// The block appended when a search ends: abort banner or per-pattern counts,
// then hit files, hit lines, elapsed seconds and an empty line.
QStringList summaryLines(bool aborted, const QStringList &searchlist, const QVector<int> &counts,
                         int hitFiles, int hitLines, int elapsedMs,
                         const QStringList &notes = QStringList());

// The notes of a partial search for the summary block: one line per kind of
// file or folder left out, with its count (none when nothing was).
QStringList skipLines(const QVector<int> &skipCounts);
// Why one path was left out, for a line of its own ("path: reason").
QString skipReasonText(SkipReason reason);
// A left-out path on a line of its own below the counts: "  path: reason".
QString skippedPathText(const QString &displayPath, SkipReason reason);
// Left-out paths of one reason named in a summary; the rest are counted by
// moreSkippedText().
constexpr int NamedSkipped = 100;
QString moreSkippedText(int count, SkipReason reason);
// A folder entry of a list file that is not searched without sub-folders.
QString listFolderSkippedText(const QString &entry);
// Result lines found but not shown because the search was stopped.
QString unshownLinesText(int lines);
// The search stopped because the results view held as much as it can.
QString resultsFullText(int lines);
// An invalid pattern line, named.
QString invalidPatternText(const QString &line);

// A log written as its text comes, run by run (each run as it was appended
// to the results): CR LF line ends, the locale's encoding. The logs are
// replaced at commit(), each only if all of it was written.
class LogWriter
{
public:
    explicit LogWriter(const QStringList &paths);   // empty paths are left out
    ~LogWriter();                                    // without commit(): no log changes
    LogWriter(const LogWriter &) = delete;
    LogWriter &operator=(const LogWriter &) = delete;

    void append(const QString &text);
    // Characters appended so far.
    qint64 size() const { return m_chars; }
    // The paths whose log could not be written whole (then left as it was).
    QStringList commit();

private:
    struct Target {
        QString path;
        std::unique_ptr<QFileDevice> file;
        bool ok = false;
    };
    std::vector<Target> m_targets;
    static constexpr qint64 WritebackBytes = 8 * 1024 * 1024;
    QByteArray m_bytes;   // reused from run to run
    qint64 m_chars = 0;
    qint64 m_written = 0; // bytes
    bool m_cr = false;    // the bytes written so far end with a CR
};

// Writes text as a log: CR LF line ends, locale encoding, replacing the file.
// False when the text did not all reach the file; a log replaced through a
// temporary file is then left as it was.
bool writeLog(const QString &path, const QString &text);
// Status texts after a log write.
QString logWrittenText();
QString logFailedText(const QString &path);
// Where the copy of the log beside a document goes: its suffix becomes "log",
// a document without suffix gets ".log" appended. Empty when that would be
// the document itself.
QString logPathBeside(const QString &document);

} // namespace ResultText
