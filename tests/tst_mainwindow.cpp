#include "app/mainwindow.h"
#include "app/startup.h"
#include "editor/codeedit.h"
#include "settings/appsettings.h"

#include <QFile>
#include <QLineEdit>
#include <QProgressBar>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QtTest>

// Window tests run from the tests' own folder, which is their program folder.
class TestMainWindow : public QObject
{
    Q_OBJECT

private:
    QString appdir;

    void resetProgramFolder()
    {
        for (const QString &name : QDir(appdir).entryList({QStringLiteral("torbalo.ini*"), QStringLiteral("stylora.qss")}))
            QFile::remove(appdir + name);
        AppSettings::instance().load(appdir);
    }

private slots:
    void initTestCase()
    {
        appdir = QCoreApplication::applicationDirPath() + QLatin1Char('/');
        resetProgramFolder();
    }
    void init() { resetProgramFolder(); }

    void commandLine_data()
    {
        QTest::addColumn<QList<QByteArray>>("args");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("pathmask");
        QTest::newRow("none") << QList<QByteArray>() << QString() << QString();
        QTest::newRow("mask only") << QList<QByteArray>{"-pC:\\src\\*.cpp *.h"} << QString()
                                   << QStringLiteral("C:/src/*.cpp *.h");
        QTest::newRow("mask quoted inside") << QList<QByteArray>{"d:\\x.txt", "-p\"D:\\log\\*.log\""}
                                           << QStringLiteral("d:/x.txt") << QStringLiteral("D:/log/*.log");
        QTest::newRow("-p inside is a document") << QList<QByteArray>{"C:\\my-proj\\a.txt"}
                                                 << QStringLiteral("C:/my-proj/a.txt") << QString();
        QTest::newRow("later wins") << QList<QByteArray>{"a.txt", "b.txt"} << QStringLiteral("b.txt") << QString();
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
        Startup::parseArguments(args, QTextCodec::codecForName("UTF-8"), f, p);
        QCOMPARE(f, file);
        QCOMPARE(p, pathmask);
    }

