/*
 * Colours text blocks just before the viewport paints them. An event filter catches the viewport's
 * paint events and walks the blocks from the top of the view to its bottom edge, passing the
 * visible ones to the highlighter. A visibleBlocksStale signal only asks for a repaint, which
 * leads back through the same filter.
 */
#include "editor/visiblehighlight.h"

#include "highlight/highlighter.h"

#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QPlainTextEdit>
#include <QTextBlock>

namespace {

class VisibleBlockColourer : public QObject
{
public:
    VisibleBlockColourer(QPlainTextEdit *edit, Highlighter *hl)
        : QObject(edit), edit(edit), hl(hl)
    {
    }

    bool eventFilter(QObject *obj, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && obj == edit->viewport())
            colourVisible();
        return false;
    }

private:
    void colourVisible()
    {
        const QAbstractTextDocumentLayout *layout = edit->document()->documentLayout();
        const qreal height = edit->viewport()->height();
        qreal y = 0;
        // One block beyond the bottom edge: a partly shown line is painted too.
        for (QTextBlock b = edit->cursorForPosition(QPoint(0, 0)).block(); b.isValid(); b = b.next()) {
            if (!b.isVisible())
                continue;
            hl->ensureHighlighted(b);
            if (y > height)
                break;
            y += layout->blockBoundingRect(b).height();
        }
    }

    QPlainTextEdit *edit;
    Highlighter *hl;
};

} // namespace

void highlightVisibleBlocksOnly(QPlainTextEdit *edit, Highlighter *highlighter)
{
    highlighter->setVisibleOnly(edit->document());
    // The filter has edit as its parent, so it is deleted along with it and needs no other owner.
    edit->viewport()->installEventFilter(new VisibleBlockColourer(edit, highlighter));
    QObject::connect(highlighter, &Highlighter::visibleBlocksStale, edit->viewport(),
                     [edit]() { edit->viewport()->update(); });
}
