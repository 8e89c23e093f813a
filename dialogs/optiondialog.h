#pragma once

#include "ui_optiondialog.h"

#include <QColor>
#include <QDialog>
#include <QMap>
#include <QString>

// The settings dialog: fonts, colours, editor display, document and search
// defaults, the external editor, exclusions and backups. It works on a copy
// of the settings; only OK writes them back. The widgets are those of
// optiondialog.ui; what comes from tables shared with the settings (ranges,
// encodings) is filled in by the constructor.
class optionDialog : public QDialog, private Ui::optionDialog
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
    void loadControls();
    // Copies the working colours back; true when a window colour changed.
    bool storeColors();
    void storeControls();
    // Lets the user choose the colour the colour button of that name edits.
    void pickColor(const char *button);
    void drawSamples();
    void previewWindowColors();

    QMap<QString, QColor> colors;
};
