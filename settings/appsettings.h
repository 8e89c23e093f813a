#pragma once

#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QLoggingCategory>
#include <QMap>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVariant>

Q_DECLARE_LOGGING_CATEGORY(lcSettings)

// The one process-wide settings record, filled from "torbalo.ini" in the
// program folder. A plain record without a lock: the GUI thread writes it,
// the search pool only reads it while a search runs.
// Members are named after their INI keys ("color/backcolor" -> color_backcolor).
class AppSettings
{
public:
    static AppSettings &instance();

    // folder is the program folder ending in "/".
    void load(const QString &folder);
    // False when a step failed (each one is logged); the file on disk is then
    // either the old one or the new one, never a cut-off one.
    bool save(const QString &folder);

    // Steps of save; false on a failure other than "nothing to do", which
    // is logged. writeUtf8Bom replaces the file only once the rewrite is whole.
    static bool backupIniFile(const QString &iniPath, int generations);
    static bool writeUtf8Bom(const QString &iniPath);
    // Key text of file-history entry i ("FileHistory/000").
    static QString fileHistoryKey(int i);

    // Value of a key that no Part acts on (see the misc table in the .cpp).
    QVariant misc(const QString &key) const { return miscValues.value(key); }
    void setMisc(const QString &key, const QVariant &v) { miscValues[key] = v; }

    QPoint pos;
    QPoint repDlgPos;
    QSize size;
    QSize textsize;
    int tabcolm = 0;
    int bigsize = 0;
    int codechksize = 0;
    QString editor_editor;
    QString editor_para;

    QColor color_backcolor;
    QColor color_forecolor;
    QColor color_hlbackcolor;
    QColor color_hlforecolor;
    QColor color_colscolor;
    QColor color_cursorcolor;
    QColor color_findcolor1;
    QColor color_findcolor2;
    QColor color_reteralcolor;
    QColor color_reservecolor;
    QColor color_keywordcolor;
    QColor color_lnumbackcolor;
    QColor color_lnumforecolor;
    QColor color_commentcolor;
    QColor color_valuecolor;
    QColor color_boxcolor;
    QColor color_classcolor;
    QColor color_ctrlcolor;
    QColor color_fnamecolor;
    QColor color_header_backcolor;
    QColor color_editlockbackcolor;
    QColor color_readonlybackcolor;

    QColor palette_Window;
    QColor palette_WindowText;
    QColor palette_Base;
    QColor palette_AlternateBase;
    QColor palette_ToolTipBase;
    QColor palette_ToolTipText;
    QColor palette_Text;
    QColor palette_Button;
    QColor palette_ButtonText;
    QColor palette_BrightText;
    QColor palette_Link;
    QColor palette_Highlight;
    QColor palette_HighlightedText;

    QSize grepsize;
    QFont grepFont;
    bool grep_case = false;
    bool grep_subdir = false;
    bool grep_pellackkey = false;

    int newfile_codeset = 0;
    int newfile_detectsize = 0;
    int newfile_lb = 0;
    bool newfile_bom = false;
    int newfile_codeset2 = 0;
    int newfile_lb2 = 0;
    bool newfile_bom2 = false;

    QFont textFont;
    QFont inpFontLoaded;   // filled by load, never saved
    QFont inpFont;         // the input font the window and dialogs use; saved
    QFont printFont;

    QByteArray geometry;
    QByteArray layoutdata;
    QByteArray layouttoolbar;
    QByteArray layoutsplitter;

    QStringList history;
    QStringList mojihist;
    QStringList swaphist;
    QStringList keyhistory;
    QStringList filehistory;
    int maxfhist = 0;

    qint64 cols_init = 0;   // sequence numbers take twelve digits
    double cols_add = 0.0;
    qint64 cols_step = 0;
    int cols_keta = 0;
    bool cols_zero = false;
    bool cmp_ctrlSPC = false;
    bool cmp_ctrlTab = false;
    bool cmp_ctrlE = false;
    bool chk_format = false;
    bool word = false;
    bool chk_scrollcenter = false;
    bool chk_filehistory = false;
    bool replace_regexp = false;
    bool replace_word = false;
    bool replace_case = false;
    bool find_case = false;
    bool find_word = false;
    bool find_regexp = false;
    bool replace_top = false;
    bool tabcr = false;
    bool zenspc = false;
    bool cols_chk_loop = false;
    bool cursorback = false;
    bool chk_linenumber = false;
    bool chk_unicode = false;
    bool chk_emptyline = false;
    bool chk_complete = false;
    bool chk_column = false;
    bool chk_lfformat = false;
    int jumpline = 0;
    bool backno = false;
    QString backuppath;
    QString defaultpath;
    int cursorPix = 0;
    QStringList excusiondir;
    QStringList excusionfile;
    bool nocolumn = false;
    int tabfont = 0;
    int backupcnt = 0;
    QStringList pathhistory;
    // Base address of the update server; empty turns the version check off.
    QString update_baseurl;

    // group langlist: index-aligned language names and "/"-separated suffixes
    QStringList langlistNames;
    QStringList langlistValues;

    // Never stored: copied from the search form at each search start, and
    // a flag of the option dialog.
    bool oneHitPerFile = false;
    bool optionChanged = false;

private:
    AppSettings() = default;
    AppSettings(const AppSettings &) = delete;
    AppSettings &operator=(const AppSettings &) = delete;

    QMap<QString, QVariant> miscValues;
};
