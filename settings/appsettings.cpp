#include "settings/appsettings.h"

#include <QDateTime>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QTextStream>

#include <vector>

// Debug lines only when asked for (QT_LOGGING_RULES="torbalo.*.debug=true").
Q_LOGGING_CATEGORY(lcSettings, "torbalo.settings", QtInfoMsg)

namespace {

const char *const kIniName = "torbalo.ini";
// Beyond these a setting is taken for damaged and its default used.
constexpr int kMaxTabColumns = 64;
constexpr int kMaxPointSize = 200;
// Megabytes; a file is held whole in memory, which stops short of 2 GiB.
constexpr int kMaxBigSize = 2047;
const char *const kDayFormat = "yyyy.MM.dd";
// What an unset colour is written as.
const char *const kUnsetColor = "#000000";

enum class Kind { Bool, Int, Int64, Double, String, StringList, Point, Size, Bytes };

struct Binding {
    const char *key;
    Kind kind;
    void *member;
    QVariant def;
    bool saved;
};

struct ColorBinding {
    const char *key;
    QColor *member;
    QColor def;      // invalid: never loaded (write-only keys)
    bool saved;
};

struct FontBinding {
    const char *prefix;   // "font/text" -> font/text_family, _pointSize, _bold
    QFont *member;
    const char *family;
    int pointSize;
    bool saved;
};

// Keys the store reads and (unless marked) writes but that nothing else acts on.
struct MiscKey {
    const char *key;
    QVariant def;
    bool saved;
};

const QString kLineTop = QStringLiteral("([０-９0-9]+[．\\.）\\)]){1,}|[・※]|[ア-ンA-Za-z]+[．\\.）\\)]");

const std::vector<MiscKey> &miscKeys()
{
    static const std::vector<MiscKey> keys = {
        {"wintop", true, false}, {"windup", true, false}, {"exampleflg", false, false},
        {"smallview/enable", false, false}, {"smallview/width", 300, false},
        {"smallview/fontsize", 3, false}, {"color/maxLinecnt", 20000, false},
        {"filehistmax", 20, false}, {"appstyle", QStringLiteral("cleanlooks"), false},
        {"selpastemax", 20, false}, {"selkeywordmax", 20, false}, {"autocomplength", 2, false},
        {"maxsrchhist", 50, false}, {"grphistory", 1, true},
        {"sort/history", QStringList(), true}, {"uniq/history", QStringList(), true},
        {"cols/alllen", 8, true}, {"cols/flen", 2, true}, {"cols/grp_plusminus", true, true},
        {"cols/chk_fend", false, true}, {"cols/sb_line", 10, true},
        {"chk_stackpaste", false, false}, {"grp_format", false, false},
        {"grp_linemerge", false, false}, {"lineTopChar", kLineTop, false},
        {"lineEndChar", QStringLiteral("[。]"), false}, {"chk_alphabet", false, false},
        {"chk_alphaspc", false, false}, {"grp_kinsoku", false, false},
        {"kinsokuchar", QStringLiteral("[、。．，.,]"), false}, {"kinsokutop", kLineTop, false},
        {"minus_crlf", true, false}, {"gyomoji", false, false}, {"AnkKeisen", false, false},
        {"subdir", true, true}, {"case", true, true}, {"zenspcwhite", true, true},
        {"chk_cmpspc", true, true}, {"chk_tray", false, true}, {"chk_word_line", true, true},
        {"byreturn", 78, true}, {"byretcolum", 78, false}, {"optabidx", 0, false},
        {"browser", QStringLiteral("xdg-open"), true}, {"winmerge", QString(), true},
        {"winmergeOn", false, true},
        {"print/head_left", QStringLiteral("&fullpath;"), false},
        {"print/head_right", QStringLiteral("&date;"), false},
        {"print/foot_center", QStringLiteral("&page;/&allpage;"), false},
        {"print/head_center", QString(), false}, {"print/foot_left", QString(), false},
        {"print/foot_right", QString(), false}, {"print/header", true, false},
        {"print/footer", true, false}, {"print/headline", true, false},
        {"print/footline", true, false}, {"print/lineno", false, false},
        {"print/linenozero", false, false}, {"print/top_margin", 0, false},
        {"print/left_margin", 0, false}, {"print/right_margin", 0, false},
        {"print/bottom_margin", 0, false},
        {"sort/sort_name", QStringLiteral("lineall"), true}, {"sort/sort_case", false, true},
        {"sort/sort_key1", 0, true}, {"sort/sort_key2", 0, true}, {"sort/sort_key3", 0, true},
        {"sort/sort_len1", 0, true}, {"sort/sort_len2", 0, true}, {"sort/sort_len3", 0, true},
        {"sort/sort_order1", false, true}, {"sort/sort_order2", false, true},
        {"sort/sort_order3", false, true},
        {"uniq/uniq_name", QStringLiteral("lineall"), true}, {"uniq/uniq_case", false, true},
        {"uniq/uniq_key1", 0, true}, {"uniq/uniq_key2", 0, true}, {"uniq/uniq_key3", 0, true},
        {"uniq/uniq_len1", 0, true}, {"uniq/uniq_len2", 0, true}, {"uniq/uniq_len3", 0, true},
        {"englishwordsite", QStringLiteral("https://ejje.example.org/%1/UTF-8/"), false},
        {"searchwordsite", QStringLiteral("https://www.example.org/search?q=%1&ie=utf-8&oe=utf-8"), false},
        {"translatesite", QStringLiteral("https://translate.example.org/world/english/"), false},
        {"transword", true, false}, {"edicpath", QStringLiteral("GENE.TXT"), false},
    };
    return keys;
}

// Qt 5 reports success for a file write cut short without an error code
// (a full disk, a file-size limit): QFile::copy keeps the short copy and
// QSaveFile::commit() renames it into place. These check by hand.

// Copies from to the new file to; a short copy is removed.
bool copyWhole(const QString &from, const QString &to, QString *error)
{
    QFile source(from);
    if (!source.copy(to)) {
        *error = source.errorString();
        return false;
    }
    if (QFileInfo(to).size() != QFileInfo(from).size()) {
        QFile::remove(to);
        *error = QStringLiteral("the copy was cut short");
        return false;
    }
    return true;
}

// Whether the file QSettings wrote holds every key it was given: a cut-off
// file lacks keys at its end, or ends inside the last line.
bool holdsAllKeys(const QString &path, QStringList keys)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError || (!bytes.isEmpty() && !bytes.endsWith('\n')))
        return false;
    f.close();
    QSettings reader(path, QSettings::IniFormat);
    reader.setIniCodec("UTF-8");
    QStringList found = reader.allKeys();
    keys.sort();
    found.sort();
    return found == keys;
}

