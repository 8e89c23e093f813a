#pragma once

#include "grepoptions.h"

// Runs --apply: replaces the hit lines of the result file in their files and
// prints what the window's completion box says. Returns the exit status: 0
// done, 2 a usage error or an unreadable result file, 3 files skipped or hit
// lines passed over, or the journal could not be written.
int runApply(const ApplyCommand &cmd);
