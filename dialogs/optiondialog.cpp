/*
 * Moves settings between AppSettings and the widgets of the form, with the colours kept apart in a
 * working map. The constructor sets ranges and fills lists before it loads the controls; run()
 * shows the dialog and, once accepted, calls storeColors() and then storeControls(). The colour
 * buttons change only the map colors, and drawSamples() and previewWindowColors() show its state
 * in the dialog. The tables below tie setting keys, settings members, palette roles and widget
 * names together by string, so a key must be spelt alike in each of them.
 */
#include "dialogs/optiondialog.h"

#include "grep/textencoding.h"
#include "settings/appsettings.h"
#include "settings/fontnames.h"
#include "settings/optionvalues.h"

#include <QColorDialog>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QLayout>
#include <QMessageBox>

#include <utility>

namespace {

// Every colour the dialog carries, with the member that holds it.
struct ColorMember {
    // Also the key in the working map. A misspelt key is not reported: looking it up in the map
    // just gives an invalid QColor.
    const char *key;
    // A pointer to member lets one loop load the colours and another store them, with no line of
    // code per colour.
    QColor AppSettings::*member;
    bool window;   // a colour of the application palette
};

// loadControls() and storeColors() both walk this table. A colour missing here could still be
// changed in the working map, but it would neither be loaded from the settings nor written back to
// them.
const ColorMember kColors[] = {
    {"color/backcolor", &AppSettings::color_backcolor, false},
    {"color/forecolor", &AppSettings::color_forecolor, false},
    {"color/hlbackcolor", &AppSettings::color_hlbackcolor, false},
    {"color/hlforecolor", &AppSettings::color_hlforecolor, false},
    {"color/colscolor", &AppSettings::color_colscolor, false},
    {"color/cursorcolor", &AppSettings::color_cursorcolor, false},
    {"color/findcolor1", &AppSettings::color_findcolor1, false},
    {"color/findcolor2", &AppSettings::color_findcolor2, false},
    {"color/reteralcolor", &AppSettings::color_reteralcolor, false},
    {"color/reservecolor", &AppSettings::color_reservecolor, false},
    {"color/keywordcolor", &AppSettings::color_keywordcolor, false},
    {"color/lnumbackcolor", &AppSettings::color_lnumbackcolor, false},
    {"color/lnumforecolor", &AppSettings::color_lnumforecolor, false},
    {"color/commentcolor", &AppSettings::color_commentcolor, false},
    {"color/valuecolor", &AppSettings::color_valuecolor, false},
    {"color/boxcolor", &AppSettings::color_boxcolor, false},
    {"color/classcolor", &AppSettings::color_classcolor, false},
    {"color/ctrlcolor", &AppSettings::color_ctrlcolor, false},
    {"color/fnamecolor", &AppSettings::color_fnamecolor, false},
    {"palette/Window", &AppSettings::palette_Window, true},
    {"palette/WindowText", &AppSettings::palette_WindowText, true},
    {"palette/Base", &AppSettings::palette_Base, true},
    {"palette/AlternateBase", &AppSettings::palette_AlternateBase, true},
    {"palette/ToolTipBase", &AppSettings::palette_ToolTipBase, true},
    {"palette/ToolTipText", &AppSettings::palette_ToolTipText, true},
    {"palette/Text", &AppSettings::palette_Text, true},
    {"palette/Button", &AppSettings::palette_Button, true},
    {"palette/ButtonText", &AppSettings::palette_ButtonText, true},
    {"palette/BrightText", &AppSettings::palette_BrightText, true},
    {"palette/Link", &AppSettings::palette_Link, true},
    {"palette/Highlight", &AppSettings::palette_Highlight, true},
    {"palette/HighlightedText", &AppSettings::palette_HighlightedText, true},
};

// Used for the preview in the dialog only. It lists the same keys as the window entries of
// kColors, so a new window colour needs a line in both tables.
const struct {
    QPalette::ColorRole role;
    const char *key;
} kWindowRoles[] = {
    {QPalette::Window, "palette/Window"},
    {QPalette::WindowText, "palette/WindowText"},
    {QPalette::Base, "palette/Base"},
    {QPalette::AlternateBase, "palette/AlternateBase"},
    {QPalette::ToolTipBase, "palette/ToolTipBase"},
    {QPalette::ToolTipText, "palette/ToolTipText"},
    {QPalette::Text, "palette/Text"},
    {QPalette::Button, "palette/Button"},
    {QPalette::ButtonText, "palette/ButtonText"},
    {QPalette::BrightText, "palette/BrightText"},
    {QPalette::Link, "palette/Link"},
    {QPalette::Highlight, "palette/Highlight"},
    {QPalette::HighlightedText, "palette/HighlightedText"},
};

// A sample row of the colour section (its widgets are in the form): the
// label previews background and text; each button edits one colour.
struct SampleRow {
    // The object name of the label in the form; drawSamples() finds the widget by it.
    const char *label;
    // The ground and text keys for the preview. They need not be the keys being edited: the
    // lbl_comment row shows its text on color/backcolor but lets the user change only
    // color/commentcolor.
    const char *back;
    const char *fore;
    // The object name of a button, which its clicked slot passes to pickColor() as a literal.
    const char *button1;
    const char *key1;
    const char *button2;   // or null
    const char *key2;
};

// Each button name stands in one row only, so pickColor() finds a single key for it. Several rows
// share color/backcolor as their ground, which is why a change of one colour redraws all the
// samples. The rows lbl_func and lbl_cols edit the ground and show the plain text colour on it.
const SampleRow kSamples[] = {
    {"lbl_fore", "color/backcolor", "color/forecolor", "pb_c01", "color/backcolor", "pb_c02", "color/forecolor"},
    {"lbl_hlfore", "color/hlbackcolor", "color/hlforecolor",
     "pb_c04", "color/hlbackcolor", "pb_c05", "color/hlforecolor"},
    {"lbl_filename", "color/lnumbackcolor", "color/lnumforecolor",
     "pb_c17", "color/lnumbackcolor", "pb_c10", "color/lnumforecolor"},
    {"lbl_comment", "color/backcolor", "color/commentcolor", "pb_c06", "color/commentcolor", nullptr, nullptr},
    {"lbl_value", "color/backcolor", "color/valuecolor", "pb_c11", "color/valuecolor", nullptr, nullptr},
    {"lbl_find", "color/backcolor", "color/findcolor1", "pb_c07", "color/findcolor1", nullptr, nullptr},
    {"lbl_func", "color/boxcolor", "color/forecolor", "pb_c12", "color/boxcolor", nullptr, nullptr},
    {"lbl_reserve", "color/backcolor", "color/reservecolor", "pb_c08", "color/reservecolor", nullptr, nullptr},
    {"lbl_keyword", "color/backcolor", "color/keywordcolor", "pb_c19", "color/keywordcolor", nullptr, nullptr},
    {"lbl_class", "color/backcolor", "color/classcolor", "pb_c13", "color/classcolor", nullptr, nullptr},
    {"lbl_reteral", "color/backcolor", "color/reteralcolor", "pb_c09", "color/reteralcolor", nullptr, nullptr},
    {"lbl_ctrl", "color/backcolor", "color/ctrlcolor", "pb_c14", "color/ctrlcolor", nullptr, nullptr},
    {"lbl_fname", "color/backcolor", "color/fnamecolor", "pb_c15", "color/fnamecolor", nullptr, nullptr},
    // The underline is drawn on the editor's ground: shown as such.
    {"lbl_cursor", "color/backcolor", "color/cursorcolor", "pb_c18", "color/cursorcolor", nullptr, nullptr},
    {"lbl_cols", "color/colscolor", "color/forecolor", "pb_c03", "color/colscolor", nullptr, nullptr},
};

// One colour of a preset, under the same key as in the working map; keys a preset does not name
// keep their working colour.
struct PresetColor {
    const char *key;
    QColor color;
};

// The tool-tip text stays dark on the light tip ground, so tips stay readable.
const PresetColor kDarkPreset[] = {
    {"color/backcolor", QColor(33, 33, 43)}, {"color/forecolor", QColor(255, 255, 255)},
    {"color/hlbackcolor", QColor(70, 130, 180)}, {"color/hlforecolor", QColor(255, 255, 255)},
    {"color/colscolor", QColor(0, 57, 84)}, {"color/cursorcolor", QColor(255, 0, 0)},
    {"color/findcolor1", QColor(255, 0, 0)}, {"color/findcolor2", QColor(255, 0, 0)},
    {"color/reteralcolor", QColor(255, 255, 127)}, {"color/reservecolor", QColor(0, 255, 255)},
    {"color/valuecolor", QColor(255, 170, 0)}, {"color/boxcolor", QColor(140, 0, 0)},
    {"color/classcolor", QColor(126, 255, 245)}, {"color/ctrlcolor", QColor(119, 119, 187)},
    // Line numbers a step lighter than grey 126, which read at 1.9:1 on their ground.
    {"color/commentcolor", QColor(170, 255, 127)}, {"color/lnumforecolor", QColor(176, 176, 176)},
    {"color/lnumbackcolor", QColor(83, 83, 83)},
    {"palette/Window", QColor(65, 65, 65)}, {"palette/WindowText", QColor(255, 255, 255)},
    {"palette/Base", QColor(65, 65, 65)}, {"palette/AlternateBase", QColor(65, 65, 65)},
    {"palette/ToolTipBase", QColor(255, 255, 255)}, {"palette/ToolTipText", QColor(0, 0, 0)},
    {"palette/Text", QColor(255, 255, 255)}, {"palette/Button", QColor(65, 65, 65)},
    {"palette/ButtonText", QColor(255, 255, 255)}, {"palette/BrightText", QColor(255, 0, 0)},
    {"palette/Link", QColor(42, 130, 218)}, {"palette/Highlight", QColor(42, 130, 218)},
    {"palette/HighlightedText", QColor(0, 0, 0)},
};

// Shared by the two combo boxes for new documents; must run before loadControls(), since an empty
// box cannot take a current index.
void fillEncodings(QComboBox *codeset, QComboBox *crlf)
{
    // Starts at 1 to leave out entry 0, the "Default" one, so a row is the encoding index less
    // one: index 1 is row 0. loadControls() and storeControls() convert with the same offset.
    for (int i = 1; i < TextEncoding::EncodingCount; ++i)
        codeset->addItem(QLatin1String(TextEncoding::EncodingNames[i]));
    // Line breaks are listed from 0, so here row and code are equal.
    for (int i = 0; i < TextEncoding::LineBreakCount; ++i)
        crlf->addItem(QLatin1String(TextEncoding::LineBreakNames[i]));
    // setupUi has laid the first page out already, and a combo box keeps the
    // minimum size it measured then, with no items, until its style changes.
    for (QComboBox *box : {codeset, crlf}) {
        // sendEvent delivers at once and does not take ownership, so the event can live on the
        // stack.
        QEvent restyle(QEvent::StyleChange);
        QCoreApplication::sendEvent(box, &restyle);
    }
}

// Builds a fresh font from family, size and weight alone, so other attributes of the earlier font,
// such as italic, are not carried over.
QFont fontFrom(const QFontComboBox *family, const QSpinBox *size, const QCheckBox *bold)
{
    QFont font;
    font.setFamily(family->currentFont().family());
    font.setPointSize(size->value());
    // Weights on the Qt 5 scale, where 50 is normal and 75 is bold.
    font.setWeight(bold->isChecked() ? 75 : 50);
    return font;
}

} // namespace

