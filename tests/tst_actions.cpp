#include "app/mainwindow.h"
#include "commandfixtures.h"
#include "editor/codeedit.h"
#include "settings/appsettings.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QShortcut>
#include <QTemporaryDir>
#include <QToolBar>
#include <QWidgetAction>
#include <QtTest>

#include <memory>

using namespace CommandFixtures;

Q_DECLARE_METATYPE(CommandFixtures::Place)

namespace {

// Commands that end the window or start another program: never run here.
const QStringList LeftOut{QStringLiteral("actExit"), QStringLiteral("actHelp"), QStringLiteral("actOtherGrep")};

// Every entry of a menu, its submenus' entries included.
void collectEntries(const QMenu *menu, QSet<QAction *> &out)
{
    for (QAction *entry : menu->actions()) {
        out.insert(entry);
        if (entry->menu())
            collectEntries(entry->menu(), out);
    }
}

QString describe(const QObject *owner)
{
    const auto *action = qobject_cast<const QAction *>(owner);
    const QString text = action ? action->text() : QString();
    return owner->objectName() + QLatin1Char('/') + QString::fromLatin1(owner->metaObject()->className())
        + (text.isEmpty() ? QString() : QLatin1Char(' ') + text);
}

QByteArray fileText(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return "<unreadable>";
    QByteArray bytes = f.readAll();
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    return bytes.replace("\r", "");
}

} // namespace

class TestActions : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<MainWindow> window;

    QAction *command(const QString &name) const { return window->findChild<QAction *>(name); }

    // Puts start into the document editor of place, types typed there as
    // the user, then chooses each named command in turn; the first dialog
    // to open gets answer. Returns what the document editor then shows.
    QString choose(Place place, const QStringList &names, const QString &start, const QString &typed = QString(),
                   const QString &answer = QString())
    {
        CodeEdit *focus = prepare(*window, place, start, true);
        if (!focus)
            return QStringLiteral("<no focus>");
        if (!typed.isEmpty())
            QTest::keyClicks(focus, typed);
        DialogCatcher dialogs;
        dialogs.answer(answer);
        for (const QString &name : names) {
            QAction *a = command(name);
            if (!a)
                return QStringLiteral("<no command %1>").arg(name);
            a->trigger();
        }
        return observe(*window, window->documentEditor(), dialogs);
    }

    // Builds the window's commands once more (the options dialog does it) when asked.
    void rebuildIf(bool rebuilt)
    {
        if (rebuilt) {
            window->buildActions();
            window->buildActions();
            QMetaObject::invokeMethod(window.get(), "changeFocusTab");
        }
    }

    void addBuiltColumn()
    {
        QTest::addColumn<bool>("rebuilt");
        QTest::newRow("built") << false;
        QTest::newRow("rebuilt") << true;
    }

