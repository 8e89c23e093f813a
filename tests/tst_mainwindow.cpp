/*
 * Qt Test cases that build real main windows, drive them with keys and resizes, and call the
 * startup and progress helpers directly. The tests share the AppSettings singleton and the files
 * in the program folder, so both are reset before each test and each data row. A window writes its
 * settings when it is destroyed; tests that need the stored values therefore put the first window
 * in an inner block and look at the settings after it. Tests that write a settings file themselves
 * load it before they build a window.
 */
#include "app/mainwindow.h"
#include "app/searchprogress.h"
#include "app/startup.h"
#include "editor/codeedit.h"
#include "settings/appsettings.h"
#include "settings/fontnames.h"

#include <QCompleter>
#include <QFile>
#include <QFontInfo>
#include <QLibraryInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QMessageBox>
#include <QProgressBar>
#include <QScrollBar>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCodec>
#include <QTranslator>
#include <QDialog>
#include <QtTest>

// Whether the glyph drawn for c leans as a backslash does: its ink moves
// right from top to bottom. A yen sign's arms and stem are centred.
bool drawsBackslash(QFont font, QChar c)
{
    // A pixel size rather than a point size keeps the glyph independent of the screen's resolution
    // and well inside the 96-pixel image.
    font.setPixelSize(48);
    QImage image(96, 96, QImage::Format_Grayscale8);
    image.fill(255);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(image.rect(), Qt::AlignCenter, QString(c));
    painter.end();
    QVector<double> centres;   // of each inked row, top to bottom
    for (int y = 0; y < image.height(); ++y) {
        double sum = 0, ink = 0;
        for (int x = 0; x < image.width(); ++x) {
            // Black ink weighs 255 and the white ground 0, so the grey pixels of a smoothed edge
            // count in proportion and sum / ink is the row's centre of ink.
            const double v = 255 - qGray(image.pixel(x, y));
            sum += v * x;
            ink += v;
        }
        // A row needs more ink than one full black pixel. This drops faint smoothing rows and
        // keeps the division away from zero.
        if (ink > 255)
            centres << sum / ink;
    }
    // Too few inked rows, as for a blank glyph, show no lean. Past this check a third holds at
    // least 4 rows, so the division at the end is defined.
    if (centres.size() < 12)
        return false;
    // Compares the mean centre of the top third with that of the bottom third. With 36 inked rows
    // drifting right by 0.5 pixel a row, the thirds are 12 rows each, their middles lie 24 rows
    // apart and the shift is 12, above the limit of 36 * 0.15 = 5.4. A symmetric glyph gives about
    // 0 and a forward slash a negative value, so both return false.
    const int third = centres.size() / 3;
    double top = 0, bottom = 0;
    for (int i = 0; i < third; ++i) {
        top += centres.at(i);
        bottom += centres.at(centres.size() - 1 - i);
    }
    return (bottom - top) / third > centres.size() * 0.15;
}

// Window tests run from the tests' own folder, which is their program folder.
class TestMainWindow : public QObject
{
    Q_OBJECT

private:
    // Ends with a slash; the tests append bare file names to it.
    QString appdir;

    // Removes the files first and loads afterwards, so that the singleton drops what an earlier
    // test stored or set by hand. The pattern memo, regexpmemo.html, is not among these files: a
    // test that writes it has to remove it again.
    void resetProgramFolder()
    {
        // The trailing wildcard also catches files whose names continue after "torbalo.ini".
        // entryList gives names without a folder, hence the prefix when removing.
        for (const QString &name : QDir(appdir).entryList({QStringLiteral("torbalo.ini*"), QStringLiteral("stylora.qss")}))
            QFile::remove(appdir + name);
        AppSettings::instance().load(appdir);
    }

private slots:
    void initTestCase()
    {
        // Must be set before the first reset, which would otherwise look for the files in the
        // wrong folder.
        appdir = QCoreApplication::applicationDirPath() + QLatin1Char('/');
        resetProgramFolder();
    }
    // Qt Test calls this before every test function and again before every data row, so rows
    // cannot see each other's settings.
    void init() { resetProgramFolder(); }

