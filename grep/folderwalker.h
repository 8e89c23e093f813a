#pragma once

#include "grep/filefilter.h"
#include "grep/searchrequest.h"

#include <QString>
#include <QStringList>

// Where a walker's findings go. Called from the walker's thread.
class WalkSink
{
public:
    virtual ~WalkSink() = default;
    virtual bool walkAborted() const = 0;
    // A folder or list file was listed with this many entries.
    virtual void folderListed(int entries) = 0;
    // A folder to be listed by a sub-walker, with the masks its files must match.
    virtual void folderFound(const QString &folder, const FileFilter::MaskSetPtr &masks) = 0;
    // A folder that could not be listed, or an entry that is no regular file.
    virtual void entrySkipped(const QString &path, SkipReason reason) = 0;
    // A run of examined entries in entry order: an empty string stands for an
    // entry, a path for an entry that is a file to search (files of them).
    virtual void entriesWalked(const QStringList &held, int files) = 0;
};

// Lists one folder (or reads a list file) and decides which entries are
// folders to walk and which are files to search. One walker per thread.
class FolderWalker
{
public:
    // Entries and files a walker holds back before it hands them on.
    static constexpr int BatchEntries = 256;
    static constexpr int BatchFiles = 64;

    FolderWalker(WalkSink &sink, const SearchOptions &options, bool subdir, bool listMode);

    // Every entry of folder; the top level descends only with subdir.
    void walkFolder(const QString &folder, const FileFilter::MaskSetPtr &masks, bool topLevel);
    // List-file mode: plain file entries are filtered by the masks of the
    // last folder entry before them (all files before the first one); each
    // folder entry carries its own masks to the walkers that list it.
    // maskText is the walk's mask text, replaced by each folder entry's.
    void walkList(const QString &listFile, QString &maskText);

private:
    // What one listing yields, handed on in runs: each run is one call of the
    // sink instead of a signal and a semaphore release per entry.
    class Batch
    {
    public:
        explicit Batch(WalkSink &sink) : m_sink(sink) {}
        ~Batch() { send(); }
        void countEntry();
        void addFile(const QString &path);
        void send();

    private:
        WalkSink &m_sink;
        QStringList m_held;
        int m_files = 0;
    };

    WalkSink &m_sink;
    const SearchOptions &m_options;
    bool m_subdir;
    bool m_listMode;
};
