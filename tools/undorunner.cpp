/*
 * Picks a journal, has it undone and maps the resulting status to an output stream and an exit
 * status.
 */
#include "undorunner.h"

#include "grepoutput.h"

#include "replace/replacejournal.h"
#include "replace/undomessages.h"
#include "replace/undorun.h"

#include <cstdio>

int runUndo(const UndoCommand &options)
{
    QString journal = options.journal;
    if (journal.isEmpty())
        journal = ReplaceJournal::latest(ReplaceJournal::defaultFolder());
    const UndoSummary summary = UndoRun::undo(journal);
    // Ends in a line break for standard output; the message branches trim it, because writeMessage
    // adds its own.
    const QString text = UndoMessages::summaryText(summary, -1) + QLatin1Char('\n');
    switch (summary.status) {
    case UndoSummary::Status::NoJournal:
    case UndoSummary::Status::JournalUnreadable:
    case UndoSummary::Status::JournalInvalid:
        return usageError(text.trimmed());
    case UndoSummary::Status::AlreadyUndone:
        writeOut(text);
        return 4;
    case UndoSummary::Status::Busy:
        writeMessage(text.trimmed());
        return 5;
    // Neither status fixes the exit status: complete() decides between 0 and 3 once the text is
    // out.
    case UndoSummary::Status::Done:
    case UndoSummary::Status::MarkFailed:
        break;
    }
    writeOut(text);
    fflush(stdout);
    return summary.complete() ? 0 : 3;
}
