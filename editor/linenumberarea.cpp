/*
 * Lays a child widget over the editor that leaves its width and its painting to that editor.
 */
#include "editor/linenumberarea.h"

#include "editor/codeedit.h"

LineNumberArea::LineNumberArea(CodeEdit *editor) : QWidget(editor), codeEditor(editor) {}

QSize LineNumberArea::sizeHint() const
{
    return QSize(codeEditor->gutterWidth(), 0);
}

void LineNumberArea::paintEvent(QPaintEvent *event)
{
    codeEditor->paintLineNumbers(event);
}
