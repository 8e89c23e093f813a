#include "dialogs/optiondialog.h"

#include "grep/textencoding.h"
#include "settings/appsettings.h"
#include "settings/fontnames.h"
#include "settings/optionvalues.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFontComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Every colour the dialog carries, with the member that holds it.
struct ColorMember {
    const char *key;
    QColor AppSettings::*member;
    bool window;   // a colour of the application palette
};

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

// A sample row of the colour section: the label previews background and
// text; each button edits one colour.
struct SampleRow {
    const char *label;
    const char *text;
    const char *back;
    const char *fore;
    const char *button1;
    const char *key1;
    const char *button2;   // or null
    const char *key2;
};

const SampleRow kSamples[] = {
    {"lbl_fore", "エディタ背景と文字色", "color/backcolor", "color/forecolor",
     "pb_c01", "color/backcolor", "pb_c02", "color/forecolor"},
    {"lbl_hlfore", "選択時背景と文字色", "color/hlbackcolor", "color/hlforecolor",
     "pb_c04", "color/hlbackcolor", "pb_c05", "color/hlforecolor"},
    {"lbl_filename", "行番号欄背景と文字色", "color/lnumbackcolor", "color/lnumforecolor",
     "pb_c17", "color/lnumbackcolor", "pb_c10", "color/lnumforecolor"},
    {"lbl_comment", "コメント文字色", "color/backcolor", "color/commentcolor", "pb_c06", "color/commentcolor", nullptr, nullptr},
    {"lbl_value", "数値文字色", "color/backcolor", "color/valuecolor", "pb_c11", "color/valuecolor", nullptr, nullptr},
    {"lbl_find", "キーワード文字色", "color/backcolor", "color/findcolor1", "pb_c07", "color/findcolor1", nullptr, nullptr},
    {"lbl_func", "箱型選択背景色", "color/boxcolor", "color/forecolor", "pb_c12", "color/boxcolor", nullptr, nullptr},
    {"lbl_reserve", "予約語文字色", "color/backcolor", "color/reservecolor", "pb_c08", "color/reservecolor", nullptr, nullptr},
    {"lbl_keyword", "言語キーワード文字色", "color/backcolor", "color/keywordcolor", "pb_c19", "color/keywordcolor", nullptr, nullptr},
    {"lbl_class", "プリプロセッサ文字色", "color/backcolor", "color/classcolor", "pb_c13", "color/classcolor", nullptr, nullptr},
    {"lbl_reteral", "文字列色", "color/backcolor", "color/reteralcolor", "pb_c09", "color/reteralcolor", nullptr, nullptr},
    {"lbl_ctrl", "改行コード文字色", "color/backcolor", "color/ctrlcolor", "pb_c14", "color/ctrlcolor", nullptr, nullptr},
    {"lbl_fname", "Grep結果ファイル名", "color/backcolor", "color/fnamecolor", "pb_c15", "color/fnamecolor", nullptr, nullptr},
    // The underline is drawn on the editor's ground: shown as such.
    {"lbl_cursor", "カーソル行のアンダーライン色", "color/backcolor", "color/cursorcolor",
     "pb_c18", "color/cursorcolor", nullptr, nullptr},
    {"lbl_cols", "集団編集時の選択色", "color/colscolor", "color/forecolor", "pb_c03", "color/colscolor", nullptr, nullptr},
};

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

const char *const kParameterHelp =
    "<html><head/><body><p>パラメータマクロ</p><p>％ｆ ”カレントファイル名（フルパス）”に置換されます。</p>"
    "<p>％l (line)行番号に置換されます。</p><p>％c (column)桁位置に置換されます。</p>"
    "<p>参考例 corvane.exe 「-j%l,%c %f」</p></body></html>";

QCheckBox *checkBox(const char *name, const char *text, QWidget *parent)
{
    auto *box = new QCheckBox(QString::fromUtf8(text), parent);
    box->setObjectName(QLatin1String(name));
    return box;
}

