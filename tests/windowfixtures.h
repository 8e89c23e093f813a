#pragma once

// Helpers of the whole-window tests that read and drive the document editor.

#include "app/mainwindow.h"
#include "editor/codeedit.h"

#include <QDebug>
#include <QLabel>
#include <QStatusBar>
#include <QStringList>
#include <QTextBlock>
#include <QTextCursor>

namespace WindowFixtures {

// The editor's text block by block, as it will be written.
inline QString blocksText(const CodeEdit *editor)
{
    QStringList lines;
    for (QTextBlock b = editor->document()->begin(); b.isValid(); b = b.next())
        lines << b.text();
    return lines.join(QLatin1Char('\n'));
}

inline QStringList labelTexts(MainWindow &w)
{
    QStringList out;
    for (QLabel *label : w.statusBar()->findChildren<QLabel *>())
        out << label->text();
    return out;
}

inline void typeAtEnd(CodeEdit *editor, const QString &text)
{
    QTextCursor c(editor->document());
    c.movePosition(QTextCursor::End);
    c.insertText(text);
}

// A named child widget of a window or dialog; warns when it is missing, so a
// renamed widget shows in the log before the null pointer stops the test.
template <typename T> T *child(QWidget *w, const char *name)
{
    T *found = w->findChild<T *>(QLatin1String(name));
    if (!found)
        qWarning() << "no child" << name << "in" << w->objectName();
    return found;
}

} // namespace WindowFixtures