// The order of the steps matters: form first, then ranges and lists, then the values, and the size
// last, when all that affects the size hint is in place.
optionDialog::optionDialog(QWidget *parent) : QDialog(parent)
{
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    // Set on the dialog so that the widgets setupUi creates inherit it.
    setFont(localFont(AppSettings::instance().inpFont));
    setupUi(this);
    // OK and Cancel come after the first page in the tab order, before the second.
    QPushButton *ok = buttonBox->button(QDialogButtonBox::Ok);
    QWidget::setTabOrder(le_excusionfile, ok);
    QWidget::setTabOrder(ok, buttonBox->button(QDialogButtonBox::Cancel));

    const std::pair<QSpinBox *, OptionValues::Range> ranges[] = {
        {fontsize1, OptionValues::InputFontSize}, {fontsize3, OptionValues::EditorFontSize},
        {tabcolm, OptionValues::TabColumns}, {maxfhist, OptionValues::FileHistoryMax},
        {codechksize, OptionValues::CodeCheckSize}, {bigsize, OptionValues::SizeLimitMegabytes},
        {cursorPix, OptionValues::CaretWidth}, {detectsize, OptionValues::DetectSize},
        {backupcnt, OptionValues::IniBackups},
    };
    // A spin box clips what it is given to its current range, so the ranges must be set before
    // loadControls() sets the values. With a range ending at 99, a setting of 120 would show as 99
    // and be stored as 99 on OK.
    for (const auto &[box, range] : ranges) {
        box->setRange(range.minimum, range.maximum);
        box->setSingleStep(range.step);
    }
    fillEncodings(cb_codeset, cb_crlf);
    // setupUi laid the first page out before these ranges and lists were set:
    // forget what it measured, so that the size below takes them in.
    for (QLayout *layout : findChildren<QLayout *>())
        layout->invalidate();
    for (QWidget *widget : findChildren<QWidget *>())
        widget->updateGeometry();

    // Needs the ranges and the encoding lists set above.
    loadControls();
    // Larger input fonts need more room than the usual size.
    resize(sizeHint().expandedTo(QSize(773, 689)));
}