QLabel *label(const char *name, const char *text, QWidget *parent)
{
    auto *l = new QLabel(QString::fromUtf8(text), parent);
    l->setObjectName(QLatin1String(name));
    return l;
}

QSpinBox *spinBox(const char *name, const OptionValues::Range &range, QWidget *parent)
{
    auto *box = new QSpinBox(parent);
    box->setObjectName(QLatin1String(name));
    box->setRange(range.minimum, range.maximum);
    box->setSingleStep(range.step);
    return box;
}

QLineEdit *lineEdit(const char *name, QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    return edit;
}

QPushButton *iconButton(const char *name, const char *icon, QWidget *parent)
{
    auto *button = new QPushButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setIcon(QIcon(QLatin1String(icon)));
    button->setAutoDefault(false);
    return button;
}

void fillEncodings(QComboBox *codeset, QComboBox *crlf)
{
    for (int i = 1; i < TextEncoding::EncodingCount; ++i)
        codeset->addItem(QLatin1String(TextEncoding::EncodingNames[i]));
    for (int i = 0; i < TextEncoding::LineBreakCount; ++i)
        crlf->addItem(QLatin1String(TextEncoding::LineBreakNames[i]));
}

QFont fontFrom(const QFontComboBox *family, const QSpinBox *size, const QCheckBox *bold)
{
    QFont font;
    font.setFamily(family->currentFont().family());
    font.setPointSize(size->value());
    font.setWeight(bold->isChecked() ? 75 : 50);
    return font;
}

} // namespace

