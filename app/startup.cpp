#include "app/startup.h"

#include "app/mainwindow.h"
#include "editor/codeedit.h"
#include "settings/appsettings.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QLibraryInfo>
#include <QtMath>
#include <QScrollBar>
#include <QSplitter>
#include <QStyle>
#include <QTextCodec>
#include <QTextLayout>
#include <QPointer>
#include <QTimer>
#include <QTranslator>

#include <cmath>

namespace {

// Text at this contrast or more reads easily (the usual figure for body text).
const double kReadableContrast = 4.5;

// First start: widths below this crowd the pattern editor and its help pane.
const int kFirstStartWidth = 1240;
const int kFirstStartMaxHeight = 1000;
// Room for the title bar and border a window manager adds around the window.
const int kFrameAllowance = 32;
// Result lines the results pane shows where the window is tall enough.
const int kResultLines = 25;
// The preview keeps at least this many lines (a screen 800 pixels high has
// room for no more beside the results).
const int kPreviewLines = 2;

double luminance(const QColor &c)
{
    auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

QColor mix(const QColor &fg, const QColor &bg, double fgWeight)
{
    const double w = fgWeight;
    return QColor::fromRgbF(w * fg.redF() + (1 - w) * bg.redF(), w * fg.greenF() + (1 - w) * bg.greenF(),
                            w * fg.blueF() + (1 - w) * bg.blueF());
}

// Half way from fg to its ground, or nearer fg until it reads easily: plainly
// dimmer than the enabled text, never lost in the ground.
QColor disabledText(const QColor &fg, const QColor &bg)
{
    double w = 0.5;
    QColor c = mix(fg, bg, w);
    while (w < 1.0 && Startup::contrastRatio(c, bg) < kReadableContrast) {
        w += 0.05;
        c = mix(fg, bg, qMin(w, 1.0));
    }
    return c;
}

// The height an editor gives each line: its text layout rounds a line's
// height up, which the font metrics' whole-pixel figures need not match.
int linePitch(const QFont &font)
{
    QTextLayout layout(QStringLiteral("X"), font);
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    layout.endLayout();
    return qCeil(line.height());
}

} // namespace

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

double contrastRatio(const QColor &a, const QColor &b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (qMax(la, lb) + 0.05) / (qMin(la, lb) + 0.05);
}

QPalette settingsPalette()
{
    const AppSettings &s = AppSettings::instance();
    // Built from the button and window colours, so that the shades the style
    // draws frames and etched text with match the dark ground.
    QPalette p(s.palette_Button, s.palette_Window);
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

    // Settings written by older versions pair white tip text with a white tip.
    const QColor tipBase = s.palette_ToolTipBase;
    if (contrastRatio(s.palette_ToolTipText, tipBase) < kReadableContrast) {
        const QColor black(Qt::black), white(Qt::white);
        p.setColor(QPalette::All, QPalette::ToolTipText,
                   contrastRatio(black, tipBase) >= contrastRatio(white, tipBase) ? black : white);
    }

    // Disabled widgets keep their grounds and show dimmed text.
    const struct { QPalette::ColorRole text, ground; } pairs[] = {
        {QPalette::WindowText, QPalette::Window},
        {QPalette::Text, QPalette::Base},
        {QPalette::ButtonText, QPalette::Button},
        {QPalette::HighlightedText, QPalette::Highlight},
    };
    for (const auto &pair : pairs) {
        p.setColor(QPalette::Disabled, pair.text,
                   disabledText(p.color(QPalette::Active, pair.text), p.color(QPalette::Active, pair.ground)));
    }
    // Disabled text is etched with the light shade; on the ground it stays invisible.
    p.setColor(QPalette::Disabled, QPalette::Light, p.color(QPalette::Active, QPalette::Button));
    return p;
}

QString loadStyleSheet(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    QByteArray bytes = f.readAll();
    const int nul = bytes.indexOf('\0');
    if (nul >= 0)
        bytes.truncate(nul);
    QString sheet = QString::fromUtf8(bytes);
    // Images named by the sheet lie beside it.
    sheet.replace(QLatin1String("url("), QLatin1String("url(") + QFileInfo(path).path() + QLatin1Char('/'));
    return sheet;
}

void installFontSubstitutes()
{
    QFont::insertSubstitution(QStringLiteral("MS UI Gothic"), QStringLiteral("VL PGothic"));
    QFont::insertSubstitution(QStringLiteral("MS PGothic"), QStringLiteral("VL PGothic"));
    QFont::insertSubstitution(QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("VL PGothic"));
    QFont::insertSubstitution(QStringLiteral("MS Gothic"), QStringLiteral("VL Gothic"));
    QFont::insertSubstitution(QStringLiteral("ＭＳ ゴシック"), QStringLiteral("VL Gothic"));
    QFont::insertSubstitution(QStringLiteral("Meiryo"), QStringLiteral("VL PGothic"));
    // Where the VL faces are missing, the IPA ones still have every kana and
    // kanji (with a yen sign for the backslash).
    QFont::insertSubstitution(QStringLiteral("VL Gothic"), QStringLiteral("IPAGothic"));
    QFont::insertSubstitution(QStringLiteral("VL PGothic"), QStringLiteral("IPAPGothic"));
}

QTranslator *installQtTranslation(QCoreApplication *app)
{
    // The program speaks Japanese whatever the locale, so its dialogs do too.
    auto *translator = new QTranslator(app);
    if (!translator->load(QStringLiteral("qtbase_ja"), QLibraryInfo::location(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return nullptr;
    }
    QCoreApplication::installTranslator(translator);
    return translator;
}

bool applyFirstStartGeometry(MainWindow &window, const QRect &available)
{
    if (AppSettings::instance().geometry.size() > 1)
        return false;
    const int width = qMin(available.width(), qMax(kFirstStartWidth, window.sizeHint().width()));
    const int height = qMin(kFirstStartMaxHeight, available.height() - kFrameAllowance);
    window.resize(width, height);
    window.move(available.x() + (available.width() - width) / 2, available.y());
    return true;
}

QRect reachableGeometry(const QRect &window, const QList<QRect> &screens)
{
    // Enough of the window to grab it and see what it is.
    constexpr int kReachable = 100;
    for (const QRect &screen : screens) {
        const QRect shown = window.intersected(screen);
        if (shown.width() >= kReachable && shown.height() >= kReachable)
            return window;
    }
    if (screens.isEmpty())
        return window;
    const QRect &first = screens.first();
    return QRect(first.topLeft(), window.size().boundedTo(first.size()));
}

QList<int> resultPaneHeights(int total, int lineHeight, int chrome, int resultLines)
{
    const int preview = kPreviewLines * lineHeight + chrome;
    // Where there is room to spare, the results still get the larger share.
    int results = qMax(resultLines * lineHeight + chrome, total * 3 / 5);
    results = qMax(0, qMin(results, total - preview));
    return {results, total - results};
}

void shareResultPanes(MainWindow &window)
{
    CodeEdit *results = window.resultsEditor();
    auto *splitter = qobject_cast<QSplitter *>(results->parentWidget());
    MainWindowForm &form = window.formObject();
    QWidget *page = form.tabWidget->currentWidget();
    if (!splitter || !page || !form.tab2->layout())
        return;
    // A page not shown yet has no layout; it gets the shown page's size.
    if (page != form.tab2)
        form.tab2->setGeometry(page->geometry());
    form.tab2->layout()->activate();
    const int total = splitter->contentsRect().height() - splitter->handleWidth();
    // Frame, the document's margins and a horizontal scroll bar, which long
    // result lines bring.
    const int chrome = 2 * results->frameWidth() + 2 * int(std::ceil(results->document()->documentMargin()))
        + results->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, results->horizontalScrollBar());
    splitter->setSizes(resultPaneHeights(total, linePitch(results->font()), chrome, kResultLines));
}

namespace {

class FocusReturn : public QObject
{
public:
    using QObject::QObject;

    bool eventFilter(QObject *obj, QEvent *event) override
    {
        if (event->type() == QEvent::Show && obj->isWidgetType())
            activateShownWindow(static_cast<QWidget *>(obj));
        if (event->type() != QEvent::Hide || !obj->isWidgetType())
            return false;
        auto *closed = static_cast<QWidget *>(obj);
        if (!closed->isWindow() || !closed->parentWidget() || closed->windowType() == Qt::Popup)
            return false;
        QPointer<QWidget> below = closed->parentWidget()->window();
        QTimer::singleShot(0, below, [below]() {
            if (below && below->isVisible() && !QApplication::activeWindow())
                below->activateWindow();
        });
        return false;
    }

private:
    // A main window shown with no window manager to activate it receives the
    // typed characters of the pointer's window but no shortcut or mnemonic.
    static void activateShownWindow(QWidget *shown)
    {
        if (!shown->isWindow() || shown->parentWidget() || shown->windowType() == Qt::Popup
            || shown->windowType() == Qt::ToolTip)
            return;
        QPointer<QWidget> window = shown;
        QTimer::singleShot(0, window, [window]() {
            if (window && window->isVisible() && !QApplication::activeWindow())
                window->activateWindow();
        });
    }
};

} // namespace

void installFocusReturn(QCoreApplication *app)
{
    app->installEventFilter(new FocusReturn(app));
}

} // namespace Startup
