/*
 * The ground the edits stand on: applying and mapping lists of changes, finding lines, measuring
 * display columns and telling words apart. applyChanges builds the new text from the old one and
 * its changes, and mapPosition carries a position over. Both walk the list once from the front, so
 * it must be ascending and free of overlaps. Display columns count from 1 here, positions and line
 * numbers from 0.
 */
#include "textops/textchange.h"

#include <QVector>

#include <algorithm>

namespace TextOps {

namespace {

const QString kAsciiSymbols = QStringLiteral("~!@#$%^&*()+{}|:\"<>?,./;'[]\\=");
const QString kWideSymbols = QStringLiteral("～！＠＃＄％＾＆＊（）＿＋｛｝｜：￥”＜＞？，．／；’［］￥＝\u3000");

// The class of these characters depends on what stands to their left.
bool isMark(QChar ch)
{
    return ch == QLatin1Char('-') || ch == QChar(0x30FC) || ch == QChar(0xFF0D);
}

} // namespace

QString applyChanges(const QString &text, const QVector<TextChange> &changes)
{
    QString out;
    out.reserve(text.size());
    int from = 0;
    for (const TextChange &c : changes) {
        out += text.midRef(from, c.start - from);
        out += c.inserted;
        from = c.start + c.removed;
    }
    out += text.midRef(from);
    return out;
}

bool minimalChange(int start, const QString &oldText, const QString &newText, TextChange *change)
{
    const int common = std::min(oldText.size(), newText.size());
    int head = 0;
    while (head < common && oldText.at(head) == newText.at(head))
        ++head;
    if (head == oldText.size() && head == newText.size())
        return false;
    int tail = 0;
    // Stopping at common - head keeps the tail from using characters the head has taken: "aa" to
    // "aaa" inserts one "a" at 2.
    while (tail < common - head && oldText.at(oldText.size() - 1 - tail) == newText.at(newText.size() - 1 - tail))
        ++tail;
    // A cut between the halves of a surrogate pair would leave a change that
    // replaces half a character.
    if (head > 0 && oldText.at(head - 1).isHighSurrogate())
        --head;
    if (tail > 0 && oldText.at(oldText.size() - tail).isLowSurrogate())
        --tail;
    change->start = start + head;
    change->removed = oldText.size() - head - tail;
    change->inserted = newText.mid(head, newText.size() - head - tail);
    return true;
}

// delta sums up the changes that end at or before p. A position inside removed text goes to the
// start of its replacement: with three characters at 2 replaced by "X", 4 becomes 2 and 5 becomes
// 3.
int mapPosition(int p, const QVector<TextChange> &changes, bool moveAtInsert)
{
    int delta = 0;
    for (const TextChange &c : changes) {
        const int end = c.start + c.removed;
        if (p < c.start || (p == c.start && (c.removed > 0 || !moveAtInsert)))
            break;
        if (p < end)
            return c.start + delta;
        delta += c.inserted.size() - c.removed;
    }
    return p + delta;
}

int notInsidePair(const QString &text, int p)
{
    if (splitsPair(text, p))
        return p - 1;
    return p;
}

// There is at least one line, and a line feed at the end opens an empty last one: "a\nb\n" gives
// 0, 2 and 4. Other breaks do not split here, unlike in LineStore.
QVector<int> lineStarts(const QString &text)
{
    QVector<int> starts;
    starts.reserve(text.size() / 32 + 1);
    starts.append(0);
    int i = -1;
    while ((i = text.indexOf(QLatin1Char('\n'), i + 1)) >= 0)
        starts.append(i + 1);
    return starts;
}

// Finds the last start not after pos, so a line feed belongs to the line it ends. A negative pos
// would give -1.
int lineOf(const QVector<int> &starts, int pos)
{
    const auto it = std::upper_bound(starts.begin(), starts.end(), pos);
    return int(it - starts.begin()) - 1;
}

// With tab 4, a tab is four cells wide in column 1 and two in column 3.
int charWidth(QChar ch, int column, int tab)
{
    const ushort u = ch.unicode();
    // column counts from 1; tab stops sit after every tab cells, as drawn
    if (u == '\t')
        return tab > 0 ? tab - (qMax(column - 1, 0) % tab) : 1;
    if (u >= 0x80 && !(u >= 0xFF66 && u <= 0xFF9F))
        return 2;
    return 1;
}

int displayColumn(const QString &line, int pos, int tab)
{
    int c = 1;
    for (int i = 0; i < pos && i < line.size(); ++i)
        c += charWidth(line.at(i), c, tab);
    return c;
}

// The reverse of displayColumn. A column inside a tab or a wide character gives that character's
// left edge: in "ab\tc" with tab 4, column 4 lies in the tab, so the hit is position 2, column 3.
// A surrogate pair is taken as one, so the hit does not fall between its halves.
ColumnHit columnHit(const QString &line, int column, int tab)
{
    ColumnHit hit;
    int col = 1;
    int i = 0;
    const int n = line.size();
    while (i < n) {
        int w = charWidth(line.at(i), col, tab);
        int len = 1;
        if (line.at(i).isHighSurrogate() && i + 1 < n && line.at(i + 1).isLowSurrogate()) {
            w += charWidth(line.at(i + 1), col + w, tab);
            len = 2;
        }
        if (col + w > column) {
            hit.pos = i;
            hit.column = col;
            return hit;
        }
        col += w;
        i += len;
    }
    hit.pos = n;
    hit.column = col;
    hit.atEnd = true;
    return hit;
}

int charClass(QChar ch, int before)
{
    const ushort u = ch.unicode();
    if (u < 0x20)
        return 7;
    if (u == '-')
        return before == 3 ? 3 : 6;
    // Space and "_" share class 0 with letters and digits, so the word functions test for them
    // themselves.
    if (u < 0x80)
        return kAsciiSymbols.contains(ch) ? 6 : 0;
    if (u == 0x30FC || u == 0xFF0D)
        return (before == 1 || before == 2) ? before : 5;
    if (kWideSymbols.contains(ch))
        return 5;
    if (u >= 0x3041 && u <= 0x3093)
        return 1;
    if (u >= 0x30A1 && u <= 0x30F3)
        return 2;
    if (u >= 0xFF67 && u <= 0xFF9F)
        return 3;
    return 4;
}

// i must be a valid index. When only marks stand before it, the walk starts from -1, which stands
// for no class.
int classAt(const QString &line, int i)
{
    // A run of marks takes its class from the character before the run.
    int j = i;
    while (j > 0 && isMark(line.at(j)))
        --j;
    int cls = -1;
    int k = j;
    if (!isMark(line.at(j))) {
        cls = charClass(line.at(j), -1);
        ++k;
    }
    for (; k <= i; ++k)
        cls = charClass(line.at(k), cls);
    return cls;
}

int wordRightEnd(const QString &line, int pos)
{
    const int n = line.size();
    if (pos >= n)
        return pos;
    const bool space = line.at(pos) == QLatin1Char(' ');
    int cls = classAt(line, pos);
    // The first character is taken without a test, so a "_" begins the next word: in "foo_bar" the
    // word from 0 ends at 3, and the one from 3 at 7.
    int i = pos + 1;
    for (; i < n; ++i) {
        const QChar ch = line.at(i);
        if (space) {
            if (ch != QLatin1Char(' '))
                break;
            continue;
        }
        if (ch == QLatin1Char(' ') || ch == QLatin1Char('_'))
            break;
        const int c = charClass(ch, cls);
        if (c != cls)
            break;
    }
    return i;
}

int wordLeftStart(const QString &line, int pos)
{
    if (pos <= 0)
        return 0;
    // Each character keeps the class it has after its own left neighbour, as
    // in the run to the right: a prolonged sound mark belongs to the word
    // before it.
    QVector<int> classes(pos);
    int prev = 0;
    for (int k = 0; k < pos; ++k)
        prev = classes[k] = charClass(line.at(k), prev);
    const bool space = line.at(pos - 1) == QLatin1Char(' ');
    int i = pos - 1;
    for (; i > 0; --i) {
        const QChar ch = line.at(i - 1);
        if (space) {
            if (ch != QLatin1Char(' '))
                break;
            continue;
        }
        // In "foo_bar" the way left from 7 stops at 4, and from 4 at 0.
        if (ch == QLatin1Char(' ') || ch == QLatin1Char('_') || classes.at(i - 1) != classes.at(pos - 1))
            break;
    }
    return i;
}

} // namespace TextOps
