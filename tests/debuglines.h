#pragma once

#include <QLoggingCategory>
#include <QString>
#include <QStringList>

// The debug lines written while it lives, whatever the test's own handler
// would do with them.
class DebugLines
{
public:
    DebugLines() : m_previous(qInstallMessageHandler(collect)) { lines().clear(); }
    ~DebugLines() { qInstallMessageHandler(m_previous); }
    static QStringList &lines()
    {
        static QStringList collected;
        return collected;
    }

private:
    static void collect(QtMsgType type, const QMessageLogContext &, const QString &text)
    {
        if (type == QtDebugMsg)
            lines() << text;
    }
    QtMessageHandler m_previous;
};

// What QT_LOGGING_RULES="torbalo.*.debug=true" asks for, while it lives.
class ProgramDebugRule
{
public:
    explicit ProgramDebugRule(bool on)
    {
        if (on)
            QLoggingCategory::setFilterRules(QStringLiteral("torbalo.*.debug=true"));
    }
    ~ProgramDebugRule() { QLoggingCategory::setFilterRules(QString()); }
};