// Fills the working colours and every control from the settings. storeControls() is its
// counterpart: a control added to one needs a line in the other, or its setting is either shown
// wrongly or not kept.
void optionDialog::loadControls()
{
    const AppSettings &s = AppSettings::instance();
    for (const ColorMember &c : kColors)
        colors[QLatin1String(c.key)] = s.*c.member;
    // Reads the working map, so it comes after the loop that fills it.
    drawSamples();

    font1->setCurrentFont(s.inpFont);
    fontsize1->setValue(s.inpFont.pointSize());
    // In Qt 5, 57 is medium weight, so anything heavier ticks the box. A font of weight 63
    // therefore shows as bold and is stored with weight 75 on OK.
    ckbox1->setChecked(s.inpFont.weight() > 57);
    font3->setCurrentFont(s.textFont);
    fontsize3->setValue(s.textFont.pointSize());
    ckbox3->setChecked(s.textFont.weight() > 57);

    tabcolm->setValue(s.tabcolm);
    chk_tabcr->setChecked(s.tabcr);
    chk_cursorback->setChecked(s.cursorback);
    chk_linenumber->setChecked(s.chk_linenumber);
    chk_unicode->setChecked(s.chk_unicode);
    chk_emptyline->setChecked(s.chk_emptyline);
    chk_filehistory->setChecked(s.chk_filehistory);
    maxfhist->setValue(s.maxfhist);
    chk_scrollcenter->setChecked(s.chk_scrollcenter);
    chk_lfformat->setChecked(s.chk_lfformat);
    // The defaults new documents get now.
    cb_codeset->setCurrentIndex(TextEncoding::isEncodingIndex(s.newfile_codeset) ? s.newfile_codeset - 1 : -1);
    // An unknown code selects nothing (-1), and storeControls() then leaves the setting alone. The
    // encoding box above works in the same way.
    cb_crlf->setCurrentIndex(TextEncoding::isLineBreakCode(s.newfile_lb) ? s.newfile_lb : -1);
    chkBom->setChecked(s.newfile_bom);
    le_defaultpath->setText(s.defaultpath);
    codechksize->setValue(s.codechksize);
    bigsize->setValue(s.bigsize);
    chk_case->setChecked(s.grep_case);
    chk_subdir->setChecked(s.grep_subdir);
    le_excusiondir->setText(OptionValues::joinList(s.excusiondir));
    le_excusionfile->setText(OptionValues::joinList(s.excusionfile));
    chk_backno->setChecked(s.backno);
    le_backpath->setText(s.backuppath);
    le_editor->setText(s.editor_editor);
    le_editor_para->setText(s.editor_para);

    chk_zenspc->setChecked(s.zenspc);
    // A value outside the known styles shows as the first one, and OK then stores 0 in its place.
    cb_tabfont->setCurrentIndex(s.tabfont >= 0 && s.tabfont < OptionValues::TabMarkStyles ? s.tabfont : 0);
    cursorPix->setValue(s.cursorPix);
    chk_nocolumn->setChecked(s.nocolumn);
    chk_column->setChecked(s.chk_column);
    chk_complete->setChecked(s.chk_complete);
    // The editor takes the first key switched on in this order.
    if (s.cmp_ctrlE)
        cmp_ctrlE->setChecked(true);
    else if (s.cmp_ctrlTab)
        cmp_ctrlTab->setChecked(true);
    else if (s.cmp_ctrlSPC)
        cmp_ctrlSPC->setChecked(true);
    // A disabled radio button keeps its check mark, so storeControls() can still read the chosen
    // key while completion is off.
    for (QRadioButton *key : {cmp_ctrlE, cmp_ctrlTab, cmp_ctrlSPC})
        key->setEnabled(s.chk_complete);
    detectsize->setValue(s.newfile_detectsize);
    chk_resultword->setChecked(s.word);
    backupcnt->setValue(s.backupcnt);
}