// Reads from as UTF-8 (a leading BOM is dropped) and replaces to with the
// text as UTF-8 with BOM and LF line ends, through a temporary file.
bool rewriteWithBom(const QString &from, const QString &to)
{
    QString text;
    QFile in(from);
    // A file we cannot read is left as it is: replacing it with nothing
    // would lose every setting.
    if (!in.open(QIODevice::ReadOnly)) {
        qCWarning(lcSettings) << "Cannot read back" << from << in.errorString();
        return false;
    }
    {
        QTextStream ts(&in);
        ts.setCodec("UTF-8");
        text = ts.readAll();
    }
    if (in.error() != QFileDevice::NoError) {
        qCWarning(lcSettings) << "Cannot read back" << from << in.errorString();
        return false;
    }
    in.close();
    QSaveFile out(to);
    if (!out.open(QIODevice::WriteOnly)) {
        qCWarning(lcSettings) << "Cannot write" << to << out.errorString();
        return false;
    }
    bool complete = false;
    {
        QTextStream ts(&out);
        ts.setCodec("UTF-8");
        ts.setGenerateByteOrderMark(true);
        ts << text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        ts.flush();
        complete = ts.status() == QTextStream::Ok && out.flush();
    }
    if (!complete)
        out.cancelWriting();
    if (!out.commit()) {
        qCWarning(lcSettings) << "Cannot write" << to << out.errorString();
        return false;
    }
    qCDebug(lcSettings) << "WriteUtf8Bom" << to << "write with BOM";
    return true;
}

// A value converted to the type of its default; a failed conversion gives the null value.
QVariant convertLike(const QVariant &v, const QVariant &def)
{
    switch (def.type()) {
    case QVariant::Bool: return v.toBool();
    case QVariant::Int: return v.toInt();
    case QVariant::StringList: return v.toStringList();
    default: return v.toString();
    }
}

} // namespace

