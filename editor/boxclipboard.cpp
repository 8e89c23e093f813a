/*
 * Puts a box's rows on the clipboard in two formats and gets them back: read() looks only at the
 * private one, so ordinary copied text is not taken for a box.
 */
#include "editor/boxclipboard.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>

namespace BoxClipboard {

QString mimeType()
{
    return QStringLiteral("application/x-torbalo-box");
}

QString plainText(const QStringList &rows)
{
    QString text;
    for (const QString &row : rows)
        text += row + QLatin1Char('\n');
    return text;
}

void put(const QStringList &rows)
{
    auto *data = new QMimeData;
    data->setText(plainText(rows));
    // The rows may hold line-feed-free text only, so a line feed separates them.
    data->setData(mimeType(), rows.join(QLatin1Char('\n')).toUtf8());
    // The clipboard takes ownership of data.
    QApplication::clipboard()->setMimeData(data);
}

bool read(QStringList *rows)
{
    const QMimeData *data = QApplication::clipboard()->mimeData();
    if (!data || !data->hasFormat(mimeType()))
        return false;
    // A null rows only asks whether a box is there; an empty list comes back as one empty row.
    if (rows)
        *rows = QString::fromUtf8(data->data(mimeType())).split(QLatin1Char('\n'));
    return true;
}

} // namespace BoxClipboard