// Compares before it assigns, since afterwards the old value is gone. Only entries marked window
// count for the result: a new color/backcolor is stored but returns false, a new palette/Base
// returns true.
bool optionDialog::storeColors()
{
    AppSettings &s = AppSettings::instance();
    bool windowChanged = false;
    for (const ColorMember &c : kColors) {
        const QColor working = colors.value(QLatin1String(c.key));
        if (c.window && working != s.*c.member)
            windowChanged = true;
        s.*c.member = working;
    }
    return windowChanged;
}

// Writes the controls into the settings record; colours are left to storeColors().
void optionDialog::storeControls()
{
    AppSettings &s = AppSettings::instance();
    s.inpFont = fontFrom(font1, fontsize1, ckbox1);
    // Keeps the second copy of the input font equal to the one just chosen.
    s.inpFontLoaded = s.inpFont;
    s.textFont = fontFrom(font3, fontsize3, ckbox3);

    s.tabcolm = tabcolm->value();
    s.tabcr = chk_tabcr->isChecked();
    s.cursorback = chk_cursorback->isChecked();
    s.chk_linenumber = chk_linenumber->isChecked();
    s.chk_unicode = chk_unicode->isChecked();
    s.chk_emptyline = chk_emptyline->isChecked();
    s.chk_filehistory = chk_filehistory->isChecked();
    s.maxfhist = maxfhist->value();
    s.chk_scrollcenter = chk_scrollcenter->isChecked();
    s.chk_lfformat = chk_lfformat->isChecked();
    // Both sets: the first is the one new documents take.
    if (cb_codeset->currentIndex() >= 0)
        s.newfile_codeset = s.newfile_codeset2 = cb_codeset->currentIndex() + 1;
    // -1 means nothing is selected, and the old line break stays. Row 0 is a real choice, hence
    // the test for >= 0.
    if (cb_crlf->currentIndex() >= 0)
        s.newfile_lb = s.newfile_lb2 = cb_crlf->currentIndex();
    s.newfile_bom = s.newfile_bom2 = chkBom->isChecked();
    s.defaultpath = OptionValues::defaultPathFromInput(le_defaultpath->text());
    s.codechksize = codechksize->value();
    s.bigsize = bigsize->value();
    s.grep_case = chk_case->isChecked();
    s.grep_subdir = chk_subdir->isChecked();
    s.excusiondir = OptionValues::splitList(le_excusiondir->text());
    s.excusionfile = OptionValues::splitList(le_excusionfile->text());
    s.backno = chk_backno->isChecked();
    s.backuppath = OptionValues::backupFolderFromInput(le_backpath->text());
    s.editor_editor = le_editor->text();
    s.editor_para = le_editor_para->text();

    s.zenspc = chk_zenspc->isChecked();
    s.tabfont = cb_tabfont->currentIndex();
    s.cursorPix = cursorPix->value();
    s.nocolumn = chk_nocolumn->isChecked();
    s.chk_column = chk_column->isChecked();
    s.chk_complete = chk_complete->isChecked();
    // With no key chosen the flags stay as they were.
    if (cmp_ctrlE->isChecked() || cmp_ctrlTab->isChecked() || cmp_ctrlSPC->isChecked()) {
        // All three are written together, so flags that were on at the same time before are
        // replaced by the state of the buttons.
        s.cmp_ctrlE = cmp_ctrlE->isChecked();
        s.cmp_ctrlTab = cmp_ctrlTab->isChecked();
        s.cmp_ctrlSPC = cmp_ctrlSPC->isChecked();
    }
    s.newfile_detectsize = detectsize->value();
    s.word = chk_resultword->isChecked();
    s.backupcnt = backupcnt->value();
}