AppSettings &AppSettings::instance()
{
    // Function-local static: construction is thread-safe.
    static AppSettings settings;
    return settings;
}

QString AppSettings::fileHistoryKey(int i)
{
    return QStringLiteral("FileHistory/%1").arg(i, 3, 10, QLatin1Char('0'));
}

static std::vector<Binding> bindings(AppSettings &s)
{
    return {
        {"pos", Kind::Point, &s.pos, QPoint(30, 30), true},
        {"repDlgPos", Kind::Point, &s.repDlgPos, QPoint(850, 100), true},
        {"size", Kind::Size, &s.size, QSize(980, 500), true},
        {"textsize", Kind::Size, &s.textsize, QSize(800, 300), false},
        {"tabcolm", Kind::Int, &s.tabcolm, 4, true},
        {"bigsize", Kind::Int, &s.bigsize, 1, true},
        {"codechksize", Kind::Int, &s.codechksize, 8192, true},
        {"editor/editor", Kind::String, &s.editor_editor, QString(), true},
        {"editor/editor_para", Kind::String, &s.editor_para, QString(), true},
        {"grepsize", Kind::Size, &s.grepsize, QSize(800, 800), true},
        // The search form's initial states, set in the option dialog.
        {"grep/case", Kind::Bool, &s.grep_case, false, true},
        {"grep/subdir", Kind::Bool, &s.grep_subdir, false, true},
        {"grep/pellackkey", Kind::Bool, &s.grep_pellackkey, false, false},
        {"newfile/codeset", Kind::Int, &s.newfile_codeset, 1, true},
        // The option dialog edits it, so it is written as well.
        {"newfile/detectsize", Kind::Int, &s.newfile_detectsize, 2048, true},
        {"newfile/lb", Kind::Int, &s.newfile_lb, 2, true},
        {"newfile/bom", Kind::Bool, &s.newfile_bom, false, true},
        {"geometry", Kind::Bytes, &s.geometry, QByteArray(), true},
        {"layoutdata", Kind::Bytes, &s.layoutdata, QByteArray(), true},
        {"layouttoolbar", Kind::Bytes, &s.layouttoolbar, QByteArray(), true},
        {"layoutsplitter", Kind::Bytes, &s.layoutsplitter, QByteArray(), true},
        {"history", Kind::StringList, &s.history, QStringList(), true},
        {"mojihist", Kind::StringList, &s.mojihist, QStringList(), true},
        {"swaphist", Kind::StringList, &s.swaphist, QStringList(), false},
        {"keyhistory", Kind::StringList, &s.keyhistory, QStringList(), true},
        {"maxfhist", Kind::Int, &s.maxfhist, 100, true},
        {"cols/init", Kind::Int64, &s.cols_init, 1, true},
        {"cols/add", Kind::Double, &s.cols_add, 1.0, true},
        {"cols/step", Kind::Int64, &s.cols_step, 1, true},
        {"cols/keta", Kind::Int, &s.cols_keta, 2, true},
        {"cols/zero", Kind::Bool, &s.cols_zero, false, true},
        {"cmp_ctrlSPC", Kind::Bool, &s.cmp_ctrlSPC, false, true},
        {"cmp_ctrlTab", Kind::Bool, &s.cmp_ctrlTab, true, true},
        {"cmp_ctrlE", Kind::Bool, &s.cmp_ctrlE, false, true},
        {"chk_format", Kind::Bool, &s.chk_format, false, true},
        {"word", Kind::Bool, &s.word, false, true},
        {"chk_scrollcenter", Kind::Bool, &s.chk_scrollcenter, false, true},
        {"chk_filehistory", Kind::Bool, &s.chk_filehistory, true, true},
        {"replace/regexp", Kind::Bool, &s.replace_regexp, false, true},
        {"replace/word", Kind::Bool, &s.replace_word, false, true},
        {"replace/case", Kind::Bool, &s.replace_case, true, true},
        {"find/case", Kind::Bool, &s.find_case, true, true},
        {"find/word", Kind::Bool, &s.find_word, false, true},
        {"find/regexp", Kind::Bool, &s.find_regexp, false, true},
        {"replace/top", Kind::Bool, &s.replace_top, false, true},
        {"tabcr", Kind::Bool, &s.tabcr, true, true},
        {"zenspc", Kind::Bool, &s.zenspc, true, true},
        {"cols/chk_loop", Kind::Bool, &s.cols_chk_loop, false, true},
        {"cursorback", Kind::Bool, &s.cursorback, false, true},
        {"chk_linenumber", Kind::Bool, &s.chk_linenumber, true, true},
        {"chk_unicode", Kind::Bool, &s.chk_unicode, false, true},
        {"chk_emptyline", Kind::Bool, &s.chk_emptyline, true, true},
        {"chk_complete", Kind::Bool, &s.chk_complete, false, true},
        {"chk_column", Kind::Bool, &s.chk_column, true, true},
        {"chk_lfformat", Kind::Bool, &s.chk_lfformat, false, true},
        {"jumpline", Kind::Int, &s.jumpline, 1, true},
        {"backno", Kind::Bool, &s.backno, true, true},
        {"backuppath", Kind::String, &s.backuppath, QString(), true},
        {"defaultpath", Kind::String, &s.defaultpath, QString(), true},
        // cursorPix, nocolumn, tabfont and backupcnt: edited in the option dialog.
        {"cursorPix", Kind::Int, &s.cursorPix, 3, true},
        {"excusiondir", Kind::StringList, &s.excusiondir, QStringList(), true},
        {"excusionfile", Kind::StringList, &s.excusionfile, QStringList(), true},
        {"nocolumn", Kind::Bool, &s.nocolumn, false, true},
        {"tabfont", Kind::Int, &s.tabfont, 0, true},
        {"backupcnt", Kind::Int, &s.backupcnt, 3, true},
        {"pathhistory", Kind::StringList, &s.pathhistory, QStringList(), true},
        {"update/baseurl", Kind::String, &s.update_baseurl, QString(), true},
    };
}

