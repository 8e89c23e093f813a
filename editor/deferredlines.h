#pragma once

#include "textops/linestore.h"

#include <QObject>

#include <memory>
#include <vector>

class CodeEdit;
class LineSliceView;
class QMouseEvent;
class QTimer;

// Lines appended to an editor without going into its document yet. A text
// document makes a block of each line as it comes, which for a large search
// costs several times the search itself: the lines are kept as one text
// meanwhile, shown by a stand-in view (LineSliceView), and go into the
// document in slices when the window is idle (settleWhenIdle), or all at once
// when anything needs the document: settle(). A click on the view, a key or
// an input method's text for the editor (Escape excepted) and its context
// menu need it too: a few lines then go in at once, many a frame at a time
// with the window alive, and the input waits in order until they are in.
// The editor may have the focus meanwhile.
//
// While lines are held, the editor's document holds only those already
// moved into it, its undo history is empty, and nothing but this class may
// change it.
class DeferredLines : public QObject
{
    Q_OBJECT
public:
    explicit DeferredLines(CodeEdit *editor);
    ~DeferredLines() override;

    // From now on appends are held. Only for an empty document: one that
    // holds lines gets the new ones as before.
    void hold();
    bool isHolding() const { return holding; }
    // Lines, with line breaks between them, after the ones appended so far.
    void append(const QString &lines);
    // Of the editor's text, held lines included.
    int lineCount() const;
    qint64 characterCount() const;
    // The small editor of the stand-in view, or null when none is shown.
    CodeEdit *sliceEditor() const;

    // Every held line into the document now; the editor then shows what the
    // stand-in showed, at the same place.
    void settle();
    // A few lines into the document at once; many a frame's worth at a time,
    // with the events running in between. What is left when settle() is
    // called goes at once.
    void settleWhenIdle();
    // The held lines are dropped (the editor is about to be cleared).
    void discard();
    // Input waits for the lines to go in (see above); whoever adds lines
    // should wait too, or the document may never catch up.
    bool isCatchingUp() const { return catchingUp; }

signals:
    // Every line is in the document and the editor is shown again.
    void settled();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Moves held lines into the document for up to budgetMs (negative: all).
    bool moveLines(int budgetMs);
    void finish();
    void release();
    void idleStep();
    void passOn(QMouseEvent *press);
    // True when input has to wait: the lines are going in a frame at a time.
    bool catchUp();
    void replay();
    void deliverMouse(QMouseEvent *press);

    CodeEdit *editor;
    TextOps::LineStore store;
    LineSliceView *view = nullptr;
    QTimer *idle = nullptr;
    int moved = 0;   // held lines already in the document
    bool holding = false;
    bool catchingUp = false;
    std::vector<std::unique_ptr<QEvent>> queued;   // input waiting for the lines
};
