/*
 * Runs the option command of a real main window and checks that what is entered in the dialog
 * arrives in torbalo.ini, in the AppSettings record, in open editors and in the search. A typical
 * test queues steps on a ModalDriver, then calls runOptions(), which triggers the menu action; the
 * steps fill in controls and press OK, and reloadSettings() imitates a restart before values are
 * compared. Tests about the form itself build an optionDialog directly, without a window or
 * driver. The tests share the AppSettings singleton and the ini file beside the test program, so
 * init() puts both back before a test runs.
 */
#include "app/mainwindow.h"
#include "dialogs/optiondialog.h"
#include "editor/codeedit.h"
#include "settings/appsettings.h"
#include "settings/searchsettings.h"
#include "modaldriver.h"

#include <QAction>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

namespace {

// Looks the widget up by type and object name through the whole tree below w. QVERIFY cannot be
// used here because it expands to a plain return, which a function returning a pointer does not
// allow; a wrong name is therefore reported as a warning, and the caller gets nullptr. Callers
// that use the result at once rely on the name being present in the form.
template <typename T> T *child(QWidget *w, const QString &name)
{
    T *found = w->findChild<T *>(name);
    if (!found)
        qWarning() << "no child" << name << "in" << w->objectName();
    return found;
}

// Gives the control of that name the value, whatever kind of control it is.
void setControl(QWidget *dialog, const QString &name, const QVariant &value)
{
    // Looked up as a plain QWidget, so that the casts below can pick the setter from the actual
    // class. A combo box takes an index, not a text. A spin box clamps to its range without
    // complaint, so a test value outside the limits listed in numbersStayInRange_data() would be
    // changed before it is stored.
    QWidget *control = child<QWidget>(dialog, name);
    QVERIFY(control);
    if (auto *spin = qobject_cast<QSpinBox *>(control))
        spin->setValue(value.toInt());
    else if (auto *check = qobject_cast<QAbstractButton *>(control))
        check->setChecked(value.toBool());
    else if (auto *edit = qobject_cast<QLineEdit *>(control))
        edit->setText(value.toString());
    else if (auto *combo = qobject_cast<QComboBox *>(control))
        combo->setCurrentIndex(value.toInt());
    else
        QFAIL(qPrintable(name));
}

// A button press that opens another modal dialog must come after the
// step that makes it has returned.
// The contrast ratio of two colours as WCAG defines it (1 to 21).
double contrast(const QColor &a, const QColor &b)
{
    // Relative luminance: each channel (0 to 1) is made linear, then weighted. The three weights
    // add up to 1, so white gives 1 and black gives 0.
    auto luminance = [](const QColor &c) {
        auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    // Taking the larger value as numerator makes the order of the arguments irrelevant and the
    // result at least 1. White against black gives (1 + 0.05) / (0 + 0.05) = 21; two equal colours
    // give 1.
    const double la = luminance(a), lb = luminance(b);
    return (qMax(la, lb) + 0.05) / (qMin(la, lb) + 0.05);
}

// Queues the click with a zero timer, so it runs from the event loop and not inside the calling
// step. Clicked directly, a button that opens a modal dialog would keep the step on the stack
// until that dialog closed, while closing it is the job of the next step. The QPointer becomes
// null if the button is destroyed before the timer fires, and the click is then dropped.
void clickLater(QWidget *dialog, const QString &name)
{
    QPointer<QAbstractButton> button = child<QAbstractButton>(dialog, name);
    QTimer::singleShot(0, [button] {
        if (button)
            button->click();
    });
}

// Finds OK through the button box, as standard buttons are known by role and not by a name in the
// form. The click is queued as in clickLater(), because accepting the dialog may bring up a
// message box that needs a step of its own. Values set earlier in the same step are in place by
// the time it fires.
void pressOk(QWidget *dialog)
{
    QPointer<QAbstractButton> ok = child<QDialogButtonBox>(dialog, QStringLiteral("buttonBox"))->button(QDialogButtonBox::Ok);
    QTimer::singleShot(0, [ok] {
        if (ok)
            ok->click();
    });
}

// Builds the step that answers a colour chooser. The colour is captured by value, since the step
// runs long after the call that made it has returned. It must be made current before accept(),
// which takes the current colour as the selected one.
ModalDriver::Step chooseColor(const QColor &color)
{
    return [color](QWidget *modal) {
        auto *dialog = qobject_cast<QColorDialog *>(modal);
        QVERIFY(dialog);
        dialog->setCurrentColor(color);
        dialog->accept();
    };
}

// The stored value of a key, as the settings record holds it after a load.
QVariant stored(const QString &key)
{
    const AppSettings &s = AppSettings::instance();
    // Built afresh on each call, so it reflects the record at that moment; call reloadSettings()
    // first if the value is to prove something about the file. The keys are labels for the data
    // rows: "completion key", for one, combines three flags. With Ctrl+Tab and Ctrl+Space both on
    // it yields "Ctrl+Tab". Bold is reduced to a bool by testing for a weight above 57.
    const QMap<QString, QVariant> values = {
        {QStringLiteral("font/inp_pointSize"), s.inpFont.pointSize()},
        {QStringLiteral("font/inp_bold"), s.inpFont.weight() > 57},
        {QStringLiteral("font/text_pointSize"), s.textFont.pointSize()},
        {QStringLiteral("font/text_bold"), s.textFont.weight() > 57},
        {QStringLiteral("tabcolm"), s.tabcolm},
        {QStringLiteral("tabcr"), s.tabcr},
        {QStringLiteral("cursorback"), s.cursorback},
        {QStringLiteral("chk_linenumber"), s.chk_linenumber},
        {QStringLiteral("chk_unicode"), s.chk_unicode},
        {QStringLiteral("chk_emptyline"), s.chk_emptyline},
        {QStringLiteral("chk_filehistory"), s.chk_filehistory},
        {QStringLiteral("maxfhist"), s.maxfhist},
        {QStringLiteral("chk_scrollcenter"), s.chk_scrollcenter},
        {QStringLiteral("chk_lfformat"), s.chk_lfformat},
        {QStringLiteral("newfile/codeset"), s.newfile_codeset},
        {QStringLiteral("newfile/codeset2"), s.newfile_codeset2},
        {QStringLiteral("newfile/lb"), s.newfile_lb},
        {QStringLiteral("newfile/bom"), s.newfile_bom},
        {QStringLiteral("defaultpath"), s.defaultpath},
        {QStringLiteral("codechksize"), s.codechksize},
        {QStringLiteral("bigsize"), s.bigsize},
        {QStringLiteral("grep/case"), s.grep_case},
        {QStringLiteral("grep/subdir"), s.grep_subdir},
        {QStringLiteral("excusiondir"), s.excusiondir},
        {QStringLiteral("excusionfile"), s.excusionfile},
        {QStringLiteral("backno"), s.backno},
        {QStringLiteral("backuppath"), s.backuppath},
        {QStringLiteral("editor/editor"), s.editor_editor},
        {QStringLiteral("editor/editor_para"), s.editor_para},
        {QStringLiteral("zenspc"), s.zenspc},
        {QStringLiteral("tabfont"), s.tabfont},
        {QStringLiteral("cursorPix"), s.cursorPix},
        {QStringLiteral("nocolumn"), s.nocolumn},
        {QStringLiteral("chk_column"), s.chk_column},
        {QStringLiteral("chk_complete"), s.chk_complete},
        // The key the editor takes: the first switched on, in this order.
        {QStringLiteral("completion key"), s.cmp_ctrlE     ? QStringLiteral("Ctrl+E")
                                            : s.cmp_ctrlTab ? QStringLiteral("Ctrl+Tab")
                                            : s.cmp_ctrlSPC ? QStringLiteral("Ctrl+Space")
                                                            : QString()},
        {QStringLiteral("newfile/detectsize"), s.newfile_detectsize},
        {QStringLiteral("word"), s.word},
        {QStringLiteral("backupcnt"), s.backupcnt},
    };
    // An unknown key gives an invalid QVariant, which matches none of the expected values in the
    // table; the warning tells a mistyped key apart from an option that was not saved.
    if (!values.contains(key))
        qWarning() << "unknown key" << key;
    return values.value(key);
}

} // namespace

// Qt Test runs the private slots as tests, pairing a function with its _data() table by name. All
// of them work on one settings singleton and one ini file in the program's folder, so two runs
// from the same folder at the same time would disturb each other.
class TestOptionDialog : public QObject
{
    Q_OBJECT

private:
    // Folder of the test program, ending in a slash because file names are appended to it
    // directly. Set once in initTestCase(), before init() first needs it.
    QString appdir;
    // A folder without a settings file; loading from it gives the defaults. Nothing may be put in
    // it, or reloadSettings() would no longer start from a known state.
    QTemporaryDir empty;

