#pragma once

#include <QStringList>

// The rows of a box copy travel on the system clipboard under a private MIME
// type beside their plain text. Any later copy, by us or another program,
// replaces both, so a stale box is never pasted.
namespace BoxClipboard {

QString mimeType();
// Rows joined by line breaks, one after each row, as the plain text.
QString plainText(const QStringList &rows);
void put(const QStringList &rows);
// True (and the rows) while the clipboard still carries a box.
bool read(QStringList *rows);

} // namespace BoxClipboard
