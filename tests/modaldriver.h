#pragma once

// Answers the modal dialogs a command opens, one step per dialog, in order:
// each step gets the next modal widget that shows up.

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>

class ModalDriver : public QObject
{
public:
    using Step = std::function<void(QWidget *)>;

    ModalDriver()
    {
        connect(&m_timer, &QTimer::timeout, this, [this] {
            QWidget *modal = QApplication::activeModalWidget();
            if (!modal || modal == m_last || m_steps.isEmpty() || !modal->isVisible())
                return;
            m_last = modal;
            const Step step = m_steps.takeFirst();
            seen << modal->metaObject()->className();
            step(modal);
        });
        m_timer.start(10);
    }

    ModalDriver &then(const Step &step)
    {
        m_steps << step;
        return *this;
    }
    int pending() const { return m_steps.size(); }

    QStringList seen;   // class names of the dialogs answered

private:
    QList<Step> m_steps;
    QPointer<QWidget> m_last;
    QTimer m_timer;
};