optionDialog::optionDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("optionDialog"));
    setWindowTitle(QStringLiteral("Option"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setFont(localFont(AppSettings::instance().inpFont));
    buildForm();
    QMetaObject::connectSlotsByName(this);
    loadControls();
    // Larger input fonts need more room than the usual size.
    resize(sizeHint().expandedTo(QSize(773, 689)));
    setMinimumSize(739, 400);
}

void optionDialog::buildForm()
{
    // Two pages keep the dialog within a small screen's height.
    auto *outer = new QVBoxLayout(this);
    auto *tabs = new QTabWidget(this);
    tabs->setObjectName(QStringLiteral("tabWidget"));
    auto *basic = new QWidget(tabs);
    basic->setObjectName(QStringLiteral("tab_basic"));
    auto *grid = new QGridLayout(basic);
    grid->setObjectName(QStringLiteral("gridLayout"));
    grid->setVerticalSpacing(4);

    // Left column: fonts, editor display options and document defaults.
    auto *left = new QVBoxLayout();
    auto *inputGroup = new QGroupBox(QStringLiteral("入力ウインドウ"), this);
    inputGroup->setObjectName(QStringLiteral("groupBox_input"));
    inputGroup->setMaximumHeight(60);
    auto *inputRow = new QHBoxLayout(inputGroup);
    font1 = new QFontComboBox(inputGroup);
    font1->setObjectName(QStringLiteral("font1"));
    fontsize1 = spinBox("fontsize1", OptionValues::InputFontSize, inputGroup);
    ckbox1 = checkBox("ckbox1", "Bold", inputGroup);
    inputRow->addWidget(font1, 1);
    inputRow->addWidget(fontsize1);
    inputRow->addWidget(ckbox1);
    left->addWidget(inputGroup);

    auto *editorGroup = new QGroupBox(QStringLiteral("エディタウインドウ"), this);
    editorGroup->setObjectName(QStringLiteral("groupBox_editor"));
    auto *editorGrid = new QGridLayout(editorGroup);
    editorGrid->setVerticalSpacing(0);
    font3 = new QFontComboBox(editorGroup);
    font3->setObjectName(QStringLiteral("font3"));
    fontsize3 = spinBox("fontsize3", OptionValues::EditorFontSize, editorGroup);
    ckbox3 = checkBox("ckbox3", "Bold", editorGroup);
    auto *fontRow = new QHBoxLayout();
    fontRow->addWidget(font3, 1);
    fontRow->addWidget(fontsize3);
    fontRow->addWidget(ckbox3);
    editorGrid->addLayout(fontRow, 0, 0, 1, 3);
    tabcolm = spinBox("tabcolm", OptionValues::TabColumns, editorGroup);
    auto *tabRow = new QHBoxLayout();
    tabRow->addWidget(label("label_96", "Tab size", editorGroup));
    tabRow->addWidget(tabcolm);
    tabRow->addStretch();
    editorGrid->addLayout(tabRow, 1, 0, 1, 3);
    chk_tabcr = checkBox("chk_tabcr", "TABと改行コードを表示する", editorGroup);
    chk_cursorback = checkBox("chk_cursorback", "カーソルラインに下線を表示する", editorGroup);
    chk_linenumber = checkBox("chk_linenumber", "行番号を表示する", editorGroup);
    chk_unicode = checkBox("chk_unicode", "カーソル位置のユニコードを表示する", editorGroup);
    chk_emptyline = checkBox("chk_emptyline", "集団編集時に改行以降には挿入しない", editorGroup);
    chk_filehistory = checkBox("chk_filehistory", "行番号桁位置を記憶して再現する", editorGroup);
    maxfhist = spinBox("maxfhist", OptionValues::FileHistoryMax, editorGroup);
    chk_scrollcenter = checkBox("chk_scrollcenter", "スクロール時にカーソルをセンターにする", editorGroup);
    chk_lfformat = checkBox("chk_lfformat", "改行時に字下げ対応する", editorGroup);
    int row = 2;
    for (QCheckBox *box : {chk_tabcr, chk_cursorback, chk_linenumber, chk_unicode, chk_emptyline})
        editorGrid->addWidget(box, row++, 0, 1, 3);
    auto *historyRow = new QHBoxLayout();
    historyRow->addWidget(chk_filehistory);
    historyRow->addWidget(label("label_97", "Max", editorGroup));
    historyRow->addWidget(maxfhist);
    historyRow->addStretch();
    editorGrid->addLayout(historyRow, row++, 0, 1, 3);
    editorGrid->addWidget(chk_scrollcenter, row++, 0, 1, 3);
    editorGrid->addWidget(chk_lfformat, row++, 0, 1, 3);
    left->addWidget(editorGroup);

    auto *docGroup = new QGroupBox(QStringLiteral("文書の規定値"), this);
    docGroup->setObjectName(QStringLiteral("groupBox_document"));
    auto *docGrid = new QGridLayout(docGroup);
    cb_codeset = new QComboBox(docGroup);
    cb_codeset->setObjectName(QStringLiteral("cb_codeset"));
    cb_crlf = new QComboBox(docGroup);
    cb_crlf->setObjectName(QStringLiteral("cb_crlf"));
    fillEncodings(cb_codeset, cb_crlf);
    chkBom = checkBox("chkBom", "Bomコードあり", docGroup);
    docGrid->addWidget(label("label_5", "文字コード", docGroup), 0, 0);
    docGrid->addWidget(cb_codeset, 0, 1);
    docGrid->addWidget(label("label_4", "改行コード", docGroup), 1, 0);
    docGrid->addWidget(cb_crlf, 1, 1);
    docGrid->addWidget(chkBom, 1, 2);
    docGrid->setColumnStretch(3, 1);
    left->addWidget(docGroup);

    // The two numbers of the search.
    codechksize = spinBox("codechksize", OptionValues::CodeCheckSize, this);
    bigsize = spinBox("bigsize", OptionValues::SizeLimitMegabytes, this);
    auto *checkRow = new QHBoxLayout();
    checkRow->addWidget(label("label_101", "コードチェックサイズ", this));
    checkRow->addWidget(codechksize);
    checkRow->addStretch();
    left->addLayout(checkRow);
    auto *sizeRow = new QHBoxLayout();
    sizeRow->addWidget(bigsize);
    sizeRow->addWidget(label("label_98", "Mbyte 以上のファイルは処理しない", this));
    sizeRow->addStretch();
    left->addLayout(sizeRow);
    left->addStretch();

    grid->addLayout(left, 0, 0);

    // Right column: the colours.
    auto *right = new QVBoxLayout();
    right->addWidget(buildColorGroup());
    right->addStretch();
    grid->addLayout(right, 0, 1);

    // Full-width rows below, their fields lined up after one label column.
    auto *lower = new QGridLayout();
    lower->setVerticalSpacing(4);
    int r = 0;
    le_defaultpath = lineEdit("le_defaultpath", this);
    lower->addWidget(label("label", "規定パス", this), r, 0);
    lower->addWidget(le_defaultpath, r, 1);
    lower->addWidget(iconButton("pb_path", ":/icon/folder.png", this), r++, 2);

    chk_case = checkBox("chk_case", "大文字小文字を同一視する(初期値）", this);
    chk_subdir = checkBox("chk_subdir", "サブディレクトリを検索する（初期値）", this);
    auto *searchRow = new QHBoxLayout();
    searchRow->addWidget(chk_case);
    searchRow->addSpacing(24);
    searchRow->addWidget(chk_subdir);
    searchRow->addStretch();
    lower->addLayout(searchRow, r++, 0, 1, 3);

    le_excusiondir = lineEdit("le_excusiondir", this);
    le_excusionfile = lineEdit("le_excusionfile", this);
    lower->addWidget(label("label_6", "除外フォルダ", this), r, 0);
    lower->addWidget(le_excusiondir, r++, 1, 1, 2);
    lower->addWidget(label("label_7", "除外ファイル", this), r, 0);
    lower->addWidget(le_excusionfile, r++, 1, 1, 2);

    lower->setColumnStretch(1, 1);
    grid->addLayout(lower, 1, 0, 1, 2);

    auto *buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    connect(buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    tabs->addTab(basic, QStringLiteral("基本設定"));
    tabs->addTab(buildExtraPage(), QStringLiteral("詳細設定"));
    outer->addWidget(tabs);
    outer->addWidget(buttonBox);
}

QWidget *optionDialog::buildExtraPage()
{
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("tab_extra"));
    auto *column = new QVBoxLayout(page);

    auto *display = new QGroupBox(QStringLiteral("エディタ表示"), page);
    display->setObjectName(QStringLiteral("groupBox_display"));
    auto *displayGrid = new QGridLayout(display);
    chk_zenspc = checkBox("chk_zenspc", "全角スペースを□で表示する（TAB表示時）", display);
    displayGrid->addWidget(chk_zenspc, 0, 0, 1, 3);
    cb_tabfont = new QComboBox(display);
    cb_tabfont->setObjectName(QStringLiteral("cb_tabfont"));
    cb_tabfont->addItems({QStringLiteral("→"), QStringLiteral(">"), QStringLiteral("->")});
    displayGrid->addWidget(label("label_tabfont", "TABマーク", display), 1, 0);
    displayGrid->addWidget(cb_tabfont, 1, 1);
    cursorPix = spinBox("cursorPix", OptionValues::CaretWidth, display);
    cursorPix->setSuffix(QStringLiteral(" ピクセル"));
    displayGrid->addWidget(label("label_cursorpix", "カーソル幅", display), 2, 0);
    displayGrid->addWidget(cursorPix, 2, 1);
    chk_nocolumn = checkBox("chk_nocolumn", "桁位置を文字数で表示する（TABと全角を１桁と数える）", display);
    displayGrid->addWidget(chk_nocolumn, 3, 0, 1, 3);
    displayGrid->setColumnStretch(2, 1);
    column->addWidget(display);

    auto *behaviour = new QGroupBox(QStringLiteral("エディタ操作"), page);
    behaviour->setObjectName(QStringLiteral("groupBox_behaviour"));
    auto *behaviourGrid = new QGridLayout(behaviour);
    chk_column = checkBox("chk_column", "結果行からファイルを開くときは行頭に移動する（桁位置を使わない）", behaviour);
    behaviourGrid->addWidget(chk_column, 0, 0, 1, 5);
    chk_complete = checkBox("chk_complete", "入力補完キーを使う", behaviour);
    behaviourGrid->addWidget(chk_complete, 1, 0, 1, 5);
    // Only one key completes: the buttons are exclusive within the group.
    const auto radio = [behaviour](const char *name, const char *text) {
        auto *button = new QRadioButton(QString::fromUtf8(text), behaviour);
        button->setObjectName(QLatin1String(name));
        return button;
    };
    cmp_ctrlE = radio("cmp_ctrlE", "Ctrl+E");
    cmp_ctrlTab = radio("cmp_ctrlTab", "Ctrl+Tab");
    cmp_ctrlSPC = radio("cmp_ctrlSPC", "Ctrl+Space");
    behaviourGrid->addWidget(label("label_cmpkey", "補完キー", behaviour), 2, 0);
    behaviourGrid->addWidget(cmp_ctrlE, 2, 1);
    behaviourGrid->addWidget(cmp_ctrlTab, 2, 2);
    behaviourGrid->addWidget(cmp_ctrlSPC, 2, 3);
    behaviourGrid->setColumnStretch(4, 1);
    for (QRadioButton *key : {cmp_ctrlE, cmp_ctrlTab, cmp_ctrlSPC})
        connect(chk_complete, &QCheckBox::toggled, key, &QWidget::setEnabled);
    column->addWidget(behaviour);

    auto *search = new QGroupBox(QStringLiteral("検索"), page);
    search->setObjectName(QStringLiteral("groupBox_search"));
    auto *searchGrid = new QGridLayout(search);
    detectsize = spinBox("detectsize", OptionValues::DetectSize, search);
    detectsize->setSuffix(QStringLiteral(" byte"));
    searchGrid->addWidget(label("label_detectsize", "文字コード詳細判定サイズ", search), 0, 0);
    searchGrid->addWidget(detectsize, 0, 1);
    searchGrid->addWidget(label("label_detectnote", "これより長いファイルはSJIS以外のコードも調べます", search), 0, 2);
    chk_resultword = checkBox("chk_resultword", "検索結果の検索語を単語単位で色付けする", search);
    searchGrid->addWidget(chk_resultword, 1, 0, 1, 3);
    searchGrid->setColumnStretch(2, 1);
    column->addWidget(search);

    // Backups and the external editor.
    auto *filesGroup = new QGroupBox(QStringLiteral("バックアップと外部エディタ"), page);
    filesGroup->setObjectName(QStringLiteral("groupBox_files"));
    auto *files = new QGridLayout(filesGroup);
    files->setVerticalSpacing(4);
    int f = 0;
    chk_backno = checkBox("chk_backno", "セーブする時にバックアップを履歴番号で作成する。", filesGroup);
    files->addWidget(chk_backno, f++, 0, 1, 3);
    le_backpath = lineEdit("le_backpath", filesGroup);
    le_backpath->setMaximumWidth(200);
    auto *backupRow = new QHBoxLayout();
    backupRow->addWidget(le_backpath, 1);
    backupRow->addWidget(label("label_3", "バックアップフォルダはそれぞれのファイルのあるフォルダの中に作成されます。", filesGroup));
    backupRow->addStretch();
    files->addWidget(label("label_2", "バックアップフォルダ名", filesGroup), f, 0);
    files->addLayout(backupRow, f++, 1, 1, 2);
    backupcnt = spinBox("backupcnt", OptionValues::IniBackups, filesGroup);
    auto *generationRow = new QHBoxLayout();
    generationRow->addWidget(backupcnt);
    generationRow->addWidget(label("label_backupcnt", "日分の設定ファイル(torbalo.ini)のバックアップを残す", filesGroup));
    generationRow->addStretch();
    files->addWidget(label("label_generations", "設定の世代数", filesGroup), f, 0);
    files->addLayout(generationRow, f++, 1, 1, 2);

    le_editor = lineEdit("le_editor", filesGroup);
    le_editor_para = lineEdit("le_editor_para", filesGroup);
    files->addWidget(label("label_8", "エディタ", filesGroup), f, 0);
    files->addWidget(le_editor, f, 1);
    files->addWidget(iconButton("pb_editor", ":/icon/folder_explorer.png", filesGroup), f++, 2);
    files->addWidget(label("label_17", "結果ウインドウでEnterした場合にエディタでファイルを開くときにつかいます", filesGroup),
                     f++, 1, 1, 2);
    auto *parameterRow = new QHBoxLayout();
    parameterRow->addWidget(le_editor_para, 1);
    QLabel *help = label("label_9", "パラメータマクロの説明", filesGroup);
    help->setToolTip(QString::fromUtf8(kParameterHelp));
    parameterRow->addWidget(help);
    files->addLayout(parameterRow, f++, 1, 1, 2);
    files->setColumnStretch(1, 1);
    column->addWidget(filesGroup);
    column->addStretch();
    return page;
}

QGroupBox *optionDialog::buildColorGroup()
{
    auto *group = new QGroupBox(QStringLiteral("色"), this);
    group->setObjectName(QStringLiteral("groupBox_color"));
    auto *colorGrid = new QGridLayout(group);
    colorGrid->setVerticalSpacing(2);
    auto addSample = [colorGrid, group](int row, const char *name, const char *text) {
        QLabel *sample = label(name, text, group);
        sample->setFrameShape(QFrame::StyledPanel);
        sample->setMinimumHeight(20);
        colorGrid->addWidget(sample, row, 0);
    };
    auto addButton = [colorGrid, group](int row, int column, const char *name) {
        QPushButton *button = iconButton(name, ":/icon/color.png", group);
        button->setFixedWidth(32);
        colorGrid->addWidget(button, row, column);
    };
    int row = 0;
    addSample(row, "lbl_window", "ウインドウ背景と文字色");
    addButton(row, 1, "pb_base");
    addButton(row, 2, "pb_text");
    ++row;
    auto *dark = new QPushButton(QStringLiteral("Dark"), group);
    dark->setObjectName(QStringLiteral("pb_dark"));
    dark->setAutoDefault(false);
    colorGrid->addWidget(dark, row, 1, 1, 2);
    ++row;
    for (const SampleRow &sample : kSamples) {
        addSample(row, sample.label, sample.text);
        addButton(row, 1, sample.button1);
        if (sample.button2)
            addButton(row, 2, sample.button2);
        ++row;
    }
    colorGrid->setColumnStretch(0, 1);
    colorGrid->setRowStretch(row, 1);
    return group;
}

void optionDialog::loadControls()
{
    const AppSettings &s = AppSettings::instance();
    for (const ColorMember &c : kColors)
        colors[QLatin1String(c.key)] = s.*c.member;
    drawSamples();

    font1->setCurrentFont(s.inpFont);
    fontsize1->setValue(s.inpFont.pointSize());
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
    for (QRadioButton *key : {cmp_ctrlE, cmp_ctrlTab, cmp_ctrlSPC})
        key->setEnabled(s.chk_complete);
    detectsize->setValue(s.newfile_detectsize);
    chk_resultword->setChecked(s.word);
    backupcnt->setValue(s.backupcnt);
}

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

void optionDialog::storeControls()
{
    AppSettings &s = AppSettings::instance();
    s.inpFont = fontFrom(font1, fontsize1, ckbox1);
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
        s.cmp_ctrlE = cmp_ctrlE->isChecked();
        s.cmp_ctrlTab = cmp_ctrlTab->isChecked();
        s.cmp_ctrlSPC = cmp_ctrlSPC->isChecked();
    }
    s.newfile_detectsize = detectsize->value();
    s.word = chk_resultword->isChecked();
    s.backupcnt = backupcnt->value();
}