private slots:
    void initTestCase()
    {
        window = openWindow();
        QVERIFY(window);
    }

    void cleanupTestCase() { window.reset(); }

    void init() { resetProgramFolder(); }

    // What choosing a command does. Text goes into the document editor of
    // the place's tab (the commands act there, wherever the focus is);
    // "typed" is typed before; the first dialog gets "answer", or is closed.
    // The observation writes the caret as '|', a selection as '[...|', then
    // modes, a changed find box or clipboard, and the dialogs that opened.
    void commandEffects_data()
    {
        QTest::addColumn<Place>("place");
        QTest::addColumn<QString>("commands");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("expected");

        const Place p = Place::Pattern;
        QTest::newRow("new empties the document") << p << "actNew" << "ab|c" << "" << "" << "|";
        QTest::newRow("copy") << p << "actCopy" << "a[bc|d" << "" << "" << "a[bc|d; clip=bc";
        QTest::newRow("cut") << p << "actCut" << "a[bc|d" << "" << "" << "a|d; clip=bc";
        QTest::newRow("paste") << p << "actPaste" << "a|b" << "" << "" << "aclip|b";
        QTest::newRow("select all") << p << "actSelectAll" << "a|b\nc" << "" << "" << "[ab\nc|";
        QTest::newRow("undo takes back typing") << p << "actUndo" << "a|b" << "XY" << "" << "a|b";
        QTest::newRow("redo puts it back") << p << "actUndo actRedo" << "a|b" << "XY" << "" << "aXY|b";
        QTest::newRow("find downwards") << p << "actFindNext" << "|x key y key" << "" << "" << "x [key| y key";
        QTest::newRow("find upwards") << p << "actFindPrev" << "x key y key|" << "" << "" << "x key y [key|";
        QTest::newRow("replace asks first") << p << "actReplace" << "a|b" << "" << "" << "a|b; replaceDialog";
        QTest::newRow("find asks, then finds") << p << "actFind" << "|x key zz" << "" << "zz"
                                               << "x key [zz|; find=zz; findDialog";
        QTest::newRow("jump to a line") << p << "actJumpLine" << "ab\ncd|\nef\ngh" << "" << "3"
                                                         << "ab\ncd\n|ef\ngh; jumpLineDialog";
        QTest::newRow("document properties") << p << "actProperty" << "a|b" << "" << "" << "a|b; txtPropertyDialog";
        QTest::newRow("box selection mode") << p << "actBoxSelect" << "a|b" << "" << "" << "a|b; box";
        QTest::newRow("box selection mode off again") << p << "actBoxSelect actBoxSelect" << "a|b" << "" << "" << "a|b";
        QTest::newRow("grep keeps the matching lines") << p << "actGrep" << "a key\nb|\nc key" << "" << "key"
                                                       << "|a key\nb\nc key; grep=0,2; findDialog";
        QTest::newRow("ungrep shows every line") << p << "actGrep actUngrep" << "a key\nb|\nc key" << "" << "key"
                                                 << "|a key\nb\nc key; findDialog";
        QTest::newRow("to the top") << p << "actTop" << "ab\nc|d\nef" << "" << "" << "|ab\ncd\nef";
        QTest::newRow("to the bottom") << p << "actBottom" << "ab\nc|d\nef" << "" << "" << "ab\ncd\nef|";
        QTest::newRow("to the line start") << p << "actLineStart" << "ab\nc|d\nef" << "" << "" << "ab\n|cd\nef";
        QTest::newRow("to the line end") << p << "actLineEnd" << "ab\nc|d\nef" << "" << "" << "ab\ncd|\nef";
        QTest::newRow("insert a word") << p << "actInsertWord" << "a|b" << "" << "w" << "aw|b; inputDialog";
        QTest::newRow("upper case") << p << "actUpper" << "a[bc|d" << "" << "" << "aBC|d";
        QTest::newRow("lower case") << p << "actLower" << "A[BC|D" << "" << "" << "Abc|D";
        QTest::newRow("full width") << p << "actHanToZen" << "a[bc|d" << "" << "" << "aｂｃ|d";
        QTest::newRow("half width") << p << "actZenToHan" << "ａ[ｂｃ|ｄ" << "" << "" << "ａbc|ｄ";
        QTest::newRow("hiragana") << p << "actHiragana" << "ア[イウ|エ" << "" << "" << "アいう|エ";
        QTest::newRow("katakana") << p << "actKatakana" << "あ[いう|え" << "" << "" << "あイウ|え";
        QTest::newRow("full-width katakana") << p << "actKataZen" << "ｱ[ｲｳ|ｴ" << "" << "" << "ｱイウ|ｴ";
        QTest::newRow("half-width katakana") << p << "actKataHan" << "ア[イウ|エ" << "" << "" << "アｲｳ|エ";
        QTest::newRow("options") << p << "actOption" << "a|b" << "" << "" << "a|b; optionDialog";
        QTest::newRow("version") << p << "actVersion" << "a|b" << "" << "" << "a|b; verupdialog";
        QTest::newRow("about Qt") << p << "actAboutQt" << "a|b" << "" << "" << "a|b; QMessageBox";
        QTest::newRow("undo a replace run without one") << p << "actUndoReplace" << "a|b" << "" << ""
                                                        << "a|b; QMessageBox";

        // The commands act on the document editor of the tab, not on the
        // focused results list.
        QTest::newRow("select all from the results") << Place::Results << "actSelectAll" << "x|yz" << "" << ""
                                                      << "[xyz|";
        QTest::newRow("to the top from the results") << Place::Results << "actTop" << "ab\nc|d" << "" << ""
                                                      << "|ab\ncd";
        QTest::newRow("upper case in the preview") << Place::Preview << "actUpper" << "a[bc|d" << "" << ""
                                                   << "aBC|d";
    }

    void commandEffects()
    {
        QFETCH(Place, place);
        QFETCH(QString, commands);
        QFETCH(QString, start);
        QFETCH(QString, typed);
        QFETCH(QString, answer);
        QFETCH(QString, expected);

        QCOMPARE(choose(place, commands.split(QLatin1Char(' ')), start, typed, answer), expected);
    }

    // Open, save and save-as through their file choosers, on real files.
    void fileCommands_data()
    {
        QTest::addColumn<QString>("commandName");
        QTest::addColumn<QByteArray>("onDisk");     // the document's file before, or none
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("chosen");        // the name given in the chooser, or none
        QTest::addColumn<QString>("expectedText");  // the editor's text after
        QTest::addColumn<QString>("written");       // the file that must hold it, or none

        QTest::newRow("open") << "actOpen" << QByteArray() << "" << "other.txt" << "from disk" << "";
        QTest::newRow("save") << "actSave" << QByteArray("old") << "new " << "" << "new old" << "doc.txt";
        QTest::newRow("save untitled asks for a name") << "actSave" << QByteArray() << "text" << "named.txt"
                                                        << "text" << "named.txt";
        QTest::newRow("save as") << "actSaveAs" << QByteArray("old") << "new " << "copy.txt" << "new old"
                                 << "copy.txt";
    }

    void fileCommands()
    {
        QFETCH(QString, commandName);
        QFETCH(QByteArray, onDisk);
        QFETCH(QString, typed);
        QFETCH(QString, chosen);
        QFETCH(QString, expectedText);
        QFETCH(QString, written);

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QFile other(dir.filePath(QStringLiteral("other.txt")));
        QVERIFY(other.open(QIODevice::WriteOnly));
        other.write("from disk");
        other.close();

        CodeEdit *editor = prepare(*window, Place::Pattern, QStringLiteral("|"));
        QVERIFY(editor);
        if (!onDisk.isNull()) {
            QFile doc(dir.filePath(QStringLiteral("doc.txt")));
            QVERIFY(doc.open(QIODevice::WriteOnly));
            doc.write(onDisk);
            doc.close();
            QVERIFY(window->loadFile(doc.fileName()));
        }
        editor->moveCursor(1);
        QTest::keyClicks(editor, typed);

        DialogCatcher dialogs;
        if (!chosen.isEmpty())
            dialogs.answer(dir.filePath(chosen));
        command(commandName)->trigger();
        QCOMPARE(dialogs.seen.size(), chosen.isEmpty() ? 0 : 1);
        QCOMPARE(WindowFixtures::blocksText(editor), expectedText);
        if (!written.isEmpty()) {
            QCOMPARE(fileText(dir.filePath(written)), expectedText.toUtf8());
            QVERIFY(!editor->document()->isModified());
        }
        editor->document()->setModified(false);
    }

    // A command's shortcut does what choosing the command does, where the
    // focus is in the document editor itself.
    void shortcutsDoWhatTheirCommandsDo_data()
    {
        QTest::addColumn<Place>("place");
        QTest::newRow("pattern") << Place::Pattern;
        QTest::newRow("preview") << Place::Preview;
    }

    void shortcutsDoWhatTheirCommandsDo()
    {
        QFETCH(Place, place);
        const QString start = QStringLiteral("ab key\nc[d|e key\nfg key");
        for (QAction *a : window->allActions()) {
            if (a->shortcut().isEmpty() || LeftOut.contains(a->objectName()))
                continue;
            CodeEdit *editor = prepare(*window, place, start, true);
            QVERIFY(editor);
            if (!a->isEnabled())
                continue;
            const QString chosen = choose(place, {a->objectName()}, start);

            editor = prepare(*window, place, start, true);
            QVERIFY(editor);
            DialogCatcher dialogs;
            const QKeySequence keys = a->shortcut();
            QTest::keySequence(editor, keys);
            const QString pressed = observe(*window, editor, dialogs);
            QVERIFY2(pressed == chosen, qPrintable(keys.toString() + QStringLiteral(": key ") + pressed
                                                   + QStringLiteral(" | menu ") + chosen));
        }
    }

    // Exit, chosen or by its key, in a window of its own.
    void exitClosesTheWindow_data()
    {
        QTest::addColumn<bool>("byKey");
        QTest::newRow("menu") << false;
        QTest::newRow("key") << true;
    }

    void exitClosesTheWindow()
    {
        QFETCH(bool, byKey);
        MainWindow w{QString(), QString()};
        w.show();
        QApplication::setActiveWindow(&w);
        QVERIFY(QTest::qWaitForWindowActive(&w));
        w.patternEditor()->setFocus();
        QTRY_VERIFY(w.patternEditor()->hasFocus());
        QAction *exit = w.findChild<QAction *>(QStringLiteral("actExit"));
        QVERIFY(exit);
        if (byKey)
            QTest::keySequence(w.patternEditor(), exit->shortcut());
        else
            exit->trigger();
        QVERIFY(!w.isVisible());
    }

    // Each command can be found: in a menu (submenus and the window's
    // context menu included) or on the tool bar. An action without a text is
    // a function key's binding, reached through the bar's button of that key.
    // The window's commands have a status tip; tool-bar ones an icon that draws.
    void everyCommandIsReachable_data() { addBuiltColumn(); }

    void everyCommandIsReachable()
    {
        QFETCH(bool, rebuilt);
        rebuildIf(rebuilt);

        QSet<QAction *> inMenus;
        for (QAction *title : window->formObject().menuBar->actions()) {
            QVERIFY2(title->menu(), qPrintable(title->text()));
            collectEntries(title->menu(), inMenus);
        }
        // The window's own context menu shows and hides the tool bars.
        QSet<QAction *> inPopup;
        const std::unique_ptr<QMenu> popup(window->createPopupMenu());
        if (popup) {
            inPopup.insert(popup->menuAction());
            collectEntries(popup.get(), inPopup);
        }
        QToolBar *bar = window->formObject().mainToolBar;
        const QList<QAction *> onBar = bar->actions();
        QSet<QString> keyNames;   // the function keys' own names, from their buttons
        for (QPushButton *button : window->findChildren<QPushButton *>()) {
            if (button->property("functionKey").isValid())
                keyNames.insert(button->toolTip());
        }
        QCOMPARE(keyNames.size(), 12);

        for (QAction *a : window->findChildren<QAction *>()) {
            if (a->isSeparator() || qobject_cast<QWidgetAction *>(a) || inPopup.contains(a)
                || (a->menu() && inMenus.contains(a)) || window->formObject().menuBar->actions().contains(a))
                continue;
            if (a->text().isEmpty()) {
                const QString key = QKeySequence(a->shortcut()[0] & ~Qt::KeyboardModifierMask).toString();
                QVERIFY2(keyNames.contains(key), qPrintable(describe(a) + QLatin1Char(' ') + a->shortcut().toString()));
                continue;
            }
            QVERIFY2(inMenus.contains(a) || onBar.contains(a), qPrintable(describe(a)));
            QVERIFY2(!a->statusTip().isEmpty(), qPrintable(describe(a)));
        }
        for (QAction *a : onBar) {
            if (qobject_cast<QWidgetAction *>(a) || a->isSeparator())
                continue;
            QVERIFY2(!a->icon().pixmap(bar->iconSize()).isNull(), qPrintable(describe(a)));
        }
        // Rebuilding leaves one of each behind, not one per build.
        QSet<QString> names;
        for (QAction *a : window->findChildren<QAction *>()) {
            if (a->objectName().isEmpty())
                continue;
            QVERIFY2(!names.contains(a->objectName()), qPrintable(describe(a)));
            names.insert(a->objectName());
        }
        QCOMPARE(window->findChildren<QComboBox *>(QStringLiteral("findBox")).size(), 1);
    }

    // One key, one meaning: the commands' shortcuts, the function keys,
    // buttons' access keys and the menu bar's Alt+letters all share the
    // window, so no key sequence may belong to two of them.
    void shortcutsAreUnique_data() { addBuiltColumn(); }

    void shortcutsAreUnique()
    {
        QFETCH(bool, rebuilt);
        rebuildIf(rebuilt);

        QMultiHash<QKeySequence, QString> owners;
        for (QAction *a : window->findChildren<QAction *>()) {
            for (const QKeySequence &keys : a->shortcuts())
                owners.insert(keys, describe(a));
        }
        for (QShortcut *s : window->findChildren<QShortcut *>())
            owners.insert(s->key(), describe(s));
        for (QAbstractButton *b : window->findChildren<QAbstractButton *>()) {
            if (!b->shortcut().isEmpty())
                owners.insert(b->shortcut(), describe(b));
        }
        for (QAction *title : window->formObject().menuBar->actions()) {
            const QKeySequence keys = QKeySequence::mnemonic(title->text());
            if (!keys.isEmpty())
                owners.insert(keys, describe(title));
        }
        QVERIFY(owners.size() > 40);   // the keys were found at all
        QStringList clashes;
        for (const QKeySequence &keys : owners.uniqueKeys()) {
            if (owners.count(keys) > 1)
                clashes << keys.toString() + QStringLiteral(": ") + owners.values(keys).join(QStringLiteral(", "));
        }
        QVERIFY2(clashes.isEmpty(), qPrintable(clashes.join(QLatin1Char('\n'))));
    }

    // Within one open menu a letter chooses one entry; a shared letter only
    // moves between its entries.
    void menuAccessKeysAreUnique_data()
    {
        QTest::addColumn<QString>("menuName");
        for (const char *name : {"menuFile", "menuEdit", "menuConvert", "menuTool", "menuHelp"})
            QTest::newRow(name) << name;
    }

    void menuAccessKeysAreUnique()
    {
        QFETCH(QString, menuName);
        auto *menu = window->formObject().menuBar->findChild<QMenu *>(menuName);
        QVERIFY(menu);
        QMultiHash<QKeySequence, QString> entries;
        for (QAction *a : menu->actions()) {
            const QKeySequence keys = QKeySequence::mnemonic(a->text());
            if (!keys.isEmpty())
                entries.insert(keys, a->text());
        }
        QStringList shared;
        for (const QKeySequence &keys : entries.uniqueKeys()) {
            if (entries.count(keys) > 1)
                shared << entries.values(keys).join(QStringLiteral(" / "));
        }
        // The program's given labels: paste and find upwards share P in the
        // Edit menu (the menu then moves between them on P, acting on neither).
        shared.removeAll(QStringLiteral("(&P) 貼り付け / (&P) 上方向へ検索"));
        shared.removeAll(QStringLiteral("(&P) 上方向へ検索 / (&P) 貼り付け"));
        QVERIFY2(shared.isEmpty(), qPrintable(shared.join(QLatin1Char('\n'))));
    }

    // Which commands are offered where the user is. Help and the other
    // program are checked here only: running them leaves the test.
    void enabledWhereUseful_data()
    {
        QTest::addColumn<Place>("place");
        QTest::addColumn<bool>("grepView");
        QTest::addColumn<QString>("on");
        QTest::addColumn<QString>("off");

        const QString changing = QStringLiteral("actPaste actCut actReplace actSave actSaveAs actUpper actLower "
                                                "actHanToZen actZenToHan actHiragana actKatakana actKataZen actKataHan");
        QTest::newRow("pattern") << Place::Pattern << false
                                 << "actHelp actOtherGrep actGrep actFind actNew actOpen " + changing << "actUngrep";
        QTest::newRow("pattern in grep view") << Place::Pattern << true << "actUngrep actOtherGrep" << "actGrep";
        QTest::newRow("preview") << Place::Preview << false << "actHelp actOtherGrep actGrep " + changing << "actUngrep";
        QTest::newRow("read-only preview") << Place::ReadOnly << false
                                           << "actHelp actOtherGrep actGrep actFind actCopy actBoxSelect" << changing;
        QTest::newRow("results") << Place::Results << false << "actHelp actFind actCopy actExit"
                                 << "actNew actOpen actOtherGrep actGrep actUngrep actSelectAll " + changing;
        QTest::newRow("group edit") << Place::Group << false << "actHelp actUndo actRedo actInsertWord actExit"
                                    << "actOtherGrep actGrep actUngrep actProperty actOption actFindNext actFindPrev "
                                       "actFind actTop actBottom actJumpLine "
                                           + changing;
    }

    void enabledWhereUseful()
    {
        QFETCH(Place, place);
        QFETCH(bool, grepView);
        QFETCH(QString, on);
        QFETCH(QString, off);

        if (grepView) {
            QCOMPARE(choose(place, {QStringLiteral("actGrep")}, QStringLiteral("a key\nb|"), QString(), QStringLiteral("key")),
                     QStringLiteral("|a key\nb; grep=0; findDialog"));
            // Back from the dialog, the user clicks into the filtered document.
            QApplication::setActiveWindow(window.get());
            QVERIFY(QTest::qWaitForWindowActive(window.get()));
            window->documentEditor()->setFocus();
            QTRY_VERIFY(window->documentEditor()->hasFocus());
        } else {
            QVERIFY(prepare(*window, place, QStringLiteral("a|b"), true));
        }
        for (const QString &name : on.split(QLatin1Char(' '))) {
            QVERIFY2(command(name), qPrintable(name));
            QVERIFY2(command(name)->isEnabled(), qPrintable(name));
        }
        for (const QString &name : off.split(QLatin1Char(' '))) {
            QVERIFY2(command(name), qPrintable(name));
            QVERIFY2(!command(name)->isEnabled(), qPrintable(name));
        }
        QCOMPARE(window->findBox()->isEnabled(), place != Place::Group);
    }
};

QTEST_MAIN(TestActions)
#include "tst_actions.moc"
