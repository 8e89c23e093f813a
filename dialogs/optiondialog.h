#pragma once

#include <QColor>
#include <QDialog>
#include <QMap>
#include <QString>

class QCheckBox;
class QComboBox;
class QFontComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QSpinBox;

// The settings dialog: fonts, colours, editor display, document and search
// defaults, the external editor, exclusions and backups. It works on a copy
// of the settings; only OK writes them back.
class optionDialog : public QDialog
{
    Q_OBJECT
public:
    explicit optionDialog(QWidget *parent = nullptr);

    // Runs the dialog; on OK stores colours and the other controls into the
    // settings record and returns true.
    static bool run(QWidget *parent);

    // The working colour of a setting key ("color/backcolor", "palette/Base").
    QColor workingColor(const QString &key) const { return colors.value(key); }

    static QString paletteChangeTitle() { return QStringLiteral("Palette Change"); }
    static QString paletteChangeText() { return QStringLiteral("色の変更は次回プログラム起動で有効です"); }
    static QString editorCaption() { return QStringLiteral("エディタを選択してください"); }
    static QString pathCaption() { return QStringLiteral("規定パスを選択してください"); }

private slots:
    void on_pb_editor_clicked();
    void on_pb_dark_clicked();
    void on_pb_c01_clicked();
    void on_pb_c02_clicked();
    void on_pb_c03_clicked();
    void on_pb_c04_clicked();
    void on_pb_c05_clicked();
    void on_pb_c06_clicked();
    void on_pb_c07_clicked();
    void on_pb_c08_clicked();
    void on_pb_c09_clicked();
    void on_pb_c10_clicked();
    void on_pb_c11_clicked();
    void on_pb_c12_clicked();
    void on_pb_c13_clicked();
    void on_pb_c14_clicked();
    void on_pb_c15_clicked();
    void on_pb_c17_clicked();
    void on_pb_c18_clicked();
    void on_pb_c19_clicked();
    void on_pb_base_clicked();
    void on_pb_text_clicked();
    void on_pb_path_clicked();

private:
    void buildForm();
    QGroupBox *buildColorGroup();
    QWidget *buildExtraPage();
    void loadControls();
    // Copies the working colours back; true when a window colour changed.
    bool storeColors();
    void storeControls();
    // Lets the user choose the colour the colour button of that name edits.
    void pickColor(const char *button);
    void drawSamples();
    void previewWindowColors();

    QMap<QString, QColor> colors;

    QFontComboBox *font1 = nullptr;
    QSpinBox *fontsize1 = nullptr;
    QCheckBox *ckbox1 = nullptr;
    QFontComboBox *font3 = nullptr;
    QSpinBox *fontsize3 = nullptr;
    QCheckBox *ckbox3 = nullptr;
    QSpinBox *tabcolm = nullptr;
    QCheckBox *chk_tabcr = nullptr;
    QCheckBox *chk_cursorback = nullptr;
    QCheckBox *chk_linenumber = nullptr;
    QCheckBox *chk_unicode = nullptr;
    QCheckBox *chk_emptyline = nullptr;
    QCheckBox *chk_filehistory = nullptr;
    QSpinBox *maxfhist = nullptr;
    QCheckBox *chk_scrollcenter = nullptr;
    QCheckBox *chk_lfformat = nullptr;
    QComboBox *cb_codeset = nullptr;
    QComboBox *cb_crlf = nullptr;
    QCheckBox *chkBom = nullptr;
    QLineEdit *le_defaultpath = nullptr;
    QSpinBox *codechksize = nullptr;
    QSpinBox *bigsize = nullptr;
    QCheckBox *chk_case = nullptr;
    QCheckBox *chk_subdir = nullptr;
    QLineEdit *le_excusiondir = nullptr;
    QLineEdit *le_excusionfile = nullptr;
    QCheckBox *chk_backno = nullptr;
    QLineEdit *le_backpath = nullptr;
    QLineEdit *le_editor = nullptr;
    QLineEdit *le_editor_para = nullptr;

    // Second page: editor details, completion and encoding detection.
    QCheckBox *chk_zenspc = nullptr;
    QComboBox *cb_tabfont = nullptr;
    QSpinBox *cursorPix = nullptr;
    QCheckBox *chk_nocolumn = nullptr;
    QCheckBox *chk_column = nullptr;
    QCheckBox *chk_complete = nullptr;
    QRadioButton *cmp_ctrlE = nullptr;
    QRadioButton *cmp_ctrlTab = nullptr;
    QRadioButton *cmp_ctrlSPC = nullptr;
    QSpinBox *detectsize = nullptr;
    QCheckBox *chk_resultword = nullptr;
    QSpinBox *backupcnt = nullptr;
};
