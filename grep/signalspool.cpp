#include "grep/signalspool.h"

#include "grep/resulttext.h"
#include "grep/textgrepcore.h"

#include <QMetaObject>
#include <QMutexLocker>
#include <QThread>

SignalSpool::SignalSpool(QObject *mainWindow) : QObject(nullptr), m_mainWindow(mainWindow)
{
    qRegisterMetaType<QVector<int>>("QVector<int>");
}

SignalSpool::~SignalSpool()
{
    TextGrepCore *engine;
    {
        QMutexLocker lock(&m_engineLock);
        engine = m_engine;
        m_engine = nullptr;
    }
    if (!engine)
        return;
    // abortBlocking waits until the engine's pool is idle; only then may the
    // engine (and with it the pool) go.
    engine->abortBlocking();
    m_engineThread->quit();
    m_engineThread->wait();
    delete engine;
    delete m_engineThread;
}

QString SignalSpool::currentFile() const
{
    QMutexLocker lock(&m_fileNameLock);
    return m_currentFile;
}

int SignalSpool::pendingCount() const
{
    QMutexLocker lock(&m_resultLock);
    return m_resultBuffer.size();
}

int SignalSpool::takeResults(QVector<QString> &out, int max)
{
    QMutexLocker lock(&m_resultLock);
    int n = m_resultBuffer.size();
    if (n == 0)
        return 0;
    if (max >= 1 && max < n)
        n = max;
    out.reserve(out.size() + n);
    for (int i = 0; i < n; ++i)
        out.append(std::move(m_resultBuffer[i]));
    m_resultBuffer.remove(0, n);
    return n;
}

void SignalSpool::abortScan()
{
    QMutexLocker lock(&m_engineLock);
    if (!m_engine) {
        m_abortRequested = true;
        return;
    }
    m_engine->abort();
    // The engine's scan clears its abort flag when it starts; if that scan is
    // still queued, the queued abort lands after it and is not lost.
    QMetaObject::invokeMethod(m_engine, "abort", Qt::QueuedConnection);
}

void SignalSpool::scan(QString pathmask, QStringList searchlist, QStringList replacelist, bool caseflg,
                       bool subdir, bool search, bool chkLine, bool chkRet, int nline)
{
    auto *engine = new TextGrepCore(m_mainWindow);
    // The engine emits from its pool threads: everything arrives queued here,
    // in the order each pool thread emitted it.
    connect(engine, &TextGrepCore::finished, this, &SignalSpool::finished, Qt::AutoConnection);
    connect(engine, &TextGrepCore::progressFileReport, this, &SignalSpool::progressFileReport, Qt::AutoConnection);
    connect(engine, &TextGrepCore::foundAt, this, &SignalSpool::showSearchResult, Qt::AutoConnection);
    connect(engine, &TextGrepCore::foundAtFile, this, &SignalSpool::showSearchResultFile, Qt::AutoConnection);
    connect(engine, &TextGrepCore::progressFileCount, this, &SignalSpool::onFileCount, Qt::AutoConnection);
    connect(engine, &TextGrepCore::progressFileAllCount, this, &SignalSpool::onFileAllCount, Qt::AutoConnection);
    connect(engine, &TextGrepCore::progressLoadCount, this, &SignalSpool::onLoadCount, Qt::AutoConnection);
    connect(engine, &TextGrepCore::progressSrchCount, this, &SignalSpool::onSrchCount, Qt::AutoConnection);

    m_engineThread = new QThread();
    m_engineThread->start(QThread::InheritPriority);
    engine->moveToThread(m_engineThread);
    {
        QMutexLocker lock(&m_resultLock);
        m_resultBuffer.clear();
    }
    QMetaObject::invokeMethod(engine, "scan", Qt::QueuedConnection,
                              Q_ARG(QString, pathmask), Q_ARG(QStringList, searchlist),
                              Q_ARG(QStringList, replacelist), Q_ARG(bool, caseflg), Q_ARG(bool, subdir),
                              Q_ARG(bool, search), Q_ARG(bool, chkLine), Q_ARG(bool, chkRet), Q_ARG(int, nline));
    // Published only now, so that an abort from the window is always queued behind the scan.
    QMutexLocker lock(&m_engineLock);
    m_engine = engine;
    if (m_abortRequested)
        QMetaObject::invokeMethod(engine, "abort", Qt::QueuedConnection);
}

void SignalSpool::onFileAllCount(int cnt)
{
    m_fileAllCount.fetch_add(cnt, std::memory_order_relaxed);
}

void SignalSpool::onFileCount()
{
    m_fileCount.fetch_add(1, std::memory_order_relaxed);
}

void SignalSpool::onLoadCount()
{
    m_loadCount.fetch_add(1, std::memory_order_relaxed);
}

void SignalSpool::onSrchCount()
{
    m_srchCount.fetch_add(1, std::memory_order_relaxed);
}

void SignalSpool::progressFileReport(QString filename)
{
    QMutexLocker lock(&m_fileNameLock);
    m_currentFile = filename;
}

void SignalSpool::showSearchResultFile(QString filename)
{
    QMutexLocker lock(&m_resultLock);
    m_resultBuffer.append(ResultText::fileLine(filename));
    m_hitFileCount.fetch_add(1, std::memory_order_relaxed);
}

void SignalSpool::showSearchResult(int index, QString filename, int findline, int column, QString k_linebuf)
{
    Q_UNUSED(filename);
    const QString line = ResultText::reportLine(index, findline, column, k_linebuf);
    QMutexLocker lock(&m_resultLock);
    if (index == 0)
        m_hitLineCount.fetch_add(1, std::memory_order_relaxed);
    m_resultBuffer.append(line);
}