static std::vector<ColorBinding> colorBindings(AppSettings &s)
{
    return {
        {"color/backcolor", &s.color_backcolor, QColor(10, 27, 52), true},
        {"color/forecolor", &s.color_forecolor, QColor(255, 255, 255), true},
        {"color/hlbackcolor", &s.color_hlbackcolor, QColor(70, 130, 180), true},
        {"color/hlforecolor", &s.color_hlforecolor, QColor(255, 255, 255), true},
        {"color/colscolor", &s.color_colscolor, QColor(), true},
        {"color/cursorcolor", &s.color_cursorcolor, QColor(255, 255, 51), true},
        {"color/findcolor1", &s.color_findcolor1, QColor(255, 0, 0), true},
        {"color/findcolor2", &s.color_findcolor2, QColor(255, 0, 68), true},
        {"color/reteralcolor", &s.color_reteralcolor, QColor(255, 255, 127), true},
        {"color/reservecolor", &s.color_reservecolor, QColor(0, 255, 255), true},
        {"color/keywordcolor", &s.color_keywordcolor, QColor(255, 204, 170), true},
        {"color/lnumbackcolor", &s.color_lnumbackcolor, QColor(83, 83, 83), true},
        {"color/lnumforecolor", &s.color_lnumforecolor, QColor(170, 255, 127), true},
        {"color/commentcolor", &s.color_commentcolor, QColor(119, 119, 187), true},
        {"color/valuecolor", &s.color_valuecolor, QColor(255, 255, 0), true},
        {"color/boxcolor", &s.color_boxcolor, QColor(140, 0, 0), true},
        {"color/classcolor", &s.color_classcolor, QColor(), true},
        {"color/ctrlcolor", &s.color_ctrlcolor, QColor(126, 255, 245), true},
        {"color/fnamecolor", &s.color_fnamecolor, QColor(QStringLiteral("yellow")), true},
        {"color/header_backcolor", &s.color_header_backcolor, QColor(), true},
        {"color/editlockbackcolor", &s.color_editlockbackcolor, QColor(20, 32, 20), false},
        {"color/readonlybackcolor", &s.color_readonlybackcolor, QColor(10, 42, 10), false},
        {"palette/Window", &s.palette_Window, QColor(53, 53, 53), true},
        {"palette/WindowText", &s.palette_WindowText, QColor(255, 255, 255), true},
        {"palette/Base", &s.palette_Base, QColor(25, 25, 25), true},
        {"palette/AlternateBase", &s.palette_AlternateBase, QColor(53, 53, 53), true},
        {"palette/ToolTipBase", &s.palette_ToolTipBase, QColor(255, 255, 255), true},
        {"palette/ToolTipText", &s.palette_ToolTipText, QColor(0, 0, 0), true},   // readable on the white tip
        {"palette/Text", &s.palette_Text, QColor(255, 255, 255), true},
        {"palette/Button", &s.palette_Button, QColor(53, 53, 53), true},
        {"palette/ButtonText", &s.palette_ButtonText, QColor(255, 255, 255), true},
        {"palette/BrightText", &s.palette_BrightText, QColor(255, 0, 0), true},
        {"palette/Link", &s.palette_Link, QColor(42, 130, 218), true},
        {"palette/Highlight", &s.palette_Highlight, QColor(42, 130, 218), true},
        {"palette/HighlightedText", &s.palette_HighlightedText, QColor(0, 0, 0), true},
    };
}