    // Settings as at a first start.
    void resetSettings()
    {
        // The trailing star also catches files whose names go on after "torbalo.ini", such as
        // copies kept beside it. They have to go before load(), or the values saved by the
        // preceding test would be read back as the starting state.
        for (const QString &name : QDir(appdir).entryList({QStringLiteral("torbalo.ini*")}))
            QFile::remove(appdir + name);
        AppSettings::instance().load(appdir);
    }

    // What a restart sees: the defaults, then the file the window saved.
    void reloadSettings()
    {
        // The record is a singleton and still holds what the dialog put there. Loading the
        // defaults over it first means that an option missing from the file shows up as its
        // default, instead of passing because of the value left in memory.
        AppSettings::instance().load(empty.path() + QLatin1Char('/'));
        AppSettings::instance().load(appdir);
    }

    // Runs the option command from its menu action until every step is done.
    static void runOptions(MainWindow &w, ModalDriver &driver)
    {
        // The steps must be queued on the driver before this call, since the command opens a modal
        // dialog that nobody else would close. The action is looked up anew each time, because
        // pressing OK replaces the window's actions.
        auto *act = w.findChild<QAction *>(QStringLiteral("actOption"));
        QVERIFY(act);
        QVERIFY(act->isEnabled());
        act->trigger();
        // Waits up to 5 seconds for the queue to empty, which covers a command that runs inside
        // trigger() as well as one that starts later from the event loop. A failed check leaves
        // this helper only; the calling test carries on with its next line.
        QVERIFY(QTest::qWaitFor([&] { return driver.pending() == 0; }, 5000));
    }

private slots:
    void initTestCase()
    {
        appdir = QCoreApplication::applicationDirPath() + QLatin1Char('/');
    }
    // Qt Test calls this before each test function and again before each data row, so a row never
    // sees what the row before it stored.
    void init() { resetSettings(); }