    void unicodeMap_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("after");
        QTest::newRow("unset") << QByteArray() << QByteArray("cp932");
        QTest::newRow("other") << QByteArray("eucJP-ms") << QByteArray("eucJP-ms,cp932");
        QTest::newRow("contains") << QByteArray("sjis,cp932,x") << QByteArray("sjis,cp932,x");
    }
    void unicodeMap()
    {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, after);
        if (before.isEmpty())
            qunsetenv("UNICODEMAP_JP");
        else
            qputenv("UNICODEMAP_JP", before);
        MainWindow w{QString(), QString()};
        QCOMPARE(qgetenv("UNICODEMAP_JP"), after);
    }

    void formAndTitleWithoutArguments()
    {
        MainWindow w{QString(), QString()};
        QCOMPARE(w.windowTitle(), QStringLiteral("torbalo - 新規作成"));
        QCOMPARE(w.documentEditor(), w.patternEditor());
        auto *tabs = w.findChild<QTabWidget *>(QStringLiteral("tabWidget"));
        QVERIFY(tabs);
        QCOMPARE(tabs->currentIndex(), 0);
        QCOMPARE(tabs->tabText(0), QStringLiteral("/検索/置換/パターン"));
        QCOMPARE(tabs->tabText(1), QStringLiteral("置換シミュレーション＆実行"));
        QCOMPARE(w.findChild<QGroupBox *>(QStringLiteral("chkSearch"))->title(), QStringLiteral("検索のみ"));
        QVERIFY(!w.findChild<QGroupBox *>(QStringLiteral("chkSearch"))->isChecked());
        QCOMPARE(w.findChild<QSpinBox *>(QStringLiteral("spnLine"))->value(), 5);
        QCOMPARE(w.findChild<QPushButton *>(QStringLiteral("pb_doReplace"))->text(), QStringLiteral("(&X)置換実行"));
        QVERIFY(w.findChild<QPushButton *>(QStringLiteral("pb_doGrep"))->isDefault());
        QCOMPARE(w.findChild<QCheckBox *>(QStringLiteral("chk_word"))->text(), QStringLiteral("単語として検索する"));
        QVERIFY(w.findChild<QComboBox *>(QStringLiteral("le_pathmask"))->isEditable());
        // Three hidden search progress bars plus the hidden busy bar.
        int hiddenBars = 0;
        for (QProgressBar *bar : w.findChildren<QProgressBar *>())
            hiddenBars += bar->isHidden() ? 1 : 0;
        QCOMPARE(hiddenBars, 4);
        QVERIFY(QDir(appdir + QStringLiteral("log")).exists());
    }

    void pathMaskArgument()
    {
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
        MainWindow w(QLatin1Char('"') + path + QLatin1Char('"'), QString());
        QCOMPARE(w.patternEditor()->getFileName(), path);
        QCOMPARE(w.patternEditor()->toPlainText(), QStringLiteral("/foo/bar/\n"));
        QCOMPARE(w.windowTitle(), QStringLiteral("torbalo - ") + path);

        MainWindow missing(dir.path() + QStringLiteral("/none.txt"), QString());
        QCOMPARE(missing.patternEditor()->getFileName(), dir.path() + QStringLiteral("/none.txt"));
        QVERIFY(missing.patternEditor()->toPlainText().isEmpty());
    }

    void geometryRule_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("one byte") << QByteArray("x");
    }
    void geometryRule()
    {
        QFETCH(QByteArray, stored);
        AppSettings &s = AppSettings::instance();
        s.geometry = stored;
        s.size = QSize(1200, 600);
        MainWindow w{QString(), QString()};
        QCOMPARE(w.size(), QSize(1200, 600));
    }

    void closeStoresGeometryAndSavesWithBom()
    {
        {
            MainWindow w{QString(), QString()};
            w.resize(1111, 555);
        }
        QFile f(appdir + QStringLiteral("torbalo.ini"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
        QVERIFY(!bytes.contains('\r'));
        AppSettings::instance().load(appdir);
        QCOMPARE(AppSettings::instance().size, QSize(1111, 555));
        QVERIFY(AppSettings::instance().geometry.size() > 1);
        MainWindow again{QString(), QString()};
        QCOMPARE(again.size(), QSize(1111, 555));
    }

    void helpPaneFromMemo()
    {
        QFile memo(appdir + QStringLiteral("regexpmemo.html"));
        QVERIFY(memo.open(QIODevice::WriteOnly));
        memo.write("<html><body><p>memo text</p></body></html>");
        memo.close();
        {
            MainWindow w{QString(), QString()};
            QVERIFY(w.helpPane());
            QVERIFY(w.helpPane()->toPlainText().contains(QStringLiteral("memo text")));
        }
        QFile::remove(appdir + QStringLiteral("regexpmemo.html"));
        MainWindow w{QString(), QString()};
        QVERIFY(!w.helpPane());
    }

    void styleSheetFromProgramFolder()
    {
        QFile qss(appdir + QStringLiteral("stylora.qss"));
        QVERIFY(qss.open(QIODevice::WriteOnly));
        qss.write(QByteArray("QLabel { background: url(img/a.png); }\0junk", 44));
        qss.close();
        const QString sheet = Startup::loadStyleSheet(appdir);
        QCOMPARE(sheet, QStringLiteral("QLabel { background: url(") + appdir + QStringLiteral("img/a.png); }"));
        QFile::remove(appdir + QStringLiteral("stylora.qss"));
        QVERIFY(Startup::loadStyleSheet(appdir).isEmpty());
    }

    void paletteFromSettings()
    {
        const QPalette p = Startup::settingsPalette();
        QCOMPARE(p.color(QPalette::Active, QPalette::Window), QColor(53, 53, 53));
        QCOMPARE(p.color(QPalette::Inactive, QPalette::Highlight), QColor(42, 130, 218));
        QCOMPARE(p.color(QPalette::Disabled, QPalette::Text), QColor(Qt::darkGreen));
        QCOMPARE(p.color(QPalette::Disabled, QPalette::ButtonText), QColor(Qt::darkGreen));
    }

    void escapeWithoutSearchDoesNothing()
    {
        MainWindow w{QString(), QString()};
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        const QString before = w.windowTitle();
        QTest::keyClick(&w, Qt::Key_Escape);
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
        QCOMPARE(w.statusBar()->currentMessage(), QStringLiteral("選択範囲=   5 文字"));
    }

    void editorBusyIndicator()
    {
        MainWindow w{QString(), QString()};
        CodeEdit *e = w.patternEditor();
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
        QVERIFY(!QApplication::overrideCursor());
    }

    // Each editor pastes the window's box rows, and a normal copy in another
    // editor empties them for all: the three share one list.
    void boxClipboardRouting_data()
    {
        QTest::addColumn<int>("pasteInto");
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
        w.boxClipboard = QStringList{QStringLiteral("X"), QStringLiteral("Y")};
        QTextCursor c = e->textCursor();
        c.setPosition(1);
        e->setTextCursor(c);
        e->paste();
        QCOMPARE(e->toPlainText(), QStringLiteral("aXb\ncYd"));
        CodeEdit *other = editors.at((pasteInto + 1) % editors.size());
        other->setPlainText(QStringLiteral("z"));
        other->selectAll();
        other->copy();
        QVERIFY(w.boxClipboard.isEmpty());
        for (CodeEdit *edit : editors)
            edit->document()->setModified(false);
    }
};

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
