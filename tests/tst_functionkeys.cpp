#include "app/mainwindow.h"
#include "commandfixtures.h"
#include "editor/codeedit.h"
#include "settings/appsettings.h"

#include <QAction>
#include <QPushButton>
#include <QRegularExpression>
#include <QtTest>

#include <memory>

using namespace CommandFixtures;

Q_DECLARE_METATYPE(CommandFixtures::Place)

namespace {

// Text in which every key's work shows apart: hits of the keyword before and
// after the caret, two words before it and two after, lines below for a group.
const char *const Showcase = "key ab\nab xy|z key\npqr stu key\nstu vwx key";

struct Mode {
    const char *name;
    Place place;
};
const Mode Modes[] = {
    {"normal", Place::Pattern}, {"group", Place::Group}, {"results", Place::Results}, {"read-only", Place::ReadOnly}};

QPushButton *keyButton(MainWindow &w, int n)
{
    return w.findChild<QPushButton *>(QStringLiteral("func%1").arg(n, 2, 10, QLatin1Char('0')));
}

// A menu text without its access key: "(&F) 検索" is named "検索".
QString plainText(QString text)
{
    text.remove(QRegularExpression(QStringLiteral("^\\(&.\\)\\s*")));
    return text.remove(QLatin1Char('&'));
}

// What a key press or button click left behind, as observe() writes it with
// and without the dialogs' titles.
struct Outcome {
    QString look;
    QString plainLook;
    QStringList titles;
};

} // namespace

class TestFunctionKeys : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<MainWindow> window;

    // Puts start where place says, then presses F<n> there (or clicks its
    // button), with Shift if asked. Dialogs get the answer, or are closed.
    Outcome press(Place place, const QString &start, int n, bool shift, bool click = false,
                  const QString &answer = QString())
    {
        CodeEdit *editor = prepare(*window, place, start);
        if (!editor)
            return {QStringLiteral("<no focus>"), QStringLiteral("<no focus>"), {}};
        DialogCatcher dialogs;
        dialogs.answer(answer);
        const Qt::KeyboardModifiers mods = shift ? Qt::ShiftModifier : Qt::NoModifier;
        if (click)
            QTest::mouseClick(keyButton(*window, n), Qt::LeftButton, mods);
        else
            QTest::keyClick(editor, Qt::Key(Qt::Key_F1 + n - 1), mods);
        return {observe(*window, editor, dialogs, true), observe(*window, editor, dialogs), dialogs.titles};
    }

    // What each enabled menu command does at place to the showcase text, by
    // what it leaves behind. Left out: the commands that end the window or
    // start another program.
    QHash<QString, QAction *> commandEffects(Place place)
    {
        const QStringList leftOut{QStringLiteral("actExit"), QStringLiteral("actHelp"), QStringLiteral("actOtherGrep")};
        QHash<QString, QAction *> effects;
        for (QAction *command : window->allActions()) {
            if (leftOut.contains(command->objectName()))
                continue;
            CodeEdit *editor = prepare(*window, place, QLatin1String(Showcase));
            if (!editor || !command->isEnabled())
                continue;
            DialogCatcher dialogs;
            command->trigger();
            effects.insert(observe(*window, editor, dialogs, true), command);
        }
        return effects;
    }

