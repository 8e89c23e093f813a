/*
 * Pairs i with the word run's other end, the smaller index first.
 */
#include "editor/charclass.h"

#include "textops/textchange.h"

QPair<int, int> wordSpan(const QString &text, int i, bool forward)
{
    if (forward)
        return qMakePair(i, TextOps::wordRightEnd(text, i));
    return qMakePair(TextOps::wordLeftStart(text, i), i);
}