bool optionDialog::run(QWidget *parent)
{
    auto *dialog = new optionDialog(parent);
    const bool accepted = dialog->exec() == QDialog::Accepted;
    if (accepted) {
        if (dialog->storeColors())
            QMessageBox::information(dialog, paletteChangeTitle(), paletteChangeText(), QMessageBox::Ok);
        dialog->storeControls();
    }
    delete dialog;
    return accepted;
}

void optionDialog::drawSamples()
{
    for (const SampleRow &row : kSamples) {
        auto *sample = findChild<QLabel *>(QLatin1String(row.label));
        if (!sample)
            continue;
        // An unset colour has the name of black, and is drawn so as a
        // ground. Unset text (a colour no rule has used yet) shows as the
        // editor's plain text: black would vanish on the dark editor ground.
        sample->setStyleSheet(QStringLiteral("QWidget {background-color: ") + colors.value(QLatin1String(row.back)).name()
                              + QStringLiteral(";}"));
        QColor fore = colors.value(QLatin1String(row.fore));
        if (!fore.isValid())
            fore = colors.value(QStringLiteral("color/forecolor"));
        QPalette p = sample->palette();
        p.setColor(QPalette::WindowText, fore);
        sample->setPalette(p);
    }
    // The window row shows the dialog's own palette.
    if (auto *window = findChild<QLabel *>(QStringLiteral("lbl_window"))) {
        window->setAutoFillBackground(true);
        window->setPalette(palette());
    }
}

