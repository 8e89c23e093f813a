#pragma once

#include <QMetaMethod>
#include <QObject>
#include <QPointer>
#include <QRunnable>

class QThreadPool;

// One pipeline stage as a pool runnable. start() is connected to the stage
// slot with Qt::DirectConnection, so the stage runs on the pool thread that
// runs the task. With fan-out the task first starts a copy of itself on the
// next free pool thread, which does the same, until no thread is free.
// Auto-deletion is on: the pool deletes each task after its run.
class ThreadPoolTask : public QObject, public QRunnable
{
    Q_OBJECT
public:
    ThreadPoolTask(QThreadPool *pool, bool fanOut);

    // Connects start() to receiver's slot (e.g. "doWalkSubDirs()"), directly;
    // copies made by fan-out are connected the same way.
    bool setStage(QObject *receiver, const char *slotSignature);

    void run() override;
    ~ThreadPoolTask() override;

signals:
    void start();

private:
    QThreadPool *m_pool;
    bool m_fanOut;
    QObject *m_receiver = nullptr;   // outlives the pool's work (it owns the pool)
    QMetaMethod m_slot;
};
