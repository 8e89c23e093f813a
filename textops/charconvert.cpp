#include "textops/charconvert.h"

#include <QHash>
#include <QStringList>

namespace TextOps {

namespace {

const QChar kProlonged(0x30FC);
const QChar kHalfVoiced(0xFF9E);
const QChar kHalfSemiVoiced(0xFF9F);
const QChar kHalfProlonged(0xFF70);

// Full-width katakana with a single half-width partner, in the order of
// kHalfSingles: the plain letters, the small ones, then ヲ and small ャュョ.
const QString kFullSingles = QStringLiteral(
    "アイウエオカキクケコサシスセソタチツテトナニヌネノハヒフヘホマミムメモヤユヨラリルレロワン"
    "ァィゥェォッヲャュョ");
// Voiced and semi-voiced katakana, and the letters they are written with in half width.
const QString kFullVoiced = QStringLiteral("ガギグゲゴパピプペポバビブベボザジズゼゾダヂヅデドヴ");
const QString kVoicedBases = QStringLiteral("カキクケコハヒフヘホハヒフヘホサシスセソタチツテトウ");

QString halfSingles()
{
    QString s;
    for (ushort u = 0xFF71; u <= 0xFF9D; ++u)
        s += QChar(u);
    for (ushort u = 0xFF67; u <= 0xFF6B; ++u)
        s += QChar(u);
    s += QChar(0xFF6F);   // ｯ
    s += QChar(0xFF66);   // ｦ
    for (ushort u = 0xFF6C; u <= 0xFF6E; ++u)
        s += QChar(u);
    return s;
}

struct KanaTables {
    QHash<QChar, QString> toHalf;       // full-width katakana -> half-width (one or two)
    QHash<QChar, QChar> singleToFull;   // half-width letter -> full-width
    QHash<QString, QChar> pairToFull;   // half-width letter and mark -> voiced full-width
    QString halfLetters;                // half-width letters that take the hyphen rule
    QString halfVoicedChars;            // every character of the half-width voiced pairs