static std::vector<FontBinding> fontBindings(AppSettings &s)
{
    return {
        {"font/text", &s.textFont, "VL Gothic", 14, true},
        {"font/inp", &s.inpFont, "VL PGothic", 9, true},
        {"font/print", &s.printFont, "VL Gothic", 8, false},
        {"font/grep", &s.grepFont, "VL Gothic", 12, false},
    };
}

void AppSettings::load(const QString &folder)
{
    QSettings ini(folder + QLatin1String(kIniName), QSettings::IniFormat);
    ini.setIniCodec("UTF-8");

    for (const Binding &b : bindings(*this)) {
        const QVariant v = ini.value(QLatin1String(b.key), b.def);
        switch (b.kind) {
        case Kind::Bool: *static_cast<bool *>(b.member) = v.toBool(); break;
        case Kind::Int: *static_cast<int *>(b.member) = v.toInt(); break;
        case Kind::Int64: *static_cast<qint64 *>(b.member) = v.toLongLong(); break;
        case Kind::Double: *static_cast<double *>(b.member) = v.toDouble(); break;
        case Kind::String: *static_cast<QString *>(b.member) = v.toString(); break;
        case Kind::StringList: *static_cast<QStringList *>(b.member) = v.toStringList(); break;
        case Kind::Point: *static_cast<QPoint *>(b.member) = v.toPoint(); break;
        case Kind::Size: *static_cast<QSize *>(b.member) = v.toSize(); break;
        case Kind::Bytes: *static_cast<QByteArray *>(b.member) = v.toByteArray(); break;
        }
    }
    // Their defaults are the values just loaded.
    newfile_codeset2 = ini.value(QStringLiteral("newfile/codeset2"), newfile_codeset).toInt();
    newfile_lb2 = ini.value(QStringLiteral("newfile/lb2"), newfile_lb).toInt();
    newfile_bom2 = ini.value(QStringLiteral("newfile/bom2"), newfile_bom).toBool();

    for (const MiscKey &m : miscKeys())
        miscValues[QLatin1String(m.key)] = convertLike(ini.value(QLatin1String(m.key), m.def), m.def);

    if (size.width() <= 600)
        size.setWidth(980);
    if (size.height() <= 400)
        size.setHeight(500);

    QStringList keys;
    for (const QString &k : qAsConst(keyhistory)) {
        if (!k.trimmed().isEmpty())
            keys << k;
    }
    keyhistory = keys;

    const QStringList oldHistory = ini.value(QStringLiteral("filehistory")).toStringList();
    if (!oldHistory.isEmpty()) {
        filehistory = oldHistory;
    } else {
        filehistory.clear();
        ini.beginGroup(QStringLiteral("FileHistory"));
        for (const QString &k : ini.childKeys())
            filehistory << ini.value(k).toString();
        ini.endGroup();
    }

    langlistNames.clear();
    // Column arithmetic divides by the tab width: 0 (also what an unreadable
    // number becomes) or a negative width from a damaged file crashed the
    // tab conversions. Such a width is the default one.
    if (tabcolm < 1 || tabcolm > kMaxTabColumns)
        tabcolm = 4;
    // A size limit of 0 (also what an unreadable number becomes) skipped
    // every file of a search as too large.
    if (bigsize < 1 || bigsize > kMaxBigSize)
        bigsize = 1;

    langlistValues.clear();
    ini.beginGroup(QStringLiteral("langlist"));
    for (const QString &k : ini.childKeys()) {
        langlistNames << k;
        langlistValues << ini.value(k).toString();
    }
    ini.endGroup();

    for (const FontBinding &f : fontBindings(*this)) {
        const QString p = QLatin1String(f.prefix);
        QFont font;
        font.setFamily(ini.value(p + QLatin1String("_family"), QString::fromUtf8(f.family)).toString());
        // A size no font can have (a damaged or hand-edited file) is the default one.
        const int size = ini.value(p + QLatin1String("_pointSize"), f.pointSize).toInt();
        font.setPointSize(size >= 1 && size <= kMaxPointSize ? size : f.pointSize);
        font.setWeight(ini.value(p + QLatin1String("_bold"), false).toBool() ? 75 : 50);
        *f.member = font;
    }
    inpFontLoaded = inpFont;

    // Colours are this program's own: what the option dialog stored here
    // wins. A key missing here (a first start) comes from a sibling
    // program's settings, so that the family of programs shares one look.
    QString colorFile = folder + QLatin1String("dorvith.ini");
    if (!QFileInfo::exists(colorFile))
        colorFile = folder + QLatin1String("pellack.ini");
    const bool haveColorFile = QFileInfo::exists(colorFile);
    QSettings colors(colorFile, QSettings::IniFormat);
    colors.setIniCodec("UTF-8");
    for (const ColorBinding &c : colorBindings(*this)) {
        const QString key = QLatin1String(c.key);
        if (!c.def.isValid()) {
            // Keys without a default are written as black while unset.
            const QString name = ini.value(key).toString();
            *c.member = (name.isEmpty() || name == QLatin1String(kUnsetColor)) ? QColor() : QColor(name);
            continue;
        }
        QString name = c.def.name();
        if (ini.contains(key))
            name = ini.value(key).toString();
        else if (haveColorFile)
            name = colors.value(key, name).toString();
        c.member->setNamedColor(name);
        if (!c.member->isValid())
            *c.member = c.def;   // not a colour (a damaged or hand-edited file)
    }
}

