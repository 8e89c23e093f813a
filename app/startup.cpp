#include "app/startup.h"

#include "settings/appsettings.h"

#include <QFile>
#include <QFont>
#include <QTextCodec>

namespace Startup {

void parseArguments(const QList<QByteArray> &args, QTextCodec *codec, QString &file, QString &pathmask)
{
    file.clear();
    pathmask.clear();
    for (int i = 0; i < args.size() && i < 2; ++i) {
        QString arg = codec ? codec->toUnicode(args.at(i)) : QString::fromLocal8Bit(args.at(i));
        arg.replace(QLatin1Char('\\'), QLatin1Char('/'));
        if (arg.startsWith(QLatin1String("-p")))
            pathmask = arg.mid(2);
        else
            file = arg;
    }
    file.remove(QLatin1Char('"'));
    pathmask.remove(QLatin1Char('"'));
}

QPalette settingsPalette()
{
    const AppSettings &s = AppSettings::instance();
    QPalette p;
    const struct { QPalette::ColorRole role; const QColor &color; } roles[] = {
        {QPalette::Window, s.palette_Window},
        {QPalette::WindowText, s.palette_WindowText},
        {QPalette::Base, s.palette_Base},
        {QPalette::AlternateBase, s.palette_AlternateBase},
        {QPalette::ToolTipBase, s.palette_ToolTipBase},
        {QPalette::ToolTipText, s.palette_ToolTipText},
        {QPalette::Text, s.palette_Text},
        {QPalette::Button, s.palette_Button},
        {QPalette::ButtonText, s.palette_ButtonText},
        {QPalette::BrightText, s.palette_BrightText},
        {QPalette::Link, s.palette_Link},
        {QPalette::Highlight, s.palette_Highlight},
        {QPalette::HighlightedText, s.palette_HighlightedText},
    };
    for (const auto &r : roles)
        p.setBrush(QPalette::All, r.role, QBrush(r.color));
    p.setColor(QPalette::Disabled, QPalette::Text, Qt::darkGreen);
    p.setColor(QPalette::Disabled, QPalette::ButtonText, Qt::darkGreen);
    return p;
}

QString loadStyleSheet(const QString &appdir)
{
    QFile f(appdir + QLatin1String("stylora.qss"));
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    QByteArray bytes = f.readAll();
    const int nul = bytes.indexOf('\0');
    if (nul >= 0)
        bytes.truncate(nul);
    QString sheet = QString::fromUtf8(bytes);
    sheet.replace(QLatin1String("url("), QLatin1String("url(") + appdir);
    return sheet;
}

void installFontSubstitutes()
{
    QFont::insertSubstitution(QStringLiteral("MS UI Gothic"), QStringLiteral("IPAPGothic"));
    QFont::insertSubstitution(QStringLiteral("MS PGothic"), QStringLiteral("IPAPGothic"));
    QFont::insertSubstitution(QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("IPAPGothic"));
    QFont::insertSubstitution(QStringLiteral("MS Gothic"), QStringLiteral("IPAGothic"));
    QFont::insertSubstitution(QStringLiteral("ＭＳ ゴシック"), QStringLiteral("IPAGothic"));
    QFont::insertSubstitution(QStringLiteral("Meiryo"), QStringLiteral("IPAPGothic"));
}

} // namespace Startup
