#include "settings/fontnames.h"

#include <QHash>

namespace {

// Compared without case, blanks and full-width forms, so "ＭＳ ゴシック",
// "MS Gothic" and "ms  gothic" are one name.
QString fontKey(const QString &family)
{
    QString key = family.normalized(QString::NormalizationForm_KC).toCaseFolded();
    key.remove(QLatin1Char(' '));
    return key;
}

const QHash<QString, QString> &familyTable()
{
    static const QHash<QString, QString> table = [] {
        // Fixed-pitch Japanese faces keep fixed pitch; proportional ones
        // get the proportional face. The VL faces draw U+005C as a backslash;
        // the IPA faces (the defaults of older starts) draw it as a yen sign,
        // which no one editing code or patterns here wants to read.
        const QString gothic = QStringLiteral("VL Gothic");
        const QString pGothic = QStringLiteral("VL PGothic");
        const QString sans = QStringLiteral("DejaVu Sans");
        const QString mono = QStringLiteral("DejaVu Sans Mono");
        const struct { const char *name; const QString *local; } rows[] = {
            {"ＭＳ ゴシック", &gothic}, {"MS Gothic", &gothic},
            {"ＭＳ 明朝", &gothic}, {"MS Mincho", &gothic},
            {"ＭＳ Ｐゴシック", &pGothic}, {"MS PGothic", &pGothic},
            {"ＭＳ Ｐ明朝", &pGothic}, {"MS PMincho", &pGothic},
            {"MS UI Gothic", &pGothic},
            {"IPAGothic", &gothic}, {"IPAゴシック", &gothic}, {"IPAMincho", &gothic}, {"IPA明朝", &gothic},
            {"IPAPGothic", &pGothic}, {"IPA Pゴシック", &pGothic},
            {"IPAPMincho", &pGothic}, {"IPA P明朝", &pGothic},
            {"メイリオ", &pGothic}, {"Meiryo", &pGothic}, {"Meiryo UI", &pGothic},
            {"游ゴシック", &pGothic}, {"Yu Gothic", &pGothic}, {"Yu Gothic UI", &pGothic},
            {"Tahoma", &sans}, {"Segoe UI", &sans}, {"Verdana", &sans},
            {"MS Sans Serif", &sans}, {"MS Shell Dlg", &sans}, {"MS Shell Dlg 2", &sans},
            {"Courier New", &mono}, {"Consolas", &mono}, {"Lucida Console", &mono},
        };
        QHash<QString, QString> t;
        for (const auto &r : rows)
            t.insert(fontKey(QString::fromUtf8(r.name)), *r.local);
        return t;
    }();
    return table;
}

} // namespace

QString localFontFamily(const QString &family)
{
    return familyTable().value(fontKey(family), family);
}

int readablePointSize(int points)
{
    return qBound(kMinFontPoints, points, kMaxFontPoints);
}

QFont localFont(const QFont &font)
{
    QFont f = font;
    f.setFamily(localFontFamily(font.family()));
    if (font.pointSize() > 0)
        f.setPointSize(readablePointSize(font.pointSize()));
    else if (font.pixelSize() <= 0)
        f.setPointSize(kMinFontPoints);
    return f;
}
