#pragma once

#include "grepoptions.h"

// Runs --undo: gives the files of a replace run their old content back and
// prints what was done. Returns the exit status: 0 every file restored, 2 no
// usable journal, 3 files left as they were, 4 the run was undone before, 5
// a replace run or undo is at work.
int runUndo(const UndoCommand &options);
