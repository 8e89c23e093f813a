#pragma once

#include <QDialog>

class QTextBrowser;

// The manual shown inside the program, for a desktop without a program that
// opens web pages. Not modal: it is read beside the work.
class HelpViewer : public QDialog
{
    Q_OBJECT
public:
    HelpViewer(const QString &page, QWidget *parent);
    QTextBrowser *browser() const { return m_browser; }

    static QString title();

private:
    void follow(const QUrl &url);

    QTextBrowser *m_browser = nullptr;
};
