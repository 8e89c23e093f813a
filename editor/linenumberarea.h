#pragma once

#include <QWidget>

class CodeEdit;

// The gutter beside an editor; the editor paints it.
class LineNumberArea : public QWidget
{
    Q_OBJECT
public:
    explicit LineNumberArea(CodeEdit *editor);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    CodeEdit *codeEditor;
};