    // Qt Test pairs a slot with the one of the same name plus "_data" and runs it once for each
    // row. Arguments are raw bytes here because decoding them is part of what is tested.
    void commandLine_data()
    {
        QTest::addColumn<QList<QByteArray>>("args");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("pathmask");
        QTest::newRow("none") << QList<QByteArray>() << QString() << QString();
        // The mask follows -p without a space, may itself hold spaces, and has its backslashes
        // turned into slashes.
        QTest::newRow("mask only") << QList<QByteArray>{"-pC:\\src\\*.cpp *.h"} << QString()
                                   << QStringLiteral("C:/src/*.cpp *.h");
        // The quotes come after -p, inside the argument, and must not end up in the mask.
        QTest::newRow("mask quoted inside") << QList<QByteArray>{"d:\\x.txt", "-p\"D:\\log\\*.log\""}
                                           << QStringLiteral("d:/x.txt") << QStringLiteral("D:/log/*.log");
        // The option counts only at the start of an argument; "-p" in the middle of a path leaves
        // it a document.
        QTest::newRow("-p inside is a document") << QList<QByteArray>{"C:\\my-proj\\a.txt"}
                                                 << QStringLiteral("C:/my-proj/a.txt") << QString();
        QTest::newRow("later wins") << QList<QByteArray>{"a.txt", "b.txt"} << QStringLiteral("b.txt") << QString();
        // Only the first two arguments are read. Were the third read too, "c.txt" would replace
        // "a.txt" by the rule of the row above.
        QTest::newRow("third ignored") << QList<QByteArray>{"a.txt", "-px", "c.txt"} << QStringLiteral("a.txt")
                                       << QStringLiteral("x");
        QTest::newRow("capital P is a document") << QList<QByteArray>{"-Px"} << QStringLiteral("-Px") << QString();
        QTest::newRow("utf8 locale") << QList<QByteArray>{"/tmp/日本語.txt"} << QStringLiteral("/tmp/日本語.txt")
                                     << QString();
    }
    void commandLine()
    {
        QFETCH(QList<QByteArray>, args);
        QFETCH(QString, file);
        QFETCH(QString, pathmask);
        QString f, p;
        // The codec is passed in, so the outcome does not depend on the locale the tests run
        // under. f and p are the outputs.
        Startup::parseArguments(args, QTextCodec::codecForName("UTF-8"), f, p);
        QCOMPARE(f, file);
        QCOMPARE(p, pathmask);
    }

