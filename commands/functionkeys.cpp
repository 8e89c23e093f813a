/*
 * Decides what each function key shows and does in an editor. mode() reduces the editor's state to
 * one Mode, which callers pass with a key number counted from 1 to label() and operation(). Both
 * read the same table entry, so a key's text and its action stay together. The tables are constant
 * and no state is kept between calls.
 */
#include "commands/functionkeys.h"

namespace FunctionKeys {

namespace {

// Each table must spell out all KeyCount entries: a left-out one would compile with a null label,
// which label() dereferences.
struct Key {
    const char *label;   // UTF-8; empty: the key's own name ("F2")
    Op op;
    Op shiftOp;
};

// One row per mode, F1 first.
const Key kReadOnly[KeyCount] = {
    {"", Op::None, Op::None}, {"", Op::None, Op::None}, {"", Op::None, Op::None},
    {"", Op::None, Op::None}, {"", Op::None, Op::None}, {"検索", Op::FindDialog, Op::FindDialog},
    {"", Op::None, Op::None}, {"", Op::None, Op::None}, {"", Op::None, Op::None},
    {"", Op::None, Op::None}, {"", Op::None, Op::None}, {"", Op::None, Op::None},
};

const Key kResults[KeyCount] = {
    {"", Op::None, Op::None}, {"", Op::None, Op::None}, {"", Op::None, Op::None},
    {"", Op::None, Op::None}, {"", Op::None, Op::None}, {"検索", Op::FindDialog, Op::FindDialog},
    {"", Op::None, Op::None}, {"行削除", Op::DeleteLine, Op::DeleteLine}, {"", Op::None, Op::None},
    {"", Op::None, Op::None}, {"", Op::None, Op::None}, {"", Op::None, Op::None},
};

const Key kGroupEdit[KeyCount] = {
    {"ﾓｰﾄﾞ終了", Op::GroupEditToggle, Op::GroupEditToggle},
    {"", Op::None, Op::None},
    {"文字列挿入", Op::GroupInsertText, Op::GroupInsertText},
    {"連番挿入", Op::GroupInsertNumbers, Op::GroupInsertNumbers},
    {"前単語削除", Op::GroupDeletePrevWord, Op::GroupDeletePrevWord},
    {"後単語削除", Op::GroupDeleteNextWord, Op::GroupDeleteNextWord},
    {"行頭迄削除", Op::GroupDeleteToLineStart, Op::GroupDeleteToLineStart},
    {"行末迄削除", Op::GroupDeleteToLineEnd, Op::GroupDeleteToLineEnd},
    {"カラム揃え", Op::GroupAlignColumns, Op::GroupAlignColumns},
    {"行末追加", Op::GroupAppendText, Op::GroupAppendText},
    {"", Op::None, Op::None},
    {"", Op::None, Op::None},
};

// F2 is the one key here whose Shift operation differs: next match without Shift, previous match
// with it.
const Key kNormal[KeyCount] = {
    {"選択行編集", Op::GroupEditToggle, Op::GroupEditToggle},
    {"次検索", Op::FindNext, Op::FindPrev},
    {"文字列挿入", Op::InsertWordDialog, Op::InsertWordDialog},
    {"ｷｰﾜｰﾄﾞ挿入", Op::InsertKeyword, Op::InsertKeyword},
    {"ｷｰﾜｰﾄﾞ取得", Op::TakeKeyword, Op::TakeKeyword},
    {"検索", Op::FindDialog, Op::FindDialog},
    {"置換", Op::ReplaceDialog, Op::ReplaceDialog},
    {"行削除", Op::DeleteLine, Op::DeleteLine},
    {"行複写", Op::CopyLine, Op::CopyLine},
    {"", Op::None, Op::None},
    {"", Op::None, Op::None},
    {"", Op::None, Op::None},
};

// Does no range check; callers must make sure that key is from 1 to KeyCount.
const Key &entry(Mode mode, int key)
{
    const Key *row = mode == Mode::ReadOnly ? kReadOnly
                   : mode == Mode::Results  ? kResults
                   : mode == Mode::GroupEdit ? kGroupEdit
                                             : kNormal;
    return row[key - 1];
}

} // namespace

// The order of the tests is the priority: a read-only results editor gets ReadOnly, and group
// editing counts only if neither other flag is set.
Mode mode(bool readOnly, bool resultsEditor, bool groupEdit)
{
    if (readOnly)
        return Mode::ReadOnly;
    if (resultsEditor)
        return Mode::Results;
    return groupEdit ? Mode::GroupEdit : Mode::Normal;
}

QString label(Mode mode, int key)
{
    if (key < 1 || key > KeyCount)
        return QString();
    const char *text = entry(mode, key).label;
    // An empty label falls back to the key's name, so key 10 in Normal mode gives "F10".
    return *text ? QString::fromUtf8(text) : QStringLiteral("F%1").arg(key);
}

// An unknown key gives Op::None, the same answer as a key with no operation, so callers need no
// check of their own.
Op operation(Mode mode, int key, bool shift)
{
    if (key < 1 || key > KeyCount)
        return Op::None;
    const Key &k = entry(mode, key);
    return shift ? k.shiftOp : k.op;
}

} // namespace FunctionKeys
