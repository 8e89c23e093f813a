#include "editor/charclass.h"

#include <QVector>

namespace {

const QString kAsciiSymbols = QStringLiteral("~!@#$%^&*()+{}|:\"<>?,./;'[]\\=");
const QString kWideSymbols = QStringLiteral("～！＠＃＄％＾＆＊（）＿＋｛｝｜：￥”＜＞？，．／；’［］￥＝\u3000");

bool isPairAt(const QString &text, int i)
{
    return i >= 0 && i + 1 < text.size() && text.at(i).isHighSurrogate() && text.at(i + 1).isLowSurrogate();
}

int unitsAt(const QString &text, int i) { return isPairAt(text, i) ? 2 : 1; }
int unitsBefore(const QString &text, int i) { return isPairAt(text, i - 2) ? 2 : 1; }

} // namespace

int charClass(QChar ch, int previous)
{
    const ushort u = ch.unicode();
    if (u < 0x20)
        return ClassControl;
    if (u == '-')
        return previous == ClassHalfKana ? ClassHalfKana : ClassSymbol;
    if (u < 0x80)
        return kAsciiSymbols.contains(ch) ? ClassSymbol : ClassOther;
    if (u == 0x30FC || u == 0xFF0D) {
        if (previous == ClassHiragana || previous == ClassKatakana)
            return previous;
        return ClassWideSymbol;
    }
    if (kWideSymbols.contains(ch))
        return ClassWideSymbol;
    if (u >= 0x3041 && u <= 0x3093)
        return ClassHiragana;
    if (u >= 0x30A1 && u <= 0x30F3)
        return ClassKatakana;
    if (u >= 0xFF67 && u <= 0xFF9F)
        return ClassHalfKana;
    return ClassWide;
}

QPair<int, int> wordSpan(const QString &text, int i, bool forward)
{
    QVector<int> classes(text.size());
    int prev = ClassOther;
    for (int k = 0; k < text.size(); ++k)
        prev = classes[k] = charClass(text.at(k), prev);
    const auto stops = [&](int first, int next) {
        if (text.at(first) == QLatin1Char(' '))
            return text.at(next) != QLatin1Char(' ');
        return text.at(next) == QLatin1Char(' ') || text.at(next) == QLatin1Char('_')
            || classes.at(next) != classes.at(first);
    };
    if (forward) {
        if (i >= text.size())
            return qMakePair(i, i);
        int j = i + unitsAt(text, i);
        while (j < text.size() && !stops(i, j))
            j += unitsAt(text, j);
        return qMakePair(i, j);
    }
    if (i <= 0)
        return qMakePair(i, i);
    const int first = i - unitsBefore(text, i);
    int j = first;
    while (j > 0 && !stops(first, j - unitsBefore(text, j)))
        j -= unitsBefore(text, j);
    return qMakePair(j, i);
}
