#pragma once

#include <QWidget>

class CodeEdit;
class QScrollBar;
namespace TextOps {
class LineStore;
}

// Stands in for an editor over lines its document does not hold yet. It
// lies over the editor: a small editor of the same look holds just the
// lines on screen, and a scroll bar stands for all of them. The first press
// of a mouse button asks for the real editor (touched); the press is then
// for the caller to pass on.
class LineSliceView : public QWidget
{
    Q_OBJECT
public:
    LineSliceView(CodeEdit *editor, const TextOps::LineStore *lines);

    // The small editor: the caller gives it the real one's highlighting.
    CodeEdit *sliceEditor() const { return slice; }
    // More lines in the store, or a new look: the lines on screen again.
    void refresh();
    // Where the view stands, for the real editor to stand there too.
    int topLine() const;
    int horizontalValue() const;
    // Frozen, the view does not scroll: input waiting for the real editor
    // was aimed at the lines shown now.
    void freeze();

signals:
    void touched(QMouseEvent *press);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    int rowsOnScreen() const;
    void fill();

    CodeEdit *editor;
    const TextOps::LineStore *lines;
    CodeEdit *slice;
    QScrollBar *bar;
    int shownTop = -1;
    int shownCount = -1;
};