bool AppSettings::save(const QString &folder)
{
    const QString path = folder + QLatin1String(kIniName);
    // A backup that failed is reported but does not keep today's settings
    // from being written.
    const bool backedUp = backupIniFile(path, backupcnt);

    // QSettings replaces its file through a temporary one, but after a write
    // cut short (a full disk) it still renames the cut-off file into place and
    // reports no error. So it writes a copy in a scratch folder beside the
    // file, and the copy is read back before it replaces the settings file.
    QTemporaryDir scratch(path + QLatin1String(".XXXXXX"));
    if (!scratch.isValid()) {
        qCWarning(lcSettings) << "Settings not written to" << path << scratch.errorString();
        return false;
    }
    const QString written = scratch.filePath(QLatin1String(kIniName));
    // The copy keeps the keys and sections this record does not know.
    QString error;
    if (QFileInfo::exists(path) && !copyWhole(path, written, &error)) {
        qCWarning(lcSettings) << "Settings not written to" << path << error;
        return false;
    }
    QStringList keys;
    {
        QSettings ini(written, QSettings::IniFormat);
        ini.setIniCodec("UTF-8");
        for (const Binding &b : bindings(*this)) {
            if (!b.saved)
                continue;
            QVariant v;
            switch (b.kind) {
            case Kind::Bool: v = *static_cast<bool *>(b.member); break;
            case Kind::Int: v = *static_cast<int *>(b.member); break;
            case Kind::Int64: v = *static_cast<qint64 *>(b.member); break;
            case Kind::Double: v = *static_cast<double *>(b.member); break;
            case Kind::String: v = *static_cast<QString *>(b.member); break;
            case Kind::StringList: v = *static_cast<QStringList *>(b.member); break;
            case Kind::Point: v = *static_cast<QPoint *>(b.member); break;
            case Kind::Size: v = *static_cast<QSize *>(b.member); break;
            case Kind::Bytes: v = *static_cast<QByteArray *>(b.member); break;
            }
            ini.setValue(QLatin1String(b.key), v);
        }
        ini.setValue(QStringLiteral("newfile/codeset2"), newfile_codeset2);
        ini.setValue(QStringLiteral("newfile/lb2"), newfile_lb2);
        ini.setValue(QStringLiteral("newfile/bom2"), newfile_bom2);

        for (const MiscKey &m : miscKeys()) {
            if (m.saved)
                ini.setValue(QLatin1String(m.key), miscValues.value(QLatin1String(m.key), m.def));
        }
        for (const ColorBinding &c : colorBindings(*this)) {
            if (c.saved)
                ini.setValue(QLatin1String(c.key), c.member->isValid() ? c.member->name() : QLatin1String(kUnsetColor));
        }
        for (const FontBinding &f : fontBindings(*this)) {
            if (!f.saved)
                continue;
            const QString p = QLatin1String(f.prefix);
            ini.setValue(p + QLatin1String("_family"), f.member->family());
            ini.setValue(p + QLatin1String("_pointSize"), f.member->pointSize());
            ini.setValue(p + QLatin1String("_bold"), f.member->weight() > 57);
        }

        ini.remove(QStringLiteral("filehistory"));
        ini.remove(QStringLiteral("FileHistory"));
        for (int i = 0; i < filehistory.size(); ++i)
            ini.setValue(fileHistoryKey(i), filehistory.at(i));
        ini.sync();
        // (A FormatError only says the old file was malformed; it is written.)
        if (ini.status() == QSettings::AccessError) {
            qCWarning(lcSettings) << "Settings not written to" << path << "status" << ini.status();
            return false;
        }
        keys = ini.allKeys();
    }
    // Read back under another name: QSettings would answer from its cache.
    const QString check = scratch.filePath(QStringLiteral("check.ini"));
    if (!QFile::rename(written, check) || !holdsAllKeys(check, keys)) {
        qCWarning(lcSettings) << "Settings not written to" << path << "the write was cut short";
        return false;
    }
    return rewriteWithBom(check, path) && backedUp;
}