    // One row per option: the control, the value entered, the label that stored() knows and the
    // value expected after a restart. The two values differ where the dialog converts its input. A
    // new row needs a value other than the default, because reloadSettings() starts from the
    // defaults and an option that was never saved would match them too.
    void optionReachesSettings_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("expected");
        const auto row = [](const char *name, const char *control, const QVariant &value, const char *key,
                            const QVariant &expected) {
            QTest::newRow(name) << QString::fromLatin1(control) << value << QString::fromLatin1(key) << expected;
        };
        row("input size", "fontsize1", 12, "font/inp_pointSize", 12);
        row("input bold", "ckbox1", true, "font/inp_bold", true);
        row("editor size", "fontsize3", 20, "font/text_pointSize", 20);
        row("editor bold", "ckbox3", true, "font/text_bold", true);
        row("tab", "tabcolm", 8, "tabcolm", 8);
        row("tabcr", "chk_tabcr", false, "tabcr", false);
        row("cursorback", "chk_cursorback", true, "cursorback", true);
        row("linenumber", "chk_linenumber", false, "chk_linenumber", false);
        row("unicode", "chk_unicode", true, "chk_unicode", true);
        row("emptyline", "chk_emptyline", false, "chk_emptyline", false);
        row("filehistory", "chk_filehistory", false, "chk_filehistory", false);
        row("maxfhist", "maxfhist", 50, "maxfhist", 50);
        row("scrollcenter", "chk_scrollcenter", true, "chk_scrollcenter", true);
        row("lfformat", "chk_lfformat", true, "chk_lfformat", true);
        // New documents read the first set of keys: both are written.
        row("codeset", "cb_codeset", 3, "newfile/codeset", 4);
        // The stored number is one above the combo index: index 3 is kept as 4, and index 5 as 6.
        // The two rows look at different keys because one choice has to fill both.
        row("codeset2", "cb_codeset", 5, "newfile/codeset2", 6);
        row("line break", "cb_crlf", 1, "newfile/lb", 1);
        row("bom", "chkBom", true, "newfile/bom", true);
        row("default path", "le_defaultpath", "C:\\work\\src", "defaultpath", "C:/work/src");
        row("code check", "codechksize", 16384, "codechksize", 16384);
        row("size limit", "bigsize", 7, "bigsize", 7);
        row("search case", "chk_case", true, "grep/case", true);
        row("search subdir", "chk_subdir", true, "grep/subdir", true);
        row("exclude dirs", "le_excusiondir", "CVS, .git", "excusiondir", QStringList({"CVS", ".git"}));
        // A comma separates entries only when a space follows it. "bak, , x,y" therefore gives
        // "bak", an empty piece that is left out, and "x,y" as one entry.
        row("exclude comma", "le_excusionfile", "bak, , x,y", "excusionfile", QStringList({"bak", "x,y"}));
        row("numbered backups", "chk_backno", false, "backno", false);
        row("backup folder", "le_backpath", "back\\up", "backuppath", "backup");
        row("editor", "le_editor", "/usr/bin/gedit", "editor/editor", "/usr/bin/gedit");
        row("editor parameters", "le_editor_para", "+%l %f", "editor/editor_para", "+%l %f");
        // Options the editor and the search read that had no control at all.
        row("wide space mark", "chk_zenspc", false, "zenspc", false);
        row("tab mark", "cb_tabfont", 2, "tabfont", 2);
        row("caret width", "cursorPix", 5, "cursorPix", 5);
        row("column as characters", "chk_nocolumn", true, "nocolumn", true);
        row("jump to line start", "chk_column", false, "chk_column", false);
        row("completion", "chk_complete", true, "chk_complete", true);
        row("completion Ctrl+E", "cmp_ctrlE", true, "completion key", "Ctrl+E");
        row("completion Ctrl+Space", "cmp_ctrlSPC", true, "completion key", "Ctrl+Space");
        row("detect size", "detectsize", 4096, "newfile/detectsize", 4096);
        row("result whole words", "chk_resultword", true, "word", true);
        row("settings backups", "backupcnt", 5, "backupcnt", 5);
    }
    void optionReachesSettings()
    {
        QFETCH(QString, control);
        QFETCH(QVariant, value);
        QFETCH(QString, key);
        QFETCH(QVariant, expected);
        {
            MainWindow w{QString(), QString()};
            ModalDriver driver;
            // The step captures locals by reference, which works because runOptions() returns
            // after the queue is empty or the wait has run out, with those locals still in scope.
            // Checking the object name first makes a wrong dialog fail before anything is set on
            // it.
            driver.then([&](QWidget *dialog) {
                QCOMPARE(dialog->objectName(), QStringLiteral("optionDialog"));
                setControl(dialog, control, value);
                pressOk(dialog);
            });
            runOptions(w, driver);
            // Saved at once, not only when the window goes.
            reloadSettings();
            // The window is still alive at this point, so the value can only have come from a save
            // made by the option command itself, not from one made while closing.
            QCOMPARE(stored(key), expected);
        }
        // Shown again as stored when the dialog opens next.
        optionDialog again;
        // The fresh dialog is compared with the value entered, not with the stored one, so the
        // conversion has to work in both directions: code set index 3 is stored as 4 and must be
        // shown as index 3 again. Text fields match none of the branches and are not compared.
        QWidget *shown = child<QWidget>(&again, control);
        if (auto *spin = qobject_cast<QSpinBox *>(shown))
            QCOMPARE(spin->value(), value.toInt());
        else if (auto *check = qobject_cast<QAbstractButton *>(shown))
            QCOMPARE(check->isChecked(), value.toBool());
        else if (auto *combo = qobject_cast<QComboBox *>(shown))
            QCOMPARE(combo->currentIndex(), value.toInt());
    }

