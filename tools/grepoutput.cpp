/*
 * Turns text into UTF-8 bytes and hands them to C stdio, so that they share the stream's buffer
 * and order with code calling fwrite directly.
 */
#include "grepoutput.h"

#include <QByteArray>

#include <cstdio>

void writeOut(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
}

void writeMessage(const QString &message)
{
    const QByteArray bytes = (QStringLiteral("torbalo-grep: ") + message + QLatin1Char('\n')).toUtf8();
    fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
}

int usageError(const QString &message)
{
    writeMessage(message);
    return 2;
}
