#pragma once

#include <QRectF>
#include <QVector>

class QTextBlock;

// A visible mark for a character the text itself does not show.
struct EditorMark
{
    enum Kind { Tab, WideSpace, LineEnd, DocumentEnd };
    Kind kind;
    int position;   // in the block; the block's length for the two ends
    int line;       // layout line of the block
    // The character's cell in the block layout's coordinates, as the layout
    // placed it (proportional fonts, font fallback, tabs, surrogate pairs);
    // zero width for the two ends.
    QRectF cell;
    qreal baseline;   // of the mark's layout line, same coordinates
};

struct EditorMarkOptions
{
    bool tabs = false;
    bool wideSpaces = false;     // U+3000
    bool lineEnd = false;        // every block but the last
    bool documentEnd = false;    // the last block
};

// The marks of one laid-out block, in text order.
QVector<EditorMark> blockMarks(const QTextBlock &block, const EditorMarkOptions &options);
