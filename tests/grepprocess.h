#pragma once

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// torbalo-grep run as a script runs it: UTF-8 locale, output, status, messages.
struct GrepRun {
    int status = -1;     // -1: it did not end in time or crashed
    QByteArray out;
    QString err;
};

// program: another copy of torbalo-grep, with a program folder of its own.
inline GrepRun runGrep(const QStringList &args, int timeoutMs = 60000,
                       const QString &program = QStringLiteral(TORBALO_GREP))
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    p.setProcessEnvironment(env);
    p.start(program, args);
    GrepRun r;
    if (!p.waitForFinished(timeoutMs))
        return r;
    r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput();
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}