    void unicodeMap_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("after");
        // An unset variable gets the value alone; one set to something else gets it appended after
        // a comma; one that already contains it stays as it is, so repeated starts do not make it
        // grow.
        QTest::newRow("unset") << QByteArray() << QByteArray("cp932");
        QTest::newRow("other") << QByteArray("eucJP-ms") << QByteArray("eucJP-ms,cp932");
        QTest::newRow("contains") << QByteArray("sjis,cp932,x") << QByteArray("sjis,cp932,x");
    }
    void unicodeMap()
    {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, after);
        // An empty "before" stands for a variable that is not set at all, which differs from one
        // set to an empty string.
        if (before.isEmpty())
            qunsetenv("UNICODEMAP_JP");
        else
            qputenv("UNICODEMAP_JP", before);
        // Building the window is what changes the variable. The braces matter: with parentheses,
        // "MainWindow w(QString(), QString())" would declare a function instead of a window.
        MainWindow w{QString(), QString()};
        QCOMPARE(qgetenv("UNICODEMAP_JP"), after);
    }

    void formAndTitleWithoutArguments()
    {
        MainWindow w{QString(), QString()};
        QCOMPARE(w.windowTitle(), QStringLiteral("torbalo - 新規作成"));
        // With the first tab in front, the document editor is the pattern editor itself.
        QCOMPARE(w.documentEditor(), w.patternEditor());
        auto *tabs = w.findChild<QTabWidget *>(QStringLiteral("tabWidget"));
        QVERIFY(tabs);
        QCOMPARE(tabs->currentIndex(), 0);
        QCOMPARE(tabs->tabText(0), QStringLiteral("/検索/置換/パターン"));
        QCOMPARE(tabs->tabText(1), QStringLiteral("置換シミュレーション＆実行"));
        // In spite of its prefix this is a checkable group box, not a check box; a search by the
        // wrong type would return null.
        QCOMPARE(w.findChild<QGroupBox *>(QStringLiteral("chkSearch"))->title(), QStringLiteral("検索のみ"));
        QVERIFY(!w.findChild<QGroupBox *>(QStringLiteral("chkSearch"))->isChecked());
        QCOMPARE(w.findChild<QSpinBox *>(QStringLiteral("spnLine"))->value(), 5);
        QCOMPARE(w.findChild<QPushButton *>(QStringLiteral("pb_doReplace"))->text(), QStringLiteral("(&X)置換実行"));
        QVERIFY(w.findChild<QPushButton *>(QStringLiteral("pb_doGrep"))->isDefault());
        QCOMPARE(w.findChild<QCheckBox *>(QStringLiteral("chk_word"))->text(), QStringLiteral("単語として検索する"));
        QVERIFY(w.findChild<QComboBox *>(QStringLiteral("le_pathmask"))->isEditable());
        // Three hidden search progress bars plus the hidden busy bar.
        int hiddenBars = 0;
        // isHidden() tells whether a bar was hidden explicitly. This window is never shown, so
        // isVisible() would be false for every bar and prove nothing.
        for (QProgressBar *bar : w.findChildren<QProgressBar *>())
            hiddenBars += bar->isHidden() ? 1 : 0;
        QCOMPARE(hiddenBars, 4);
        QVERIFY(QDir(appdir + QStringLiteral("log")).exists());
    }

    void pathMaskArgument()
    {
        // The window converts backslashes itself, even when the mask has not passed through
        // Startup::parseArguments. A mask alone leaves the pattern editor without a file name.
        MainWindow w(QString(), QStringLiteral("C:\\src\\*.cpp"));
        QCOMPARE(w.findChild<QComboBox *>(QStringLiteral("le_pathmask"))->currentText(), QStringLiteral("C:/src/*.cpp"));
        QCOMPARE(w.patternEditor()->getFileName(), QString());
    }

    void documentArgument()
    {
        QTemporaryDir dir;
        const QString path = dir.path() + QStringLiteral("/a.txt");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("/foo/bar/\r\n");
        f.close();
        // The path arrives wrapped in quotes and the window strips them. The CR LF written above
        // reaches the editor as a single line feed.
        MainWindow w(QLatin1Char('"') + path + QLatin1Char('"'), QString());
        QCOMPARE(w.patternEditor()->getFileName(), path);
        QCOMPARE(w.patternEditor()->toPlainText(), QStringLiteral("/foo/bar/\n"));
        QCOMPARE(w.windowTitle(), QStringLiteral("torbalo - ") + path);

        // A document that does not exist still gives the editor its name, with empty text.
        MainWindow missing(dir.path() + QStringLiteral("/none.txt"), QString());
        QCOMPARE(missing.patternEditor()->getFileName(), dir.path() + QStringLiteral("/none.txt"));
        QVERIFY(missing.patternEditor()->toPlainText().isEmpty());
    }

    void geometryRule_data()
    {
        QTest::addColumn<QByteArray>("stored");
        // Stored geometry of no bytes or one byte counts as none, and the window takes the
        // separately stored size instead.
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("one byte") << QByteArray("x");
    }
    void geometryRule()
    {
        QFETCH(QByteArray, stored);
        AppSettings &s = AppSettings::instance();
        // Set on the singleton before the window is built, because the window reads both values
        // while it is being built.
        s.geometry = stored;
        s.size = QSize(1200, 600);
        MainWindow w{QString(), QString()};
        QCOMPARE(w.size(), QSize(1200, 600));
    }

    void closeStoresGeometryAndSavesWithBom()
    {
        {
            // The inner block destroys the window, and that writes the settings file read below.
            MainWindow w{QString(), QString()};
            w.resize(1151, 555);
        }
        QFile f(appdir + QStringLiteral("torbalo.ini"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        // The file starts with the UTF-8 byte order mark and uses bare line feeds, with no
        // carriage returns.
        QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
        QVERIFY(!bytes.contains('\r'));
        // Loading again makes the next checks test what is in the file rather than the values
        // still in memory.
        AppSettings::instance().load(appdir);
        QCOMPARE(AppSettings::instance().size, QSize(1151, 555));
        // More than one byte means real geometry, in line with the rule that an empty or one-byte
        // value is ignored.
        QVERIFY(AppSettings::instance().geometry.size() > 1);
        MainWindow again{QString(), QString()};
        QCOMPARE(again.size(), QSize(1151, 555));
    }

    void helpPaneFromMemo()
    {
        QFile memo(appdir + QStringLiteral("regexpmemo.html"));
        QVERIFY(memo.open(QIODevice::WriteOnly));
        memo.write("<html><body><p>memo text</p></body></html>");
        // Closing flushes the text to disk before the window is built and looks for it.
        memo.close();
        {
            MainWindow w{QString(), QString()};
            QVERIFY(w.helpPane());
            QVERIFY(w.helpPane()->toPlainText().contains(QStringLiteral("memo text")));
        }
        // The reset between tests leaves this file alone, so it is removed here. Without it the
        // next window has no help pane and helpPane() returns null.
        QFile::remove(appdir + QStringLiteral("regexpmemo.html"));
        MainWindow w{QString(), QString()};
        QVERIFY(!w.helpPane());
    }

    void styleSheetFromProgramFolder()
    {
        QFile qss(appdir + QStringLiteral("stylora.qss"));
        QVERIFY(qss.open(QIODevice::WriteOnly));
        // The length is given because the text holds a NUL, at which a plain C string would end.
        // The 44 bytes are 38 of style sheet, the NUL, 4 of junk and the literal's own closing
        // NUL.
        qss.write(QByteArray("QLabel { background: url(img/a.png); }\0junk", 44));
        qss.close();
        const QString sheet = Startup::loadStyleSheet(appdir + QStringLiteral("stylora.qss"));
        // The loader cuts the text at the first NUL and turns the relative image path into one
        // below the program folder.
        QCOMPARE(sheet, QStringLiteral("QLabel { background: url(") + appdir + QStringLiteral("img/a.png); }"));
        QFile::remove(appdir + QStringLiteral("stylora.qss"));
        // A missing file gives an empty sheet, not an error.
        QVERIFY(Startup::loadStyleSheet(appdir + QStringLiteral("stylora.qss")).isEmpty());
    }

    void paletteFromSettings()
    {
        // No settings file exists at this point, so these are the default colours. The disabled
        // group keeps the grounds of the enabled one.
        const QPalette p = Startup::settingsPalette();
        QCOMPARE(p.color(QPalette::Active, QPalette::Window), QColor(53, 53, 53));
        QCOMPARE(p.color(QPalette::Inactive, QPalette::Highlight), QColor(42, 130, 218));
        QCOMPARE(p.color(QPalette::Disabled, QPalette::Window), QColor(53, 53, 53));
        QCOMPARE(p.color(QPalette::Disabled, QPalette::Button), QColor(53, 53, 53));
    }

    // Disabled text was the enabled colour (labels, check boxes) or dark green
    // on dark grey (the disabled "(&X)置換実行"): it must read as disabled and still read.
    void disabledTextDimmedButReadable_data()
    {
        QTest::addColumn<int>("text");
        QTest::addColumn<int>("ground");
        // Each text role is paired with the ground it is drawn on. The roles travel as plain ints
        // and are cast back in the test.
        QTest::newRow("window text") << int(QPalette::WindowText) << int(QPalette::Window);
        QTest::newRow("text") << int(QPalette::Text) << int(QPalette::Base);
        QTest::newRow("button text") << int(QPalette::ButtonText) << int(QPalette::Button);
        QTest::newRow("highlighted") << int(QPalette::HighlightedText) << int(QPalette::Highlight);
    }
    void disabledTextDimmedButReadable()
    {
        QFETCH(int, text);
        QFETCH(int, ground);
        const QPalette p = Startup::settingsPalette();
        const auto role = QPalette::ColorRole(text);
        const QColor enabled = p.color(QPalette::Active, role);
        const QColor disabled = p.color(QPalette::Disabled, role);
        const QColor back = p.color(QPalette::Disabled, QPalette::ColorRole(ground));
        // Two bounds hold together: disabled text keeps a contrast of at least 4.5 against its
        // ground, yet less than the enabled text has. Both ratios use the disabled ground, so only
        // the text colours are compared.
        QVERIFY2(Startup::contrastRatio(disabled, back) >= 4.5, qPrintable(disabled.name() + QLatin1Char(' ') + back.name()));
        QVERIFY(Startup::contrastRatio(disabled, back) < Startup::contrastRatio(enabled, back));
    }

    // Tool tips were white text on a white ground.
    void toolTipReadable_data()
    {
        QTest::addColumn<QColor>("base");
        QTest::addColumn<QColor>("text");
        // Invalid colours mean that the stored settings are left at their defaults.
        QTest::newRow("defaults") << QColor() << QColor();
        QTest::newRow("stored white on white") << QColor(Qt::white) << QColor(Qt::white);
        QTest::newRow("stored dark pair") << QColor(40, 40, 40) << QColor(50, 50, 50);
    }
    void toolTipReadable()
    {
        QFETCH(QColor, base);
        QFETCH(QColor, text);
        AppSettings &s = AppSettings::instance();
        if (base.isValid()) {
            s.palette_ToolTipBase = base;
            s.palette_ToolTipText = text;
        }
        const QPalette p = Startup::settingsPalette();
        for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
            QVERIFY(Startup::contrastRatio(p.color(group, QPalette::ToolTipText), p.color(group, QPalette::ToolTipBase))
                    >= 4.5);
        }
        // A base the user stored is kept. White on white has a contrast of 1, so with the ground
        // fixed the text colour is what has to give way.
        if (base.isValid())
            QCOMPARE(p.color(QPalette::Active, QPalette::ToolTipBase), base);
    }

    // The file-load bar stayed blank in large searches: its value was set
    // before its range moved past it, and a bar reset that way has no text.
    void progressBarsStayInRange_data()
    {
        // The two lists run in parallel: entry i of both is one tick of the display, and they must
        // have the same length.
        QTest::addColumn<QList<int>>("loaded");
        QTest::addColumn<QList<int>>("searched");
        QTest::newRow("few files") << QList<int>{0, 3, 12, 20} << QList<int>{0, 1, 10, 20};
        // Loading reaches 400 files while 20 are searched, so the two bars pass their starting
        // maximum of 50 at different ticks.
        QTest::newRow("loading races ahead") << QList<int>{0, 40, 400, 4000, 4001} << QList<int>{0, 5, 20, 100, 4001};
        // The counts fall back from 5000 to 0 when another search starts, and the bars must follow
        // downwards too.
        QTest::newRow("next search") << QList<int>{5000, 0, 1} << QList<int>{5000, 0, 0};
    }
    void progressBarsStayInRange()
    {
        QFETCH(QList<int>, loaded);
        QFETCH(QList<int>, searched);
        QProgressBar load, search;
        load.setRange(0, 50);
        search.setRange(0, 50);
        for (int i = 0; i < loaded.size(); ++i) {
            SearchProgress::showFiles(&load, &search, loaded.at(i), searched.at(i));
            for (QProgressBar *bar : {&load, &search}) {
                QVERIFY2(bar->value() >= bar->minimum() && bar->value() <= bar->maximum(),
                         qPrintable(QStringLiteral("tick %1: %2 not in %3..%4").arg(i).arg(bar->value()).arg(bar->minimum()).arg(bar->maximum())));
                // QProgressBar::text() is empty for a value below the minimum and for a range of 0
                // to 0, so a tick with no files still needs a real range.
                QVERIFY(!bar->text().isEmpty());
            }
            QCOMPARE(load.text(), SearchProgress::loadText(loaded.at(i)));
            QCOMPARE(load.value(), loaded.at(i));
            QCOMPARE(search.text(), SearchProgress::searcherText(searched.at(i)));
        }
    }
    void spoolBarStaysInRange()
    {
        QProgressBar bar;
        int spoolmax = 0;
        for (int pending : {0, 50, 500, 5000, 2000, 20}) {
            // The caller keeps the peak: it climbs to 5000 with the fourth value and stays there
            // while the pending count drops to 2000 and 20.
            spoolmax = qMax(spoolmax, pending);
            SearchProgress::showSpool(&bar, pending, spoolmax);
            QCOMPARE(bar.value(), pending);
            QCOMPARE(bar.text(), SearchProgress::spoolText(pending));
        }
    }

    // Inline completion turned a typed mask into an older history entry, and
    // Enter searched that.
    void pathBoxKeepsTypedText_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::newRow("prefix of an entry") << QStringLiteral("/data/s");
        // Differs from a history entry in letter case alone; a completion that ignores case could
        // swap in the entry's spelling.
        QTest::newRow("entry in other case") << QStringLiteral("/data/SRC/*.cpp");
        QTest::newRow("new mask") << QStringLiteral("/data/other/*.h");
    }
    void pathBoxKeepsTypedText()
    {
        QFETCH(QString, typed);
        QMainWindow window;
        // The bare form is used without a MainWindow, so Enter reaches the box but none of that
        // window's search code.
        MainWindowForm form;
        form.setupUi(&window);
        QComboBox *box = form.le_pathmask;
        box->addItems({QStringLiteral("/data/src/*.cpp"), QStringLiteral("/data/src/*.h")});
        // Adding items to an empty combo box selects the first one and puts its text in the edit
        // field; the typed keys would be added to that.
        box->setEditText(QString());
        QCOMPARE(box->completer()->completionMode(), QCompleter::PopupCompletion);
        window.show();
        // Key focus needs an active window, so the window is activated and waited for before the
        // field takes the focus.
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        box->lineEdit()->setFocus();
        QTest::keyClicks(box->lineEdit(), typed);
        QCOMPARE(box->currentText(), typed);
        QTest::keyClick(box->lineEdit(), Qt::Key_Return);
        QCOMPARE(box->currentText(), typed);
        // An editable combo box normally inserts the text on Enter. The history must still hold
        // just its two entries, whatever was typed.
        QCOMPARE(box->count(), 2);
        // Leaving the box finishes the edit; the text still stays.
        form.pb_doGrep->setFocus();
        QCOMPARE(box->currentText(), typed);
    }

    // The question boxes and file choosers spoke English.
    void qtDialogsInJapanese()
    {
        const QString dir = QLibraryInfo::location(QLibraryInfo::TranslationsPath);
        if (!QFile::exists(dir + QStringLiteral("/qtbase_ja.qm")))
            QSKIP("Qt's Japanese translation (qttranslations5-l10n) is not installed");
        // Installed before the message box exists, because the buttons take their texts when they
        // are created. The caller has to remove and delete the returned translator.
        QTranslator *translator = Startup::installQtTranslation(qApp);
        QVERIFY(translator);
        QMessageBox box(QMessageBox::Question, QStringLiteral("t"), QStringLiteral("q"),
                        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        const QString yes = box.button(QMessageBox::Yes)->text();
        const QString no = box.button(QMessageBox::No)->text();
        const QString cancel = box.button(QMessageBox::Cancel)->text();
        // Cleaned up before the checks: a failed QVERIFY2 leaves the function at once and would
        // leave the following tests with Japanese dialogs.
        QCoreApplication::removeTranslator(translator);
        delete translator;
        // Looks for the word inside the text, as a button may also carry a shortcut letter.
        QVERIFY2(yes.contains(QStringLiteral("はい")), qPrintable(yes));
        QVERIFY2(no.contains(QStringLiteral("いいえ")), qPrintable(no));
        QVERIFY2(cancel.contains(QStringLiteral("キャンセル")), qPrintable(cancel));
    }

    // The default fonts named Windows fonts; here they fell back to whatever
    // the system had.
    void defaultFontsInstalled()
    {
        const AppSettings &s = AppSettings::instance();
        for (const QFont &font : {s.textFont, s.inpFont, s.printFont, s.grepFont}) {
            // QFontInfo names the font actually matched, while font.family() is merely the one
            // asked for. The message prints both.
            const QString family = QFontInfo(font).family();
            QVERIFY2(family.startsWith(QStringLiteral("VL ")), qPrintable(font.family() + QStringLiteral(" -> ") + family));
        }
    }

    // With the IPA faces the editors, the results, the form's "\/" hint and
    // the pattern help drew U+005C as a yen sign; so did a settings file
    // saved by an older start, which names them.
    void backslashDrawnAsBackslash_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::newRow("first start") << QByteArray();
        // The family names are written as UTF-8 bytes, one by its Japanese name and one by its
        // Latin name.
        QTest::newRow("older settings") << QByteArray("[font]\ntext_family=IPAゴシック\ninp_family=IPAPGothic\n");
    }
    void backslashDrawnAsBackslash()
    {
        QFETCH(QByteArray, ini);
        // The check itself tells the two glyphs apart.
        QVERIFY(drawsBackslash(QFont(QStringLiteral("DejaVu Sans Mono")), QChar(0x5C)));
        // U+00A5, the yen sign, must fail the check that U+005C has just passed; otherwise the
        // results below would mean nothing.
        QVERIFY(!drawsBackslash(QFont(QStringLiteral("DejaVu Sans Mono")), QChar(0xA5)));

        QFile file(appdir + QStringLiteral("torbalo.ini"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(ini);
        file.close();
        // Needed because without a memo the window has no help pane whose font could be checked.
        QFile memo(appdir + QStringLiteral("regexpmemo.html"));
        QVERIFY(memo.open(QIODevice::WriteOnly));
        memo.write("<html><body><p>\\d</p></body></html>");
        memo.close();
        // The reset before this row loaded the settings while the file was absent, so they are
        // loaded again now that it is written.
        AppSettings::instance().load(appdir);
        {
            MainWindow w{QString(), QString()};
            QVERIFY(w.helpPane());
            // One font for each place that can show a backslash. The last comes from localFont and
            // not from a widget.
            const QList<QPair<const char *, QFont>> fonts = {
                {"pattern editor", w.patternEditor()->font()},
                {"results", w.resultsEditor()->font()},
                {"preview", w.previewEditor()->font()},
                {"form hint", w.findChild<QLabel *>(QStringLiteral("label"))->font()},
                {"pattern help", w.helpPane()->font()},
                {"path mask", w.findChild<QComboBox *>(QStringLiteral("le_pathmask"))->lineEdit()->font()},
                {"dialogs", localFont(AppSettings::instance().inpFont)},
            };
            for (const auto &f : fonts)
                QVERIFY2(drawsBackslash(f.second, QChar(0x5C)), qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(f.first), QFontInfo(f.second).family())));
        }
        QFile::remove(appdir + QStringLiteral("regexpmemo.html"));
    }

    // The first window (1052 by 500) clipped "改行のみの行まで" and showed
    // about eight result lines.
    void firstStartShowsFormAndResults()
    {
        MainWindow w{QString(), QString()};
        // A fixed screen rectangle, so the result does not depend on the display of the machine
        // running the test.
        const QRect screen(0, 0, 1280, 800);
        // Returns true because no geometry is stored; the window must then lie wholly inside the
        // given screen.
        QVERIFY(Startup::applyFirstStartGeometry(w, screen));
        QVERIFY(screen.contains(QRect(w.pos(), w.size())));
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // Runs after the window is exposed, when its layout has given the panes real heights to
        // share out.
        Startup::shareResultPanes(w);
        MainWindowForm &form = w.formObject();
        // The search goes through all levels, so buttons and labels inside group boxes are checked
        // too; other widgets are skipped.
        for (QWidget *widget : form.tab->findChildren<QWidget *>()) {
            if (!qobject_cast<QAbstractButton *>(widget) && !qobject_cast<QLabel *>(widget))
                continue;
            // The whole text and the check mark; the form's fixed heights may
            // take some of the padding around them.
            int height = widget->fontMetrics().height();
            if (qobject_cast<QCheckBox *>(widget))
                height = qMax(height, widget->style()->pixelMetric(QStyle::PM_IndicatorHeight, nullptr, widget));
            const QSize needed(widget->sizeHint().width(), height);
            QVERIFY2(widget->width() >= needed.width() && widget->height() >= needed.height(),
                     qPrintable(widget->objectName() + QStringLiteral(" %1x%2 < %3x%4").arg(widget->width())
                                .arg(widget->height()).arg(needed.width()).arg(needed.height())));
            // A widget can be large enough and still stick out of the window, so its rectangle is
            // also checked in window coordinates.
            const QRect inWindow(widget->mapTo(&w, QPoint(0, 0)), widget->size());
            QVERIFY2(w.rect().contains(inWindow), qPrintable(widget->objectName()));
        }
        // The results sit on the second tab, and their scroll bar and viewport can be measured
        // only while that tab is in front.
        form.tabWidget->setCurrentIndex(1);
        CodeEdit *results = w.resultsEditor();
        QStringList text;
        for (int i = 1; i <= 60; ++i)
            text << QStringLiteral("  %1:    1:line").arg(i, 5);
        // Long result lines bring a horizontal scroll bar; the lines must fit beside it.
        text << QString(400, QLatin1Char('x'));
        results->setPlainText(text.join(QLatin1Char('\n')));
        // Lets the pending layout run, so that the scroll bar is there and has taken its height
        // from the viewport before the lines are counted.
        QApplication::processEvents();
        QVERIFY(results->horizontalScrollBar()->isVisible());
        int visible = 0;
        // Counts the lines shown in full and stops at the first whose bottom edge reaches the
        // viewport's height. With 20-pixel lines from the top of a 510-pixel viewport, the 25th
        // ends at 499 and counts, the 26th ends at 519 and stops the loop, leaving 25.
        for (QTextBlock b = results->document()->firstBlock(); b.isValid(); b = b.next(), ++visible) {
            if (results->cursorRect(QTextCursor(b)).bottom() >= results->viewport()->height())
                break;
        }
        QVERIFY2(visible >= 25, qPrintable(QString::number(visible)));
        QVERIFY(w.previewEditor()->viewport()->height() >= 2 * w.previewEditor()->fontMetrics().lineSpacing());
        results->document()->setModified(false);
    }

    void storedGeometryWinsOverFirstStart()
    {
        {
            MainWindow w{QString(), QString()};
            w.resize(1151, 555);
        }
        AppSettings::instance().load(appdir);
        MainWindow again{QString(), QString()};
        // With geometry stored by the first window the call returns false and must leave the size
        // alone.
        QVERIFY(!Startup::applyFirstStartGeometry(again, QRect(0, 0, 1280, 800)));
        QCOMPARE(again.size(), QSize(1151, 555));
    }

    // A stored position off every screen (an unplugged monitor, a damaged
    // settings file) opened the window where nobody could reach it.
    void reachableGeometry_data()
    {
        QTest::addColumn<QRect>("window");
        QTest::addColumn<QRect>("expected");
        const QRect inside(100, 50, 1000, 600);
        QTest::newRow("on the screen") << inside << inside;
        // 200 by 500 pixels of this window still lie on the first screen, enough to reach it, so
        // it stays where it is.
        QTest::newRow("partly off, reachable") << QRect(-800, -100, 1000, 600) << QRect(-800, -100, 1000, 600);
        QTest::newRow("on the second screen") << QRect(1400, 100, 800, 600) << QRect(1400, 100, 800, 600);
        QTest::newRow("far off") << QRect(99999, 99999, 1000, 600) << QRect(0, 0, 1000, 600);
        // -31073 is what 99999 becomes in a signed 16-bit number: 99999 - 2 * 65536.
        QTest::newRow("wrapped round") << QRect(-31073, -31073, 1000, 600) << QRect(0, 0, 1000, 600);
        // Just 50 by 80 pixels remain on the screen, at its lower left corner. That is too little
        // to reach, so the window moves to the first screen's origin with its size kept.
        QTest::newRow("a sliver only") << QRect(-950, 720, 1000, 600) << QRect(0, 0, 1000, 600);
        // Moving is not enough here: the size is also cut to that of the first screen.
        QTest::newRow("larger than the screen") << QRect(5000, 0, 3000, 2000) << QRect(0, 0, 1280, 800);
    }
    void reachableGeometry()
    {
        QFETCH(QRect, window);
        QFETCH(QRect, expected);
        // The second screen begins where the first ends, at x = 1280, so a window at x = 1400 is
        // wholly on it.
        const QList<QRect> screens{QRect(0, 0, 1280, 800), QRect(1280, 0, 1920, 1080)};
        QCOMPARE(Startup::reachableGeometry(window, screens), expected);
    }

    // The splitters came back at their first-start places after every
    // restart: their setting was saved empty.
    void splittersComeBack()
    {
        QList<int> upper, lower;
        QByteArray state;
        {
            MainWindow w{QString(), QString()};
            w.resize(1100, 700);
            w.show();
            QVERIFY(QTest::qWaitForWindowExposed(&w));
            auto splitters = w.findChildren<QSplitter *>();
            QCOMPARE(splitters.size(), 2);
            for (QSplitter *sp : splitters) {
                const QList<int> sizes = sp->sizes();
                // Gives the second pane 120 pixels and the first the rest, keeping the sum: sizes
                // of 400 and 180 become 460 and 120.
                sp->setSizes({sizes.at(0) + sizes.at(1) - 120, 120});
            }
            upper = splitters.at(0)->sizes();
            lower = splitters.at(1)->sizes();
            // Taken while the window still exists, to compare with what its destruction puts in
            // the settings.
            state = w.splitterState();
        }
        QCOMPARE(AppSettings::instance().layoutsplitter, state);   // stored when the window closed
        MainWindow again{QString(), QString()};
        // The same size as the first window, since the splitter positions are compared in pixels.
        again.resize(1100, 700);
        again.show();
        QVERIFY(QTest::qWaitForWindowExposed(&again));
        auto splitters = again.findChildren<QSplitter *>();
        const QList<int> firstStart = splitters.at(0)->sizes();
        // Bytes that are no splitter state must leave the panes as they were; the valid state then
        // brings back both splitters.
        again.restoreSplitters(QByteArray("damaged"));
        QCOMPARE(splitters.at(0)->sizes(), firstStart);
        again.restoreSplitters(state);
        QCOMPARE(splitters.at(0)->sizes(), upper);
        QCOMPARE(splitters.at(1)->sizes(), lower);
    }

    void resultPaneHeights_data()
    {
        QTest::addColumn<int>("total");
        QTest::addColumn<int>("results");
        // The results get 600, more than the 530 that 25 lines need, and the preview the other
        // 400.
        QTest::newRow("room for both") << 1000 << 600;
        // The results are held at their 25 lines: 25 * 20 + 30 = 530, which leaves 170 for the
        // preview.
        QTest::newRow("results first") << 700 << 530;
        // 530 would leave the preview 30. It keeps two lines, 2 * 20 + 30 = 70, so the results get
        // 560 - 70 = 490.
        QTest::newRow("preview keeps two lines") << 560 << 490;
        // 50 is less than the preview's 70; the results stop at 0 instead of going negative and
        // the preview takes all 50.
        QTest::newRow("nothing to share") << 50 << 0;
    }
    void resultPaneHeights()
    {
        QFETCH(int, total);
        QFETCH(int, results);
        // 20-pixel lines, 30 pixels of frame and margins: 25 lines need 530.
        const QList<int> heights = Startup::resultPaneHeights(total, 20, 30, 25);
        QCOMPARE(heights.size(), 2);
        QCOMPARE(heights.at(0), results);
        QCOMPARE(heights.at(0) + heights.at(1), total);
    }

    // Without a window manager nobody gave the focus back when a dialog
    // closed: the window's shortcuts and menu letters then did nothing (and
    // Alt+X typed an "x") until the user clicked into it.
    void closedDialogGivesFocusBack()
    {
        Startup::installFocusReturn(QCoreApplication::instance());
        QWidget top;
        top.show();
        QVERIFY(QTest::qWaitForWindowExposed(&top));
        QDialog dialog(&top);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QApplication::setActiveWindow(&dialog);
        dialog.hide();
        // Plays the part of a system without a window manager: the dialog is gone and no window is
        // active.
        QApplication::setActiveWindow(nullptr);
        // Retries for a while, because the focus may come back through the event loop and not at
        // once.
        QTRY_COMPARE(QApplication::activeWindow(), &top);
    }

    void escapeWithoutSearchDoesNothing()
    {
        MainWindow w{QString(), QString()};
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        const QString before = w.windowTitle();
        QTest::keyClick(&w, Qt::Key_Escape);
        // With no search running, Escape must not raise the abort flag either, nor touch the
        // title.
        QVERIFY(!w.runflg);
        QVERIFY(!w.abortflg);
        QCOMPARE(w.windowTitle(), before);
    }

    void ctrlKTogglesFocus()
    {
        MainWindow w{QString(), QString()};
        w.show();
        QApplication::setActiveWindow(&w);
        QVERIFY(QTest::qWaitForWindowActive(&w));
        w.patternEditor()->setFocus();
        QVERIFY(QTest::qWaitFor([&] { return w.patternEditor()->hasFocus(); }));
        QTest::keyClick(w.patternEditor(), Qt::Key_K, Qt::ControlModifier);
        QVERIFY(!w.patternEditor()->hasFocus());
        // The second key press goes to whichever widget received the focus, since the way back has
        // to work from there.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_K, Qt::ControlModifier);
        QVERIFY(w.patternEditor()->hasFocus());
    }

    void selectionStatusText()
    {
        MainWindow w{QString(), QString()};
        CodeEdit *e = w.patternEditor();
        e->setPlainText(QStringLiteral("abcdefgh"));
        QTextCursor c = e->textCursor();
        c.setPosition(0);
        c.setPosition(5, QTextCursor::KeepAnchor);
        e->setTextCursor(c);
        // The count is padded to four columns, so 5 selected characters show as three spaces and a
        // 5.
        QCOMPARE(w.statusBar()->currentMessage(), QStringLiteral("選択範囲=   5 文字"));
    }

    void editorBusyIndicator()
    {
        MainWindow w{QString(), QString()};
        CodeEdit *e = w.patternEditor();
        // Must be paired with endBusy(): the busy state covers the bar, the status text and the
        // wait cursor of the whole application.
        e->beginBusy();
        QVERIFY(e->isBusy());
        QVERIFY(!w.busyBar()->isHidden());
        QCOMPARE(w.busyBar()->value(), 1);
        QCOMPARE(w.statusBar()->currentMessage(), QStringLiteral("処理中...."));
        QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        // Input is swallowed while the operation runs.
        QTest::keyClick(e, Qt::Key_A);
        QVERIFY(e->toPlainText().isEmpty());
        e->endBusy();
        QVERIFY(!e->isBusy());
        QVERIFY(w.busyBar()->isHidden());
        QCOMPARE(w.statusBar()->currentMessage(), QStringLiteral("処理終了"));
        // No override cursor may remain, or the wait cursor would stay on after the operation.
        QVERIFY(!QApplication::overrideCursor());
    }

    // Each editor pastes the window's box rows, and a normal copy in another
    // editor empties them for all: the three share one list.
    void boxClipboardRouting_data()
    {
        QTest::addColumn<int>("pasteInto");
        // The number is an index into the list of editors built in the test, which has the same
        // order as these rows.
        QTest::newRow("pattern") << 0;
        QTest::newRow("results") << 1;
        QTest::newRow("preview") << 2;
    }
    void boxClipboardRouting()
    {
        QFETCH(int, pasteInto);
        MainWindow w{QString(), QString()};
        const QList<CodeEdit *> editors{w.patternEditor(), w.resultsEditor(), w.previewEditor()};
        CodeEdit *e = editors.at(pasteInto);
        e->setPlainText(QStringLiteral("ab\ncd"));
        // The rows come from a box copy in a third editor.
        CodeEdit *source = editors.at((pasteInto + 2) % editors.size());
        source->setPlainText(QStringLiteral("X\nY"));
        // In box mode, Right and then Down spans one column over two rows, so the copy yields the
        // rows "X" and "Y".
        source->setBoxSelectMode(true);
        QTest::keyClick(source, Qt::Key_Right);
        QTest::keyClick(source, Qt::Key_Down);
        QTest::keyClick(source, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(w.boxClipboard, (QStringList{QStringLiteral("X"), QStringLiteral("Y")}));
        QTextCursor c = e->textCursor();
        // The paste starts after the first character, and each row goes into its own line at that
        // column: "ab" becomes "aXb" and "cd" becomes "cYd".
        c.setPosition(1);
        e->setTextCursor(c);
        e->paste();
        QCOMPARE(e->toPlainText(), QStringLiteral("aXb\ncYd"));
        // The offsets 2 and 1 modulo 3 make source, target and this editor three different ones:
        // pasting into 0 uses 2 as source and 1 here.
        CodeEdit *other = editors.at((pasteInto + 1) % editors.size());
        other->setPlainText(QStringLiteral("z"));
        other->selectAll();
        other->copy();
        // An ordinary copy empties the shared rows, so a later paste cannot bring back an old box.
        QVERIFY(w.boxClipboard.isEmpty());
        for (CodeEdit *edit : editors)
            edit->document()->setModified(false);
    }
};

// Supplies main() with a QApplication. The moc output is included below because the Q_OBJECT class
// is defined in this source file and not in a header.
QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