void optionDialog::pickColor(const char *button)
{
    QString key;
    for (const SampleRow &row : kSamples) {
        if (qstrcmp(row.button1, button) == 0)
            key = QLatin1String(row.key1);
        else if (row.button2 && qstrcmp(row.button2, button) == 0)
            key = QLatin1String(row.key2);
    }
    Q_ASSERT(!key.isEmpty());
    const QColor chosen = QColorDialog::getColor(colors.value(key), this, QString());
    if (!chosen.isValid())
        return;
    colors[key] = chosen;
    drawSamples();
}

void optionDialog::previewWindowColors()
{
    QPalette p = palette();
    for (const auto &role : kWindowRoles) {
        const QColor c = colors.value(QLatin1String(role.key));
        for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            p.setColor(group, role.role, c);
    }
    p.setColor(QPalette::Disabled, QPalette::Text, Qt::darkGreen);
    p.setColor(QPalette::Disabled, QPalette::ButtonText, Qt::darkGreen);
    setPalette(p);
    for (QWidget *child : findChildren<QWidget *>())
        child->setPalette(p);
    drawSamples();
}

void optionDialog::on_pb_base_clicked()
{
    const QColor chosen = QColorDialog::getColor(colors.value(QStringLiteral("palette/Base")), this, QString());
    if (!chosen.isValid())
        return;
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

void optionDialog::on_pb_text_clicked()
{
    const QColor chosen = QColorDialog::getColor(colors.value(QStringLiteral("palette/Text")), this, QString());
    if (!chosen.isValid())
        return;
    // The tool-tip ground keeps its colour: text on a ground of the same
    // colour could not be read.
    for (const char *key : {"palette/WindowText", "palette/ToolTipText", "palette/Text", "palette/ButtonText"})
        colors[QLatin1String(key)] = chosen;
    colors[QStringLiteral("palette/BrightText")] = QColor(chosen.blue(), 0, 0);
    previewWindowColors();
}

void optionDialog::on_pb_dark_clicked()
{
    for (const PresetColor &preset : kDarkPreset)
        colors[QLatin1String(preset.key)] = preset.color;
    previewWindowColors();
}

void optionDialog::on_pb_editor_clicked()
{
    // Programs here have no file-name extension: the chooser lists the
    // executable files, and folders to walk through.
    QFileDialog chooser(this, editorCaption(), le_editor->text());
    chooser.setOption(QFileDialog::DontUseNativeDialog);
    chooser.setFileMode(QFileDialog::ExistingFile);
    chooser.setFilter(QDir::AllDirs | QDir::Files | QDir::Executable | QDir::NoDot);
    chooser.setNameFilter(QStringLiteral("実行ファイル (*)"));
    if (chooser.exec() == QDialog::Accepted && !chooser.selectedFiles().isEmpty())
        le_editor->setText(chooser.selectedFiles().constFirst());
}

void optionDialog::on_pb_path_clicked()
{
    const QString folder = QFileDialog::getExistingDirectory(
        this, pathCaption(), le_defaultpath->text(), QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
    if (!folder.isEmpty())
        le_defaultpath->setText(folder);
}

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
