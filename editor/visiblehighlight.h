#pragma once

class QPlainTextEdit;
class Highlighter;

// Puts highlighter into visible-only mode for edit's document and colours
// the blocks of edit just before they are painted. For the results view,
// where a search appends hundreds of thousands of lines nobody looks at
// all at once.
void highlightVisibleBlocksOnly(QPlainTextEdit *edit, Highlighter *highlighter);
