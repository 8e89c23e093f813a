#pragma once

#include <QDialog>
#include <QString>

class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QLabel;
class QPushButton;

// Encoding, line break and byte-order mark of the document in an editor,
// and the request to read its file again in the chosen encoding.
class txtPropertyDialog : public QDialog
{
    Q_OBJECT
public:
    // codec is an encoding index (0 selects nothing), lineBreak a line-break code.
    txtPropertyDialog(int codec, int lineBreak, bool bom, QWidget *parent = nullptr);

    int encodingIndex() const;
    int lineBreak() const;
    bool bom() const;
    bool reloadRequested() const { return m_reloadRequested; }

    // Runs the dialog; on OK the in/out values take the choice and true is returned.
    static bool run(int &codec, int &lineBreak, bool &bom, bool &reload, QWidget *parent);

    // What the window asks and says around the dialog. %1 the file, %2 the encoding.
    static QString askDiscardEdits()
    {
        return QStringLiteral("%1 は変更されています。\n変更を破棄して %2 で読み直しますか？");
    }
    static QString noFileToReload()
    {
        return QStringLiteral("ファイルに保存されていない文書は再読み込みできません");
    }
    // %1 line number, %2 the encoding.
    static QString askUnrepresentable()
    {
        return QStringLiteral("%1 行目に %2 で表せない文字があります。\n"
                              "文字コードを %2 に変更しますか？\n"
                              "（保存するときにその文字は「?」などに置き換わります）");
    }
    // %1 the encoding.
    static QString reloaded() { return QStringLiteral("%1 で読み直しました"); }

private slots:
    void on_pushButton_clicked();

private:
    QLabel *label = nullptr;
    QComboBox *cb_codeset = nullptr;
    QLabel *label_2 = nullptr;
    QComboBox *cb_crlf = nullptr;
    QPushButton *pushButton = nullptr;
    QCheckBox *checkBox = nullptr;
    QDialogButtonBox *buttonBox = nullptr;
    bool m_reloadRequested = false;
};