    // Numbers beyond these made the window unusable or the search useless.
    void numbersStayInRange_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<int>("minimum");
        QTest::addColumn<int>("maximum");
        QTest::addColumn<int>("step");
        QTest::newRow("input font") << "fontsize1" << 9 << 14 << 1;
        QTest::newRow("editor font") << "fontsize3" << 9 << 24 << 1;
        QTest::newRow("tab") << "tabcolm" << 2 << 12 << 1;
        QTest::newRow("history") << "maxfhist" << 10 << 200 << 10;
        QTest::newRow("code check") << "codechksize" << 4096 << 65537 << 1024;
        QTest::newRow("size limit") << "bigsize" << 1 << 99 << 1;
        QTest::newRow("caret width") << "cursorPix" << 1 << 8 << 1;
        QTest::newRow("detect size") << "detectsize" << 0 << 65536 << 512;
        QTest::newRow("settings backups") << "backupcnt" << 1 << 10 << 1;
    }
    // Reads the limits from the spin boxes of a dialog that is never shown. They matter beyond the
    // form, since the spin box is what holds typed numbers within bounds before they are stored.
    void numbersStayInRange()
    {
        QFETCH(QString, control);
        QFETCH(int, minimum);
        QFETCH(int, maximum);
        QFETCH(int, step);
        optionDialog dialog;
        auto *spin = child<QSpinBox>(&dialog, control);
        QVERIFY(spin);
        QCOMPARE(spin->minimum(), minimum);
        QCOMPARE(spin->maximum(), maximum);
        QCOMPARE(spin->singleStep(), step);
    }

    void optionTakesEffectInEditors_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<int>("value");
        QTest::newRow("tab width") << "tabcolm" << 8;
        QTest::newRow("caret width") << "cursorPix" << 6;
    }
    // A changed caret width or tab size reached no editor until a restart.
    void optionTakesEffectInEditors()
    {
        // No reload and no second window here: the three editors already open when the dialog is
        // accepted must have changed.
        QFETCH(QString, control);
        QFETCH(int, value);
        MainWindow w{QString(), QString()};
        ModalDriver driver;
        driver.then([&](QWidget *dialog) {
            setControl(dialog, control, value);
            pressOk(dialog);
        });
        runOptions(w, driver);
        for (CodeEdit *editor : {w.patternEditor(), w.previewEditor(), w.resultsEditor()}) {
            if (control == QLatin1String("cursorPix")) {
                QCOMPARE(editor->cursorWidth(), value);
            } else {
                // The tab option counts characters while the editor wants a distance, so the width
                // of a space is measured in that editor's own font; the editors need not share
                // one. With a space 7.5 wide, a setting of 8 means a distance of 60.
                const qreal space = QFontMetricsF(editor->font()).horizontalAdvance(QLatin1Char(' '));
                QCOMPARE(editor->tabStopDistance(), space * value);
            }
        }
    }

    // Only one completion key works; switching completion off disables the choice.
    void completionKeysAreOneChoice()
    {
        AppSettings &s = AppSettings::instance();
        s.chk_complete = false;
        s.cmp_ctrlE = false;
        // Two keys are switched on at once, a state that radio buttons cannot show. The dialog has
        // to settle on Ctrl+Tab, the same order of preference that stored() uses.
        s.cmp_ctrlTab = true;
        s.cmp_ctrlSPC = true;
        optionDialog dialog;
        auto *e = child<QRadioButton>(&dialog, QStringLiteral("cmp_ctrlE"));
        auto *tab = child<QRadioButton>(&dialog, QStringLiteral("cmp_ctrlTab"));
        auto *space = child<QRadioButton>(&dialog, QStringLiteral("cmp_ctrlSPC"));
        QVERIFY(e && tab && space);
        QVERIFY(tab->isChecked());
        QVERIFY(!space->isChecked());
        // The choice remains visible as checked while it is disabled, so switching completion on
        // again brings back the earlier key.
        QVERIFY(!tab->isEnabled());
        child<QCheckBox>(&dialog, QStringLiteral("chk_complete"))->setChecked(true);
        QVERIFY(tab->isEnabled());
        e->setChecked(true);
        QVERIFY(!tab->isChecked());
    }

    void keywordColourSurvivesRestart()
    {
        const QColor chosen(200, 100, 50);
        {
            MainWindow w{QString(), QString()};
            ModalDriver driver;
            // Three steps for two dialogs: the option dialog becomes the active modal again once
            // the colour chooser closes, and that takes a step of its own, in which OK is pressed.
            driver.then([](QWidget *dialog) { clickLater(dialog, QStringLiteral("pb_c19")); })
                .then(chooseColor(chosen))
                .then([](QWidget *dialog) { pressOk(dialog); });
            runOptions(w, driver);
        }
        reloadSettings();
        QCOMPARE(AppSettings::instance().color_keywordcolor, chosen);
    }

    // An empty exclusion field was stored as one empty entry.
    void emptyExclusionListIsNoEntries()
    {
        // Both lists start with an entry, so that ending up empty proves that clearing the fields
        // was stored. Otherwise the test would also pass if the dialog had written nothing.
        AppSettings::instance().excusiondir = QStringList{QStringLiteral("CVS")};
        AppSettings::instance().excusionfile = QStringList{QStringLiteral("bak")};
        MainWindow w{QString(), QString()};
        ModalDriver driver;
        driver.then([](QWidget *dialog) {
            QCOMPARE(child<QLineEdit>(dialog, QStringLiteral("le_excusiondir"))->text(), QStringLiteral("CVS"));
            setControl(dialog, QStringLiteral("le_excusiondir"), QString());
            // A field holding nothing but spaces counts as empty as well.
            setControl(dialog, QStringLiteral("le_excusionfile"), QStringLiteral("  "));
            pressOk(dialog);
        });
        runOptions(w, driver);
        // The file is read directly as well as through load(), so that an empty entry in the file
        // cannot go unnoticed because loading happens to drop it. A missing key passes too, as it
        // reads as an empty list.
        QSettings ini(appdir + QStringLiteral("torbalo.ini"), QSettings::IniFormat);
        QVERIFY(ini.value(QStringLiteral("excusiondir")).toStringList().isEmpty());
        QVERIFY(ini.value(QStringLiteral("excusionfile")).toStringList().isEmpty());
        reloadSettings();
        const SearchOptions options = searchOptionsFromSettings(AppSettings::instance());
        QVERIFY(options.excludeDirs.isEmpty());
        QVERIFY(options.excludeFiles.isEmpty());
    }

    void sizeLimitReachesSearch()
    {
        MainWindow w{QString(), QString()};
        ModalDriver driver;
        driver.then([](QWidget *dialog) {
            setControl(dialog, QStringLiteral("bigsize"), 7);
            pressOk(dialog);
        });
        runOptions(w, driver);
        reloadSettings();
        // The dialog takes the limit in units of 1024 * 1024 bytes: 7 becomes 7340032. The
        // multiplication is done in qint64, the type of a byte count that may exceed an int.
        QCOMPARE(searchOptionsFromSettings(AppSettings::instance()).sizeLimitBytes, qint64(7) * 1024 * 1024);
    }

    // Folders and files excluded in the dialog are left out of a search
    // after the next start; the search form starts as the dialog says.
    void exclusionsReachTheWalk()
    {
        QTemporaryDir tree;
        // Creates the parent folder first, because QFile does not make missing folders. The three
        // files have the same content, so a difference in the results can only come from their
        // paths.
        const auto write = [&](const QString &name) {
            QDir().mkpath(QFileInfo(tree.filePath(name)).path());
            QFile f(tree.filePath(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("foo\n");
        };
        write(QStringLiteral("keep/a.txt"));
        write(QStringLiteral("skipme/b.txt"));
        write(QStringLiteral("keep/c.txt.bak"));
        {
            MainWindow w{QString(), QString()};
            ModalDriver driver;
            driver.then([](QWidget *dialog) {
                setControl(dialog, QStringLiteral("le_excusiondir"), QStringLiteral("skipme"));
                setControl(dialog, QStringLiteral("le_excusionfile"), QStringLiteral("bak"));
                setControl(dialog, QStringLiteral("chk_subdir"), true);
                setControl(dialog, QStringLiteral("chk_case"), true);
                pressOk(dialog);
            });
            runOptions(w, driver);
        }
        reloadSettings();
        MainWindow w{QString(), QString()};
        QVERIFY(w.findChild<QCheckBox *>(QStringLiteral("chk_subdir"))->isChecked());
        QVERIFY(w.findChild<QCheckBox *>(QStringLiteral("chk_case"))->isChecked());
        // The pattern is in capitals while the files hold "foo", so a.txt is found only if the
        // stored chk_case, which treats both cases as equal, is in force. That file also lies one
        // folder below the search path and so needs the stored chk_subdir.
        w.patternEditor()->setPlainText(QStringLiteral("/FOO/\n"));
        // Marks the typed pattern as unmodified, so it does not count as unsaved text when the
        // window goes. The results get the same treatment at the end.
        w.patternEditor()->document()->setModified(false);
        w.findChild<QComboBox *>(QStringLiteral("le_pathmask"))->setEditText(tree.path() + QStringLiteral("/*"));
        QTest::mouseClick(w.findChild<QPushButton *>(QStringLiteral("pb_doGrep")), Qt::LeftButton);
        // The wait ends as soon as runflg is false, so the click must have set it, or finished the
        // search, before returning. The limit is 30 seconds.
        QVERIFY(QTest::qWaitFor([&] { return !w.runflg; }, 30000));
        const QString results = w.resultsEditor()->toPlainText();
        // The match in a.txt is required first; without it the two checks for absent names would
        // also pass on a search that found nothing at all.
        QVERIFY2(results.contains(QStringLiteral("::") + tree.filePath(QStringLiteral("keep/a.txt"))), qPrintable(results));
        QVERIFY(!results.contains(QStringLiteral("skipme")));
        QVERIFY(!results.contains(QStringLiteral("c.txt.bak")));
        w.resultsEditor()->document()->setModified(false);
    }

    // The dialog said colours were changed, but they were read back from
    // another program's settings and lost at the next start.
    void editorColourSurvivesRestart()
    {
        const QColor chosen(12, 34, 56);
        {
            MainWindow w{QString(), QString()};
            ModalDriver driver;
            driver.then([](QWidget *dialog) { clickLater(dialog, QStringLiteral("pb_c01")); })
                .then(chooseColor(chosen))
                .then([&](QWidget *dialog) {
                    // The dialog keeps picked colours in a working set under their settings keys,
                    // and the choice must be there before OK is pressed. The cast relies on the
                    // third modal being the option dialog again, which the check of driver.seen
                    // confirms afterwards.
                    QCOMPARE(static_cast<optionDialog *>(dialog)->workingColor(QStringLiteral("color/backcolor")), chosen);
                    pressOk(dialog);
                });
            runOptions(w, driver);
            // An editor colour needs no restart, and no message says so.
            QCOMPARE(driver.seen, QStringList({"optionDialog", "QColorDialog", "optionDialog"}));
            // Qt may put off applying style and palette until a widget is first shown; polishing
            // it now makes the palette read below the final one.
            w.previewEditor()->ensurePolished();
            QCOMPARE(w.previewEditor()->palette().color(QPalette::Base), chosen);
        }
        reloadSettings();
        QCOMPARE(AppSettings::instance().color_backcolor, chosen);
        MainWindow w{QString(), QString()};
        w.patternEditor()->ensurePolished();
        QCOMPARE(w.patternEditor()->palette().color(QPalette::Base), chosen);
    }

    // Actions, menus and the find box are built again after OK, once the
    // menu that started the command has let go of them.
    void actionsRebuiltAfterOk()
    {
        MainWindow w{QString(), QString()};
        // The QPointer turns null when the old action is destroyed, which is how the rebuild is
        // noticed. The new action is looked up only after that, since findChild() could otherwise
        // still return the old one under the same name.
        QPointer<QAction> before = w.findChild<QAction *>(QStringLiteral("actOption"));
        ModalDriver driver;
        driver.then([](QWidget *dialog) { pressOk(dialog); });
        runOptions(w, driver);
        QTRY_VERIFY(before.isNull());
        auto *after = w.findChild<QAction *>(QStringLiteral("actOption"));
        QVERIFY(after);
        QVERIFY(after->isEnabled());
        QVERIFY(w.findBox());
    }

    void windowColoursAskForRestart()
    {
        MainWindow w{QString(), QString()};
        QString title, text;
        ModalDriver driver;
        // The preset is queued ahead of OK, so its colours are in the dialog when it is accepted.
        // The second step then belongs to the message box that OK brings up.
        driver.then([](QWidget *dialog) { clickLater(dialog, QStringLiteral("pb_dark")); pressOk(dialog); })
            .then([&](QWidget *modal) {
                auto *box = qobject_cast<QMessageBox *>(modal);
                QVERIFY(box);
                // Title and text are copied out and compared after the run. A failing comparison
                // inside the step would return before the click, and the box would stay open.
                title = box->windowTitle();
                text = box->text();
                box->button(QMessageBox::Ok)->click();
            });
        runOptions(w, driver);
        QCOMPARE(title, optionDialog::paletteChangeTitle());
        QCOMPARE(text, QStringLiteral("色の変更は次回プログラム起動で有効です"));
        reloadSettings();
        const AppSettings &s = AppSettings::instance();
        // The one preset button sets window palette and editor colours together. The window
        // colours are what calls for the message; editorColourSurvivesRestart() shows that an
        // editor colour alone brings up none.
        QCOMPARE(s.palette_Window, QColor(65, 65, 65));
        QCOMPARE(s.color_backcolor, QColor(33, 33, 43));
        QCOMPARE(s.color_colscolor, QColor(0, 57, 84));
        QCOMPARE(s.color_fnamecolor, QColor(Qt::yellow));
        // Tips stay readable: dark text on the light tip ground.
        QVERIFY(s.palette_ToolTipText != s.palette_ToolTipBase);
    }

    void cancelKeepsColours()
    {
        const QColor before = AppSettings::instance().color_backcolor;
        MainWindow w{QString(), QString()};
        ModalDriver driver;
        driver.then([](QWidget *dialog) {
            // Both clicks share one timer, which fixes their order: the preset is applied first,
            // so there is something for Cancel to throw away. Passing the dialog as context drops
            // the timer if the dialog is gone before it fires.
            QTimer::singleShot(0, dialog, [dialog] {
                child<QPushButton>(dialog, QStringLiteral("pb_dark"))->click();
                child<QDialogButtonBox>(dialog, QStringLiteral("buttonBox"))->button(QDialogButtonBox::Cancel)->click();
            });
        });
        runOptions(w, driver);
        QCOMPARE(AppSettings::instance().color_backcolor, before);
        // The value loaded at a first start; the preset would have made it 65, 65, 65.
        QCOMPARE(AppSettings::instance().palette_Window, QColor(53, 53, 53));
    }

    void pathButtonChoosesFolder()
    {
        QTemporaryDir folder;
        MainWindow w{QString(), QString()};
        QString chosenPath;
        ModalDriver driver;
        driver.then([](QWidget *dialog) { clickLater(dialog, QStringLiteral("pb_path")); })
            .then([&](QWidget *modal) {
                auto *chooser = qobject_cast<QFileDialog *>(modal);
                QVERIFY(chooser);
                const bool folders = chooser->testOption(QFileDialog::ShowDirsOnly);
                chooser->setDirectory(folder.path());
                // If the chooser is not limited to folders, it is closed before the check fails,
                // so that no modal dialog is left open behind the failed step.
                if (!folders)
                    chooser->reject();
                QVERIFY(folders);
                // accept() is protected in QFileDialog but public in QDialog. The call goes
                // through the base class and, being virtual, still runs the file dialog's version.
                static_cast<QDialog *>(chooser)->accept();
            })
            .then([&](QWidget *dialog) {
                chosenPath = child<QLineEdit>(dialog, QStringLiteral("le_defaultpath"))->text();
                pressOk(dialog);
            });
        runOptions(w, driver);
        // Canonical paths are compared because the temporary folder may be reached through a
        // symbolic link, which would make two spellings of the same folder differ.
        QCOMPARE(QDir(chosenPath).canonicalPath(), QDir(folder.path()).canonicalPath());
        QCOMPARE(QDir(AppSettings::instance().defaultpath).canonicalPath(), QDir(folder.path()).canonicalPath());
    }

    // The program chooser offered only "*.exe" files, which Linux programs are not.
    void editorChooserListsPrograms()
    {
        MainWindow w{QString(), QString()};
        QStringList filters;
        QDir::Filters entries;
        ModalDriver driver;
        driver.then([](QWidget *dialog) { clickLater(dialog, QStringLiteral("pb_editor")); })
            .then([&](QWidget *modal) {
                auto *chooser = qobject_cast<QFileDialog *>(modal);
                QVERIFY(chooser);
                QCOMPARE(chooser->windowTitle(), optionDialog::editorCaption());
                // The chooser's settings are copied while it exists and checked after the run.
                // Rejecting it must leave the editor field as it was, which is empty after the
                // reset in init().
                filters = chooser->nameFilters();
                entries = chooser->filter();
                chooser->reject();
            })
            .then([](QWidget *dialog) {
                QVERIFY(child<QLineEdit>(dialog, QStringLiteral("le_editor"))->text().isEmpty());
                pressOk(dialog);
            });
        runOptions(w, driver);
        QVERIFY(!filters.join(QLatin1Char(' ')).contains(QStringLiteral(".exe")));
        // Programs are listed by their execute permission instead of by a name ending.
        QVERIFY(entries & QDir::Executable);
    }

    // "プリプロセッサ文字色" showed its unset colour as black on the dark editor
    // ground: every sample must be readable as drawn.
    void colourSamplesAreReadable_data()
    {
        QTest::addColumn<bool>("darkPreset");
        QTest::newRow("defaults") << false;
        QTest::newRow("dark preset") << true;
    }
    // Measures the samples as they are painted, not the colours stored for them, so a colour that
    // is unset or overridden while drawing is judged by what appears on screen. The dialog must
    // really be shown and exposed before its labels are grabbed.
    void colourSamplesAreReadable()
    {
        QFETCH(bool, darkPreset);
        optionDialog dialog;
        if (darkPreset)
            child<QPushButton>(&dialog, QStringLiteral("pb_dark"))->click();
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        const auto samples = child<QGroupBox>(&dialog, QStringLiteral("groupBox_color"))->findChildren<QLabel *>();
        // Guards against a loop over too few labels, which would pass without having looked at the
        // samples.
        QVERIFY(samples.size() >= 15);
        for (QLabel *sample : samples) {
            const QImage image = sample->grab().toImage();
            // The ground beside the text, and the text's strongest pixel on it.
            const QColor ground = image.pixelColor(image.width() - 4, image.height() / 2);
            // Starts at 1, the lowest possible contrast. The best pixel counts because the
            // smoothed edges of letters blend into the ground. The scan covers the left half, and
            // the ground is taken 4 pixels from the right edge, so the text must begin on the left
            // and end before that point.
            double best = 1;
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width() / 2; ++x)
                    best = qMax(best, contrast(ground, image.pixelColor(x, y)));
            }
            // On a black ground a ratio of 3 needs a text luminance of 0.1, as (0.1 + 0.05) / 0.05
            // = 3. The message names the sample's text, the ratio reached and the ground colour.
            QVERIFY2(best >= 3, qPrintable(QStringLiteral("%1: contrast %2 on %3")
                                               .arg(sample->text()).arg(best).arg(ground.name())));
        }
    }

    void textsOfTheForm()
    {
        optionDialog dialog;
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Option"));
        QCOMPARE(child<QCheckBox>(&dialog, QStringLiteral("chk_case"))->text(), QStringLiteral("大文字小文字を同一視する(初期値）"));
        QCOMPARE(child<QCheckBox>(&dialog, QStringLiteral("chk_subdir"))->text(), QStringLiteral("サブディレクトリを検索する（初期値）"));
        QCOMPARE(child<QLabel>(&dialog, QStringLiteral("label_98"))->text(), QStringLiteral("Mbyte 以上のファイルは処理しない"));
        QCOMPARE(child<QLabel>(&dialog, QStringLiteral("lbl_fore"))->text(), QStringLiteral("エディタ背景と文字色"));
        // Backups go into a folder beside each file: there are no drives here.
        QCOMPARE(child<QLabel>(&dialog, QStringLiteral("label_3"))->text(),
                 QStringLiteral("バックアップフォルダはそれぞれのファイルのあるフォルダの中に作成されます。"));
        QCOMPARE(child<QLabel>(&dialog, QStringLiteral("label_17"))->text(),
                 QStringLiteral("結果ウインドウでEnterした場合にエディタでファイルを開くときにつかいます"));
        QVERIFY(child<QLabel>(&dialog, QStringLiteral("label_9"))->toolTip().contains(QStringLiteral("パラメータマクロ")));
        QCOMPARE(child<QComboBox>(&dialog, QStringLiteral("cb_codeset"))->count(), 8);
        // The number is padded to two digits, so 7 looks for pb_c07. Number 16 is skipped, and
        // pb_c19 is used in keywordColourSurvivesRestart().
        for (int i = 1; i <= 18; ++i) {
            if (i == 16)
                continue;
            QVERIFY(child<QPushButton>(&dialog, QStringLiteral("pb_c%1").arg(i, 2, 10, QLatin1Char('0'))));
        }
    }
};

// Supplies main() with an application object and runs the slots of the class. As a class with
// Q_OBJECT is defined in this source file, the generated moc code has to be included after it.
QTEST_MAIN(TestOptionDialog)
#include "tst_optiondialog.moc"
