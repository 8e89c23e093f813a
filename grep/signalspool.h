#pragma once

#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector>

#include <atomic>

class QThread;
class TextGrepCore;

// Stands between the engine and the window: receives the engine's signals on
// its own thread, counts progress and formats every reported line into a
// locked buffer that the window drains in batches.
class SignalSpool : public QObject
{
    Q_OBJECT
public:
    explicit SignalSpool(QObject *mainWindow);
    // Runs on the thread that owns the relay after the relay's own thread has
    // ended: stops the engine, ends its thread and deletes both.
    ~SignalSpool() override;

    int fileAllCount() const { return m_fileAllCount.load(std::memory_order_relaxed); }
    int fileCount() const { return m_fileCount.load(std::memory_order_relaxed); }
    int loadCount() const { return m_loadCount.load(std::memory_order_relaxed); }
    int srchCount() const { return m_srchCount.load(std::memory_order_relaxed); }
    int hitFileCount() const { return m_hitFileCount.load(std::memory_order_relaxed); }
    int hitLineCount() const { return m_hitLineCount.load(std::memory_order_relaxed); }
    QString currentFile() const;
    int pendingCount() const;
    // Moves at most max (all when max < 1) of the oldest lines to the end of out.
    int takeResults(QVector<QString> &out, int max);
    void abortScan();

signals:
    void finished(bool, QVector<int>);

public slots:
    void scan(QString pathmask, QStringList searchlist, QStringList replacelist, bool caseflg,
              bool subdir, bool search, bool chkLine, bool chkRet, int nline);
    void onFileAllCount(int cnt);
    void onFileCount();
    void onLoadCount();
    void onSrchCount();
    void progressFileReport(QString filename);
    void showSearchResultFile(QString filename);
    void showSearchResult(int index, QString filename, int findline, int column, QString k_linebuf);

private:
    QObject *m_mainWindow = nullptr;
    TextGrepCore *m_engine = nullptr;     // engine thread; set once by scan
    QThread *m_engineThread = nullptr;
    std::atomic<int> m_fileAllCount{0};
    std::atomic<int> m_fileCount{0};
    std::atomic<int> m_loadCount{0};
    std::atomic<int> m_srchCount{0};
    std::atomic<int> m_hitFileCount{0};
    std::atomic<int> m_hitLineCount{0};
    mutable QMutex m_fileNameLock;
    mutable QMutex m_resultLock;
    QString m_currentFile;                // guarded by m_fileNameLock
    QVector<QString> m_resultBuffer;      // guarded by m_resultLock
    mutable QMutex m_engineLock;          // guards m_engine and m_abortRequested
    bool m_abortRequested = false;        // abort asked for before the engine existed
};
