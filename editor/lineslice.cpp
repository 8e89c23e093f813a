#include "editor/lineslice.h"

#include "editor/codeedit.h"
#include "highlight/highlighter.h"
#include "textops/linestore.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTextDocument>
#include <QWheelEvent>

LineSliceView::LineSliceView(CodeEdit *editor, const TextOps::LineStore *lines)
    : QWidget(editor), editor(editor), lines(lines)
{
    setObjectName(QStringLiteral("LineSliceView"));
    setAutoFillBackground(true);
    slice = new CodeEdit(nullptr, this);
    slice->setObjectName(QStringLiteral("LineSliceEditor"));
    slice->applyEditorStyle();
    slice->getHighlighter()->setGrepMode(editor->getHighlighter()->isGrepMode());
    slice->setReadOnly(true);
    slice->setFocusPolicy(Qt::NoFocus);
    slice->setUndoRedoEnabled(false);
    slice->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Its lines are never more than a screen: the scroll bar of all of them is ours.
    slice->setCenterOnScroll(false);
    bar = new QScrollBar(Qt::Vertical, this);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(slice);
    layout->addWidget(bar);
    connect(bar, &QScrollBar::valueChanged, this, &LineSliceView::fill);
    slice->viewport()->installEventFilter(this);
    // The gutter too; the horizontal bar scrolls the small editor as usual.
    for (QWidget *child : slice->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        if (child != slice->viewport() && !child->findChild<QScrollBar *>() && !qobject_cast<QScrollBar *>(child))
            child->installEventFilter(this);
    editor->installEventFilter(this);
    setGeometry(editor->rect());
    raise();
}

int LineSliceView::topLine() const
{
    return bar->value();
}

int LineSliceView::horizontalValue() const
{
    return slice->horizontalScrollBar()->value();
}

int LineSliceView::rowsOnScreen() const
{
    const int lineHeight = qMax(1, slice->fontMetrics().lineSpacing());
    return qMax(1, slice->viewport()->height() / lineHeight);
}

void LineSliceView::refresh()
{
    const int total = lines->lineCount();
    const int rows = rowsOnScreen();
    // As the editor's own bar: one step a line, the last page ends the range
    // (or, centred on scroll, the last line).
    const int max = editor->centerOnScroll() ? qMax(0, total - 1) : qMax(0, total - rows);
    bar->setPageStep(rows);
    bar->setRange(0, max);
    bar->setVisible(max > 0);
    fill();
}

void LineSliceView::fill()
{
    const int total = lines->lineCount();
    const int top = qMin(bar->value(), qMax(0, total - 1));
    // One more line than fits, and one for a partly shown line, so that the
    // last one on screen is not taken for the end of the text.
    const int count = qMin(rowsOnScreen() + 2, total - top);
    // The gutter widens with the count of lines even when the same ones show.
    slice->setLineNumbering(top + 1, total);
    if (top == shownTop && count == shownCount)
        return;
    shownTop = top;
    shownCount = count;
    const int hValue = slice->horizontalScrollBar()->value();
    slice->setCaretLineMarked(top == 0);
    slice->setPlainText(lines->text(top, top + count));
    slice->horizontalScrollBar()->setValue(hValue);
}

void LineSliceView::freeze()
{
    // Disabled bars take no wheel either.
    bar->setEnabled(false);
    slice->horizontalScrollBar()->setEnabled(false);
}

void LineSliceView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    refresh();
}

bool LineSliceView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == editor) {
        if (event->type() == QEvent::Resize)
            setGeometry(editor->rect());
        return false;
    }
    switch (event->type()) {
    case QEvent::Wheel: {
        auto *wheel = static_cast<QWheelEvent *>(event);
        if (qAbs(wheel->angleDelta().y()) >= qAbs(wheel->angleDelta().x())) {
            QCoreApplication::sendEvent(bar, event);
            return true;
        }
        return false;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        emit touched(static_cast<QMouseEvent *>(event));
        return true;
    default:
        return false;
    }
}
