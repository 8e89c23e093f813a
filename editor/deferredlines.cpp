#include "editor/deferredlines.h"

#include "editor/codeedit.h"
#include "editor/lineslice.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QContextMenuEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

namespace {

const int kFrameMs = 16;
// Lines per insertion: each is one change of the document and its layout.
const int kLinesPerInsert = 2000;

} // namespace

DeferredLines::DeferredLines(CodeEdit *editor)
    : QObject(editor), editor(editor)
{
    idle = new QTimer(this);
    idle->setSingleShot(true);
    idle->setInterval(0);
    connect(idle, &QTimer::timeout, this, &DeferredLines::idleStep);
    editor->installEventFilter(this);
}

DeferredLines::~DeferredLines()
{
    editor->removeEventFilter(this);
}

void DeferredLines::hold()
{
    discard();
    if (!editor->document()->isEmpty())
        return;
    holding = true;
    view = new LineSliceView(editor, &store);
    connect(view, &LineSliceView::touched, this, &DeferredLines::passOn);
    view->show();
}

void DeferredLines::append(const QString &lines)
{
    if (!holding) {
        QTextCursor cur(editor->document());
        cur.movePosition(QTextCursor::End);
        cur.insertText(editor->document()->isEmpty() ? lines : QLatin1Char('\n') + lines);
        return;
    }
    // As in a document: the first text appended to an empty one has no
    // break before it, even after an empty line.
    if (moved == 0 && store.lineCount() == 1 && store.line(0).isEmpty())
        store.clear();
    store.appendLines(lines);
    view->refresh();
}

int DeferredLines::lineCount() const
{
    return holding ? qMax(1, store.lineCount()) : editor->document()->blockCount();
}

qint64 DeferredLines::characterCount() const
{
    return holding ? store.characterCount() : editor->document()->characterCount();
}

CodeEdit *DeferredLines::sliceEditor() const
{
    return view ? view->sliceEditor() : nullptr;
}

bool DeferredLines::moveLines(int budgetMs)
{
    QTextDocument *doc = editor->document();
    // Held lines are no edit: no undo step, and the modified flag stays.
    const bool modified = doc->isModified();
    const bool undo = doc->isUndoRedoEnabled();
    if (undo)
        doc->setUndoRedoEnabled(false);
    const bool blocked = editor->blockSignals(true);
    QTextCursor cur(doc);
    cur.movePosition(QTextCursor::End);
    QElapsedTimer clock;
    clock.start();
    while (moved < store.lineCount()) {
        const int to = qMin(store.lineCount(), moved + kLinesPerInsert);
        cur.insertText(moved > 0 ? QLatin1Char('\n') + store.text(moved, to) : store.text(moved, to));
        moved = to;
        if (budgetMs >= 0 && clock.hasExpired(budgetMs))
            break;
    }
    editor->blockSignals(blocked);
    if (undo)
        doc->setUndoRedoEnabled(true);
    doc->setModified(modified);
    return moved >= store.lineCount();
}

void DeferredLines::finish()
{
    const int top = view->topLine();
    const int across = view->horizontalValue();
    release();
    editor->verticalScrollBar()->setValue(top);
    editor->horizontalScrollBar()->setValue(across);
    editor->viewport()->update();
    emit settled();
    replay();
}

void DeferredLines::release()
{
    idle->stop();
    catchingUp = false;
    view->hide();
    view->deleteLater();
    view = nullptr;
    store.clear();
    moved = 0;
    holding = false;
}

void DeferredLines::settle()
{
    if (!holding)
        return;
    moveLines(-1);
    finish();
}

void DeferredLines::settleWhenIdle()
{
    // A few lines at once, so that the caller finds them in the document.
    if (holding && store.lineCount() <= kLinesPerInsert)
        settle();
    else if (holding)
        idle->start();
}

void DeferredLines::idleStep()
{
    if (holding && moveLines(kFrameMs))
        finish();
    else if (holding)
        idle->start();
}

void DeferredLines::discard()
{
    // The lines moved so far go with the editor's clearing, and what the
    // user did meanwhile was meant for them.
    queued.clear();
    if (holding)
        release();
}

bool DeferredLines::catchUp()
{
    if (!holding)
        return false;
    if (catchingUp)
        return true;
    // A few lines go in at once; many would keep the window from the user
    // (Escape included) for seconds.
    if (store.lineCount() - moved <= kLinesPerInsert) {
        settle();
        return false;
    }
    catchingUp = true;
    view->freeze();
    idle->start();
    return true;
}

void DeferredLines::replay()
{
    std::vector<std::unique_ptr<QEvent>> events;
    events.swap(queued);
    for (const std::unique_ptr<QEvent> &event : events) {
        if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick)
            deliverMouse(static_cast<QMouseEvent *>(event.get()));
        else
            QCoreApplication::sendEvent(editor, event.get());
    }
}

bool DeferredLines::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != editor || !holding)
        return false;
    // Input for the editor waits, in order, until its document holds the
    // lines; Escape stops a search and waits for nothing.
    switch (event->type()) {
    case QEvent::KeyPress: {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Escape || !catchUp())
            return false;
        queued.emplace_back(new QKeyEvent(*key));
        return true;
    }
    case QEvent::KeyRelease:
        return catchingUp;
    case QEvent::InputMethod:
        if (!catchUp())
            return false;
        queued.emplace_back(new QInputMethodEvent(*static_cast<QInputMethodEvent *>(event)));
        return true;
    case QEvent::ContextMenu: {
        if (!catchUp())
            return false;
        auto *menu = static_cast<QContextMenuEvent *>(event);
        queued.emplace_back(new QContextMenuEvent(menu->reason(), menu->pos(), menu->globalPos(), menu->modifiers()));
        return true;
    }
    default:
        return false;
    }
}

// A press on the stand-in is for the editor, at the same place on screen:
// it shows the same lines there once they are in.
void DeferredLines::passOn(QMouseEvent *press)
{
    if (catchUp()) {
        queued.emplace_back(new QMouseEvent(press->type(), press->localPos(), press->windowPos(), press->screenPos(),
                                            press->button(), press->buttons(), press->modifiers()));
        return;
    }
    deliverMouse(press);
}

void DeferredLines::deliverMouse(QMouseEvent *press)
{
    const QPoint global = press->globalPos();
    QWidget *target = editor->childAt(editor->mapFromGlobal(global));
    if (!target)
        return;
    if (!editor->hasFocus())
        editor->setFocus(Qt::MouseFocusReason);
    const QPointF local = target->mapFromGlobal(global);
    QMouseEvent copy(press->type(), local, press->windowPos(), press->screenPos(), press->button(),
                     press->buttons(), press->modifiers());
    QCoreApplication::sendEvent(target, &copy);
    // The release went to the stand-in: the editor must not go on selecting.
    if (!(QGuiApplication::mouseButtons() & press->button())) {
        QMouseEvent release(QEvent::MouseButtonRelease, local, press->windowPos(), press->screenPos(),
                            press->button(), Qt::NoButton, press->modifiers());
        QCoreApplication::sendEvent(target, &release);
    }
}
