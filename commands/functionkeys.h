#pragma once

#include <QString>

// The twelve function keys: what they are labelled and what they do, by the
// mode of the focused editor. A key does what its label says.
namespace FunctionKeys {

enum class Mode { ReadOnly, Results, GroupEdit, Normal };

enum class Op {
    None,
    GroupEditToggle,
    FindNext,
    FindPrev,
    InsertWordDialog,      // the history dialog, text inserted at the caret
    InsertKeyword,         // the find box's text inserted at the caret
    TakeKeyword,           // the word at the caret into the find box
    FindDialog,
    ReplaceDialog,
    DeleteLine,
    CopyLine,
    GroupInsertText,
    GroupInsertNumbers,
    GroupDeletePrevWord,
    GroupDeleteNextWord,
    GroupDeleteToLineStart,
    GroupDeleteToLineEnd,
    GroupAlignColumns,
    GroupAppendText,
};

constexpr int KeyCount = 12;

Mode mode(bool readOnly, bool resultsEditor, bool groupEdit);
// key is 1 to 12.
QString label(Mode mode, int key);
Op operation(Mode mode, int key, bool shift);

} // namespace FunctionKeys