    KanaTables()
    {
        const QString half = halfSingles();
        Q_ASSERT(half.size() == kFullSingles.size());
        for (int i = 0; i < half.size(); ++i) {
            toHalf.insert(kFullSingles.at(i), QString(half.at(i)));
            singleToFull.insert(half.at(i), kFullSingles.at(i));
        }
        halfLetters = half;
        Q_ASSERT(kVoicedBases.size() == kFullVoiced.size());
        for (int i = 0; i < kFullVoiced.size(); ++i) {
            const bool semi = i >= 5 && i < 10;   // the pa row
            const QString pair = toHalf.value(kVoicedBases.at(i)) + (semi ? kHalfSemiVoiced : kHalfVoiced);
            toHalf.insert(kFullVoiced.at(i), pair);
            pairToFull.insert(pair, kFullVoiced.at(i));
            halfVoicedChars += pair;
        }
    }
};

const KanaTables &kana()
{
    static const KanaTables tables;
    return tables;
}

bool isHiragana(ushort u)
{
    return (u >= 0x3041 && u <= 0x3096) || u == 0x309D || u == 0x309E;
}

bool isKatakana(ushort u)
{
    return (u >= 0x30A1 && u <= 0x30F6) || u == 0x30FD || u == 0x30FE;
}

QString toHalfKatakana(const QString &text)
{
    const KanaTables &k = kana();
    QString t = text;
    // A prolonged mark after a katakana that turns half-width becomes "-";
    // a mark already turned stops the next one.
    for (int m = 1; m < t.size(); ++m) {
        if (t.at(m) != kProlonged)
            continue;
        const QChar before = t.at(m - 1);
        if (before == kProlonged || k.toHalf.contains(before))
            t[m] = QLatin1Char('-');
    }
    QString out;
    out.reserve(t.size() + t.size() / 4);
    for (const QChar ch : t) {
        const auto it = k.toHalf.constFind(ch);
        if (it != k.toHalf.constEnd())
            out += it.value();
        else
            out += ch;
    }
    return out;
}

QString toFullKatakana(const QString &text)
{
    const KanaTables &k = kana();
    QString t = text;
    // A hyphen after a half-width katakana (or its sound mark) is the
    // prolonged mark.
    for (int l = 1; l < t.size(); ++l) {
        if (t.at(l) != QLatin1Char('-'))
            continue;
        const QChar before = t.at(l - 1);
        if (k.halfLetters.contains(before) || k.halfVoicedChars.contains(before))
            t[l] = kProlonged;
    }
    QString out;
    out.reserve(t.size());
    const int n = t.size();
    for (int i = 0; i < n; ++i) {
        const QChar ch = t.at(i);
        if (i + 1 < n && (t.at(i + 1) == kHalfVoiced || t.at(i + 1) == kHalfSemiVoiced)) {
            const auto it = k.pairToFull.constFind(t.mid(i, 2));
            if (it != k.pairToFull.constEnd()) {
                out += it.value();
                ++i;
                continue;
            }
        }
        if (ch == kHalfProlonged) {
            out += kProlonged;
            continue;
        }
        out += k.singleToFull.value(ch, ch);
    }
    return out;
}

} // namespace

QString convertCharacters(const QString &text, Conversion mode)
{
    if (mode == Conversion::KataHan)
        return toHalfKatakana(text);
    if (mode == Conversion::KataZen)
        return toFullKatakana(text);
    QString out = text;
    const int n = out.size();
    for (int i = 0; i < n; ++i) {
        const ushort u = out.at(i).unicode();
        ushort v = u;
        switch (mode) {
        case Conversion::Upper:
            if ((u >= 'a' && u <= 'z') || (u >= 0xFF41 && u <= 0xFF5A))
                v = u - 0x20;
            break;
        case Conversion::Lower:
            if ((u >= 'A' && u <= 'Z') || (u >= 0xFF21 && u <= 0xFF3A))
                v = u + 0x20;
            break;
        case Conversion::ZenToHan:
            if ((u >= 0xFF21 && u <= 0xFF3A) || (u >= 0xFF41 && u <= 0xFF5A))
                v = u - 0xFEE0;
            break;
        case Conversion::HanToZen:
            if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z'))
                v = u + 0xFEE0;
            break;
        case Conversion::Hiragana:
            if (isKatakana(u))
                v = u - 0x60;
            break;
        case Conversion::Katakana:
            if (isHiragana(u))
                v = u + 0x60;
            break;
        default:
            break;
        }
        if (v != u)
            out[i] = QChar(v);
    }
    return out;
}

EditResult convertSelection(const QString &text, int anchor, int caret, Conversion mode)
{
    EditResult r;
    const int p = qBound(0, caret, text.size());
    r.caret = r.anchor = p;
    int from = qMin(qBound(0, anchor, text.size()), p);
    int to = qMax(qBound(0, anchor, text.size()), p);
    if (from == to) {
        const QVector<int> starts = lineStarts(text);
        const int line = lineOf(starts, p);
        const int start = starts.at(line);
        to = start + wordRightEnd(text.mid(start, lineLength(text, starts, line)), p - start);
    }
    if (from == to)
        return r;
    const QString before = text.mid(from, to - from);
    const QString after = convertCharacters(before, mode);
    TextChange c;
    if (minimalChange(from, before, after, &c))
        r.changes.append(c);
    // The old position, unadjusted for a change of length; past the new end
    // the caret stays after the converted text.
    const int newSize = text.size() + after.size() - before.size();
    int pos = p <= newSize ? p : from + after.size();
    r.caret = r.anchor = notInsidePair(applyChanges(text, r.changes), pos);
    return r;
}

QStringList katakanaWithHalfWidth()
{
    QStringList list;
    for (const QChar ch : kFullSingles + kFullVoiced)
        list << QString(ch);
    return list;
}

} // namespace TextOps