bool AppSettings::backupIniFile(const QString &iniPath, int generations)
{
    const QString today = QDate::currentDate().toString(QLatin1String(kDayFormat));
    const QFileInfo ini(iniPath);
    const QString fileDay = ini.exists() ? ini.lastModified().toString(QLatin1String(kDayFormat)) : QString();
    if (fileDay == today)
        return true;
    const QString bak1Path = iniPath + QLatin1String(".bak1");
    const QFileInfo bak1(bak1Path);
    if (bak1.exists() && bak1.lastModified().toString(QLatin1String(kDayFormat)) == fileDay)
        return true;
    for (int n = generations; n >= 2; --n) {
        const QString newer = iniPath + QStringLiteral(".bak%1").arg(n);
        const QString older = iniPath + QStringLiteral(".bak%1").arg(n - 1);
        QFile newerFile(newer);
        if (newerFile.exists() && !newerFile.remove()) {
            qCWarning(lcSettings) << "Backup rotation: cannot remove" << newer << newerFile.errorString();
            return false;
        }
        QFile olderFile(older);
        if (olderFile.exists() && !olderFile.rename(newer)) {
            qCWarning(lcSettings) << "Backup rotation: cannot rename" << older << "to" << newer
                                  << olderFile.errorString();
            return false;
        }
    }
    // Nothing to keep yet; and with fewer than two generations .bak1, once
    // written, is never replaced.
    if (!ini.exists() || QFileInfo::exists(bak1Path))
        return true;
    QString error;
    if (!copyWhole(iniPath, bak1Path, &error)) {
        qCWarning(lcSettings) << "Backup: cannot copy" << iniPath << "to" << bak1Path << error;
        return false;
    }
    // The copy is stamped with the current time, but the rule above compares
    // the backup's day with the day of the content it holds: without the
    // original's time the next day's rotation would be skipped.
    QFile copy(bak1Path);
    if (!copy.open(QIODevice::ReadOnly)
        || !copy.setFileTime(ini.lastModified(), QFileDevice::FileModificationTime)) {
        qCWarning(lcSettings) << "Backup: cannot date" << bak1Path << copy.errorString();
        return false;
    }
    return true;
}

bool AppSettings::writeUtf8Bom(const QString &iniPath)
{
    return rewriteWithBom(iniPath, iniPath);
}