// After Cancel neither store method runs, so the working colours vanish with the dialog and the
// settings stay as they were.
bool optionDialog::run(QWidget *parent)
{
    auto *dialog = new optionDialog(parent);
    const bool accepted = dialog->exec() == QDialog::Accepted;
    if (accepted) {
        // The colours are in the settings before the message appears. The message box runs its own
        // event loop, so while it is open the new colours stand beside the old values of the other
        // settings.
        if (dialog->storeColors())
            QMessageBox::information(dialog, paletteChangeTitle(), paletteChangeText(), QMessageBox::Ok);
        dialog->storeControls();
    }
    // Deleted only now, since storeControls() reads its widgets and the message box has it as
    // parent.
    delete dialog;
    return accepted;
}

// Redraws every sample from the working map. It can be called at any time after the map is filled,
// and changes nothing but the labels.
void optionDialog::drawSamples()
{
    for (const SampleRow &row : kSamples) {
        // A row whose label is not in the form is passed over.
        auto *sample = findChild<QLabel *>(QLatin1String(row.label));
        if (!sample)
            continue;
        // An unset colour has the name of black, and is drawn so as a
        // ground. Unset text (a colour no rule has used yet) shows as the
        // editor's plain text: black would vanish on the dark editor ground.
        sample->setStyleSheet(QStringLiteral("QWidget {background-color: ") + colors.value(QLatin1String(row.back)).name()
                              + QStringLiteral(";}"));
        // A colour never set is an invalid QColor, not black; only isValid() tells the two apart.
        QColor fore = colors.value(QLatin1String(row.fore));
        if (!fore.isValid())
            fore = colors.value(QStringLiteral("color/forecolor"));
        // The ground comes from the style sheet, so only the text role has to change in the
        // label's palette.
        QPalette p = sample->palette();
        p.setColor(QPalette::WindowText, fore);
        sample->setPalette(p);
    }
    // The window row shows the dialog's own palette.
    if (auto *window = findChild<QLabel *>(QStringLiteral("lbl_window"))) {
        // A label does not paint its palette ground by itself; without this the window colour
        // would not be filled in.
        window->setAutoFillBackground(true);
        window->setPalette(palette());
    }
}

