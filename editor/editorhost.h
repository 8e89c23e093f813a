#pragma once

#include <QString>
#include <QStringList>

// What an editor needs from the window around it. The editor never owns its
// host and works without one (tests, tools).
class EditorHost
{
public:
    virtual ~EditorHost() = default;

    // Rows of the last box copy; one list shared by every editor of the host.
    virtual QStringList &boxClipboardRows() = 0;
    virtual void showStatusMessage(const QString &text, int timeout) = 0;
    // Wait cursor, busy bar and status text around a long editor operation.
    virtual void beginBusy() = 0;
    virtual void endBusy(bool aborted) = 0;
};
