#include "grep/threadpooltask.h"
#include "grep/tsanannotate.h"

#include <QThreadPool>

ThreadPoolTask::ThreadPoolTask(QThreadPool *pool, bool fanOut)
    : m_pool(pool), m_fanOut(fanOut)
{
    setAutoDelete(true);
}

bool ThreadPoolTask::setStage(QObject *receiver, const char *slotSignature)
{
    const QMetaObject *mo = receiver->metaObject();
    const int index = mo->indexOfSlot(QMetaObject::normalizedSignature(slotSignature).constData());
    if (index < 0)
        return false;
    m_receiver = receiver;
    m_slot = mo->method(index);
    return bool(connect(this, QMetaMethod::fromSignal(&ThreadPoolTask::start), receiver, m_slot,
                        Qt::DirectConnection));
}

void ThreadPoolTask::run()
{
    tsanAcquire(this);
    // A copy rather than tryStart(this): Qt 5's pool may delete an
    // auto-deleting task when its first run returns while another still runs.
    if (m_fanOut && m_receiver) {
        auto *copy = new ThreadPoolTask(m_pool, true);
        copy->setStage(m_receiver, m_slot.methodSignature().constData());
        tsanRelease(copy);
        if (!m_pool->tryStart(copy))
            delete copy;
    }
    emit start();
}

ThreadPoolTask::~ThreadPoolTask() = default;