// Finds the setting key by the button's name, then edits that key in the working map: "pb_c05" is
// the second button of the lbl_hlfore row and so gives color/hlforecolor.
void optionDialog::pickColor(const char *button)
{
    QString key;
    for (const SampleRow &row : kSamples) {
        if (qstrcmp(row.button1, button) == 0)
            key = QLatin1String(row.key1);
        else if (row.button2 && qstrcmp(row.button2, button) == 0)
            key = QLatin1String(row.key2);
    }
    // Trips in debug builds when a slot passes a name that kSamples does not have.
    Q_ASSERT(!key.isEmpty());
    const QColor chosen = QColorDialog::getColor(colors.value(key), this, QString());
    // The colour dialog returns an invalid colour on Cancel, and the working colour stays.
    if (!chosen.isValid())
        return;
    colors[key] = chosen;
    drawSamples();
}

// Shows the working window colours on this dialog alone; the palette of the application is not
// touched here.
void optionDialog::previewWindowColors()
{
    QPalette p = palette();
    // Each role gets the same colour in all three groups, so the window looks alike whether or not
    // it is active.
    for (const auto &role : kWindowRoles) {
        const QColor c = colors.value(QLatin1String(role.key));
        for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            p.setColor(group, role.role, c);
    }
    // Must follow the loop, which has just given the disabled group the normal colours. The green
    // is for the preview and does not enter the working map.
    p.setColor(QPalette::Disabled, QPalette::Text, Qt::darkGreen);
    p.setColor(QPalette::Disabled, QPalette::ButtonText, Qt::darkGreen);
    setPalette(p);
    // Set on each child as well, because a widget with a palette of its own, as drawSamples()
    // gives the labels, would not take these roles from its parent.
    for (QWidget *child : findChildren<QWidget *>())
        child->setPalette(p);
    // Last, because the loop above has overwritten the text colours of the sample labels.
    drawSamples();
}

// Derives four window colours from one choice: the base and, with less alpha, the window, the
// alternate rows and the buttons.
void optionDialog::on_pb_base_clicked()
{
    const QColor chosen = QColorDialog::getColor(colors.value(QStringLiteral("palette/Base")), this, QString());
    if (!chosen.isValid())
        return;
    // The red, green and blue parts stay the same. With an alpha of 255 the window gets 255 - 85 =
    // 170 and the button 255 - 51 = 204.
    const int a = chosen.alpha();
    QColor window = chosen;
    window.setAlpha(a - a / 3);
    QColor button = chosen;
    button.setAlpha(a - a / 5);
    colors[QStringLiteral("palette/Base")] = chosen;
    colors[QStringLiteral("palette/Window")] = window;
    colors[QStringLiteral("palette/AlternateBase")] = window;
    colors[QStringLiteral("palette/Button")] = button;
    previewWindowColors();
}