private slots:
    void initTestCase()
    {
        window = openWindow();
        QVERIFY(window);
    }

    void cleanupTestCase() { window.reset(); }

    void init() { resetProgramFolder(); }

    // What each key does where a user would press it. "start" and the
    // observation write the caret as '|' and a selection as '[...|';
    // observe() adds the editor's modes, a changed find box and the dialogs
    // that opened. A non-empty answer is typed into the dialog, with OK.
    void keyEffects_data()
    {
        QTest::addColumn<Place>("place");
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("shift");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("expected");

        const Place normal = Place::Pattern, group = Place::Group;
        QTest::newRow("F1 starts group edit") << normal << 1 << false << "ab|c\nxyz" << "" << "ab|c\nxyz; group";
        QTest::newRow("F2 selects the next hit") << normal << 2 << false << "|x key y key" << "" << "x [key| y key";
        QTest::newRow("Shift+F2 selects the hit before") << normal << 2 << true << "x key y key|" << ""
                                                          << "x key y [key|";
        QTest::newRow("F3 inserts a word chosen in its dialog") << normal << 3 << false << "a|b" << "word"
                                                                << "aword|b; inputDialog";
        QTest::newRow("F3 cancelled inserts nothing") << normal << 3 << false << "a|b" << "" << "a|b; inputDialog";
        QTest::newRow("F4 inserts the keyword") << normal << 4 << false << "a|b" << "" << "akey|b";
        QTest::newRow("Shift+F4 inserts a word chosen in its dialog") << normal << 4 << true << "a|b" << "w"
                                                                      << "aw|b; inputDialog";
        QTest::newRow("F5 takes the word at the caret") << normal << 5 << false << "x |abc y" << "" << "x |abc y; find=abc";
        QTest::newRow("F6 finds what its dialog asks for") << normal << 6 << false << "|x key zz" << "zz"
                                                           << "x key [zz|; find=zz; findDialog";
        QTest::newRow("F7 opens the replace dialog") << normal << 7 << false << "a|b" << "" << "a|b; replaceDialog";
        QTest::newRow("F8 deletes the caret's line") << normal << 8 << false << "a\nb|b\nc" << "" << "a\n|c";
        QTest::newRow("F9 copies the caret's line") << normal << 9 << false << "a\nb|b\nc" << "" << "a\nbb\nb|b\nc";

        QTest::newRow("group F1 ends group edit") << group << 1 << false << "a|bc\nxyz" << "" << "a|bc\nxyz";
        QTest::newRow("group F3 inserts into every line") << group << 3 << false << "a|bc\nxyz\npqr" << "-"
                                                          << "a-|bc\nx-yz\np-qr; group; inputDialog";
        QTest::newRow("group F4 numbers every line") << group << 4 << false << "a|bc\nxyz\npqr" << "7"
                                                     << "a07|bc\nx08yz\np09qr; group; colsNumberDialog";
        QTest::newRow("group F5 deletes the word before") << group << 5 << false << "ab cd|e\nxy za|b" << ""
                                                          << "ab |e\nxy b; group";
        QTest::newRow("group F6 deletes the word after") << group << 6 << false << "ab |cd e\nxy |za b" << ""
                                                         << "ab | e\nxy  b; group";
        QTest::newRow("group F7 deletes to the line start") << group << 7 << false << "ab|c\nxyz\npqr" << ""
                                                            << "|c\nz\nr; group";
        QTest::newRow("group F8 deletes to the line end") << group << 8 << false << "a|bc\nxyz\npq" << ""
                                                          << "a|\nx\np; group";
        QTest::newRow("group F9 aligns at a text") << group << 9 << false << "|a=1\nbbb=2" << "="
                                                   << "|a  =1\nbbb=2; group; colsAlignDialog";
        QTest::newRow("group F10 appends to every line") << group << 10 << false << "a|b\ncd\nef" << ";"
                                                         << "a|b;\ncd;\nef;; group; inputDialog";

        QTest::newRow("results F6 opens the find dialog") << Place::Results << 6 << false << "a|b" << ""
                                                          << "a|b; findDialog";
        QTest::newRow("results F8 deletes the result line") << Place::Results << 8 << false << "a\nb|b\nc" << ""
                                                            << "a\n|c";
        QTest::newRow("preview F2 selects the next hit") << Place::Preview << 2 << false << "|x key y key" << ""
                                                        << "x [key| y key";
        QTest::newRow("preview F6 finds in the preview") << Place::Preview << 6 << false << "|x key zz" << "zz"
                                                         << "x key [zz|; find=zz; findDialog";
        QTest::newRow("read-only F6 finds") << Place::ReadOnly << 6 << false << "|x key zz" << "zz"
                                            << "x key [zz|; find=zz; findDialog";
    }

    void keyEffects()
    {
        QFETCH(Place, place);
        QFETCH(int, key);
        QFETCH(bool, shift);
        QFETCH(QString, start);
        QFETCH(QString, answer);
        QFETCH(QString, expected);

        QCOMPARE(press(place, start, key, shift, false, answer).plainLook, expected);
    }

    // Keys that change nothing where the user is, with or without Shift
    // ("S-"): no edit, no mode, no dialog.
    void keysWithoutEffect_data()
    {
        QTest::addColumn<Place>("place");
        QTest::addColumn<QString>("keys");

        QTest::newRow("normal") << Place::Pattern << "F10 S-F10 F11 S-F11 F12 S-F12";
        QTest::newRow("group") << Place::Group << "F2 S-F2 F11 S-F11 F12 S-F12";
        QTest::newRow("results") << Place::Results
                                 << "F1 S-F1 F2 S-F2 F3 S-F3 F4 F5 S-F5 F7 S-F7 F9 S-F9 F10 S-F10 F11 S-F11 F12 S-F12";
        QTest::newRow("read-only") << Place::ReadOnly
                                   << "F1 S-F1 F2 S-F2 F3 S-F3 F4 S-F4 F5 S-F5 F7 S-F7 F8 S-F8 F9 S-F9 F10 S-F10 "
                                      "F11 S-F11 F12 S-F12";
    }

    void keysWithoutEffect()
    {
        QFETCH(Place, place);
        QFETCH(QString, keys);

        for (QString key : keys.split(QLatin1Char(' '))) {
            const bool shift = key.startsWith(QLatin1String("S-"));
            const int n = key.remove(QStringLiteral("S-")).mid(1).toInt();
            CodeEdit *editor = prepare(*window, place, QLatin1String(Showcase));
            QVERIFY(editor);
            const QString before = observe(*window, editor, DialogCatcher());
            QCOMPARE(press(place, QLatin1String(Showcase), n, shift).plainLook, before);
        }
    }

    // A click on a button does what its key does, with Shift as with Shift,
    // and leaves the focus where it was.
    void buttonsDoWhatTheirKeysDo_data()
    {
        QTest::addColumn<Place>("place");
        for (const Mode &m : Modes)
            QTest::newRow(m.name) << m.place;
    }

    void buttonsDoWhatTheirKeysDo()
    {
        QFETCH(Place, place);
        for (int n = 1; n <= 12; ++n) {
            for (const bool shift : {false, true}) {
                const QByteArray where = (shift ? "Shift+F" : "F") + QByteArray::number(n);
                const QString byKey = press(place, QLatin1String(Showcase), n, shift).look;
                const QString byClick = press(place, QLatin1String(Showcase), n, shift, true).look;
                QVERIFY2(byClick == byKey, where + ": click " + byClick.toUtf8() + " | key " + byKey.toUtf8());
            }
        }
    }

    // Each button is labelled by what its key does in the focused editor's
    // mode. Where the key does what a menu command does, the label is that
    // command's text; where it opens a dialog of its own, the dialog's title
    // begins with the label; elsewhere one effect has one label in every
    // mode, and different effects have different labels. A key that does
    // nothing keeps its own name. With Shift a key either does the same as
    // without, or what a menu command does: the menu is where that is named.
    void labelsNameTheirEffects()
    {
        QHash<QString, QString> labelOfEffect;   // every mode: effect -> label
        for (const Mode &m : Modes) {
            const QHash<QString, QAction *> commands = commandEffects(m.place);
            CodeEdit *editor = prepare(*window, m.place, QLatin1String(Showcase));
            QVERIFY(editor);
            const QString unchanged = observe(*window, editor, DialogCatcher(), true);
            QHash<QString, QString> effectOfLabel;   // this mode: label -> effect

            for (int n = 1; n <= 12; ++n) {
                QVERIFY(prepare(*window, m.place, QLatin1String(Showcase)));
                QPushButton *button = keyButton(*window, n);
                QVERIFY(button);
                const QString label = button->text();
                const QByteArray where = QByteArray(m.name) + " F" + QByteArray::number(n) + " \"" + label.toUtf8() + '"';
                const Outcome plain = press(m.place, QLatin1String(Showcase), n, false);
                const Outcome shifted = press(m.place, QLatin1String(Showcase), n, true);

                if (shifted.look != plain.look && shifted.look != unchanged)
                    QVERIFY2(commands.contains(shifted.look), where + " with Shift: " + shifted.look.toUtf8());
                if (plain.look == unchanged) {
                    QVERIFY2(label == button->toolTip(), where);
                    continue;
                }
                QVERIFY2(!label.isEmpty() && label != button->toolTip(), where);

                QAction *same = commands.value(plain.look);
                if (same && shifted.look == plain.look)
                    QVERIFY2(label == plainText(same->text()), where + " does " + same->text().toUtf8());
                else if (!same && !plain.titles.isEmpty())
                    QVERIFY2(plain.titles.first().startsWith(label), where + " opens " + plain.titles.first().toUtf8());

                if (labelOfEffect.contains(plain.look))
                    QVERIFY2(labelOfEffect.value(plain.look) == label,
                             where + " elsewhere \"" + labelOfEffect.value(plain.look).toUtf8() + '"');
                labelOfEffect.insert(plain.look, label);
                if (effectOfLabel.contains(label))
                    QVERIFY2(effectOfLabel.value(label) == plain.look, where + " labels two effects");
                effectOfLabel.insert(label, plain.look);
            }
        }
    }

    // Group edit shows in the bar's colour.
    void barColourShowsGroupEdit_data()
    {
        QTest::addColumn<Place>("place");
        QTest::addColumn<bool>("groupColour");
        for (const Mode &m : Modes)
            QTest::newRow(m.name) << m.place << (m.place == Place::Group);
    }

    void barColourShowsGroupEdit()
    {
        QFETCH(Place, place);
        QFETCH(bool, groupColour);
        QVERIFY(prepare(*window, place, QLatin1String(Showcase)));
        const AppSettings &s = AppSettings::instance();
        const QString colour = (groupColour ? s.palette_Base : s.palette_Button).name();
        for (int n = 1; n <= 12; ++n)
            QVERIFY2(keyButton(*window, n)->styleSheet().contains(colour), qPrintable(keyButton(*window, n)->styleSheet()));
    }
};

QTEST_MAIN(TestFunctionKeys)
#include "tst_functionkeys.moc"
