#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QVector>

struct ReplaceOptions;
struct ReplaceSummary;

// What a replace run changed, kept on disk so that the run can be undone
// later, also after the program was restarted. One journal per run, in the
// log folder of the program folder, named after the run's time in UTC so
// that the names sort in the order of the runs.
//
// The file is UTF-8 text, one compact JSON object per line, each with a
// "record" (keys sorted, as the toolkit writes them):
//   {"backup":{"folder":"bak","rule":"numbered"},"case":"sensitive",
//    "format":"torbalo-replace-journal","patterns":[{"replace":"bar",
//    "search":"foo"}],"record":"header","time":"2026-12-15T22:50:00.123+09:00",
//    "version":2}                          (one line; "backup" is the run's
//                                          rule, "rule" numbered or single)
//   {"after":HEX,"backup":PATH,"before":HEX,"path":PATH,"record":"file"}
//                                          (one per write, in order; backup
//                                          empty when none was made; the
//                                          SHA-256 of the content before and
//                                          after the write)
//   {"files":N,"record":"end"}             (N file records)
//   {"record":"undone","time":TIME}        (once undone)
// A path holding bytes that are not UTF-8 (see platform/filenames.h) is
// written as people read it, with its bytes in base64 beside it
// ("pathBytes", "backupBytes", "folderBytes"); those are what it is read back
// from. Journals of earlier releases are tab-separated text whose first line
// is "torbalo-replace-journal 1" (replacejournal_tabbed.cpp); they are read
// still, and an undo rewrites them as JSON lines.
//
// A run writes its journal ahead: the header when the first file is about
// to be replaced, then each file's record, on disk before that file is
// replaced, and the end when the run ends. A journal without its end is of
// a run that was cut short (killed, or the disk full); its last line may
// be cut off, and was then never acted on.
class ReplaceJournal
{
public:
    struct FileWrite {
        QString path;        // the file written, absolute, links followed
        QString backup;      // where its old content went; empty: nowhere
        QByteArray before;   // SHA-256 of the old content
        QByteArray after;    // SHA-256 of the content written
    };

    QDateTime time;
    bool caseInsensitive = false;
    QStringList searchlist;
    QStringList replacelist;
    bool backupRuleKnown = false;
    bool numberedBackups = true;   // the run's backno
    QString backupFolder;          // the run's backuppath
    QVector<FileWrite> files;   // in the order they were written
    bool finished = true;       // false: the run did not reach its end
    QDateTime undoneAt;         // invalid until the run is undone

    // Writes a run's journal ahead of its changes. append() may be called
    // from several threads at once.
    class Writer
    {
    public:
        // header: the run's time, patterns and backup rule; no file yet.
        Writer(const QString &folder, const ReplaceJournal &header);
        ~Writer();
        Writer(const Writer &) = delete;
        Writer &operator=(const Writer &) = delete;

        // Adds a file's record, on disk when this returns true; the journal
        // is made with the header before the first. Once anything failed,
        // nothing more is written and every call returns false.
        bool append(const FileWrite &write);
        // The end of the run; true when there is nothing to record (no file).
        bool finish();
        bool failed() const;
        QString path() const;   // empty until made
        int records() const;

    private:
        bool writeRecord(const QByteArray &text);    // under m_lock
        bool flush();                                // not under m_lock

        mutable QMutex m_lock;
        QString m_folder;
        QDateTime m_time;
        QByteArray m_headerText;
        QFile m_file;            // guarded by m_lock
        qint64 m_good = 0;       // bytes known whole on disk; guarded by m_lock
        int m_records = 0;       // guarded by m_lock
        bool m_failed = false;   // guarded by m_lock
    };

    // The lock file replace runs and undos hold while they work: one at a
    // time, so that no run rewrites a file from content another has
    // replaced meanwhile.
    static QString lockPath(const QString &folder);

    // The journal of a run that has just ended.
    static ReplaceJournal fromRun(const ReplaceOptions &options, const ReplaceSummary &summary,
                                  const QDateTime &time = QDateTime::currentDateTime());

    QByteArray toText() const;
    // The line before the first file record.
    QByteArray headerText() const;
    static QByteArray recordText(const FileWrite &write);
    static QByteArray endText(int files);
    // False, with the number of the line at fault in error, when text is not
    // a whole journal, in either format.
    static bool parse(const QByteArray &text, ReplaceJournal &journal, QString *error = nullptr);

    enum class LoadStatus { Ok, Unreadable, Invalid };
    static LoadStatus load(const QString &path, ReplaceJournal &journal, QString *error = nullptr);
    // Replaces the file at path as a whole: a reader finds the old journal
    // or the new one, never a part.
    bool save(const QString &path) const;

    // Where journals go: the program's log folder.
    static QString defaultFolder();
    // Saves the journal under a new name in folder (created if missing) and
    // returns that name, or an empty string when it could not be written.
    QString saveNew(const QString &folder) const;
    // The newest journal in folder, or an empty string.
    static QString latest(const QString &folder);

    // A field of a tab-separated journal as earlier releases wrote it, and
    // back. unescape returns false on an escape it does not know.
    static QString escape(const QString &field);
    static bool unescape(const QString &field, QString &out);

    static QByteArray digest(const QByteArray &content);

private:
    static bool parseLines(const QVector<QByteArray> &lines, ReplaceJournal &journal, int &lineNumber);
    static bool parseTabbed(const QVector<QByteArray> &lines, ReplaceJournal &journal, int &lineNumber);
    // Absolute paths and whole digests.
    static bool isValidWrite(const FileWrite &write);
};
