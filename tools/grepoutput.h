#pragma once

#include <QString>

// torbalo-grep's two streams: what it found or did on standard output, in
// UTF-8; messages on standard error, each a line after the program's name.

void writeOut(const QString &text);

// "torbalo-grep: message" and a line break, on standard error.
void writeMessage(const QString &message);

// A usage error's message; returns the status for it, 2.
int usageError(const QString &message);