// Gives the four text roles one colour; the highlighted text and the link keep theirs.
void optionDialog::on_pb_text_clicked()
{
    const QColor chosen = QColorDialog::getColor(colors.value(QStringLiteral("palette/Text")), this, QString());
    if (!chosen.isValid())
        return;
    // The tool-tip ground keeps its colour: text on a ground of the same
    // colour could not be read.
    for (const char *key : {"palette/WindowText", "palette/ToolTipText", "palette/Text", "palette/ButtonText"})
        colors[QLatin1String(key)] = chosen;
    // Takes the blue part of the choice as the strength of a pure red: white gives (255, 0, 0),
    // and (0, 128, 64) gives (64, 0, 0).
    colors[QStringLiteral("palette/BrightText")] = QColor(chosen.blue(), 0, 0);
    previewWindowColors();
}

// Replaces the working colours the preset names, both editor and window ones. Nothing is stored
// until OK, so Cancel undoes it.
void optionDialog::on_pb_dark_clicked()
{
    for (const PresetColor &preset : kDarkPreset)
        colors[QLatin1String(preset.key)] = preset.color;
    // Also redraws the samples, so the editor colours need no call of their own.
    previewWindowColors();
}

void optionDialog::on_pb_editor_clicked()
{
    // Programs here have no file-name extension: the chooser lists the
    // executable files, and folders to walk through.
    QFileDialog chooser(this, editorCaption(), le_editor->text());
    // Qt's own dialog applies the QDir filter set below; a native one may not.
    chooser.setOption(QFileDialog::DontUseNativeDialog);
    chooser.setFileMode(QFileDialog::ExistingFile);
    // AllDirs lists folders whatever the name filter says, and leaving out only "." keeps ".." for
    // going up.
    chooser.setFilter(QDir::AllDirs | QDir::Files | QDir::Executable | QDir::NoDot);
    chooser.setNameFilter(QStringLiteral("実行ファイル (*)"));
    if (chooser.exec() == QDialog::Accepted && !chooser.selectedFiles().isEmpty())
        le_editor->setText(chooser.selectedFiles().constFirst());
}

void optionDialog::on_pb_path_clicked()
{
    const QString folder = QFileDialog::getExistingDirectory(
        this, pathCaption(), le_defaultpath->text(), QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
    // An empty result means the user cancelled; the path typed before then stays.
    if (!folder.isEmpty())
        le_defaultpath->setText(folder);
}

// These slots are connected by name, on_ plus object name plus _clicked, so renaming a button in
// the form cuts it off without a compile error. The literal must equal both the object name and
// the entry in kSamples.
void optionDialog::on_pb_c01_clicked() { pickColor("pb_c01"); }
void optionDialog::on_pb_c02_clicked() { pickColor("pb_c02"); }
void optionDialog::on_pb_c03_clicked() { pickColor("pb_c03"); }
void optionDialog::on_pb_c04_clicked() { pickColor("pb_c04"); }
void optionDialog::on_pb_c05_clicked() { pickColor("pb_c05"); }
void optionDialog::on_pb_c06_clicked() { pickColor("pb_c06"); }
void optionDialog::on_pb_c07_clicked() { pickColor("pb_c07"); }
void optionDialog::on_pb_c08_clicked() { pickColor("pb_c08"); }
void optionDialog::on_pb_c09_clicked() { pickColor("pb_c09"); }
void optionDialog::on_pb_c10_clicked() { pickColor("pb_c10"); }
void optionDialog::on_pb_c11_clicked() { pickColor("pb_c11"); }
void optionDialog::on_pb_c12_clicked() { pickColor("pb_c12"); }
void optionDialog::on_pb_c13_clicked() { pickColor("pb_c13"); }
void optionDialog::on_pb_c14_clicked() { pickColor("pb_c14"); }
void optionDialog::on_pb_c15_clicked() { pickColor("pb_c15"); }
void optionDialog::on_pb_c17_clicked() { pickColor("pb_c17"); }
void optionDialog::on_pb_c18_clicked() { pickColor("pb_c18"); }
void optionDialog::on_pb_c19_clicked() { pickColor("pb_c19"); }
