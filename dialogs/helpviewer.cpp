#include "dialogs/helpviewer.h"

#include "settings/appsettings.h"
#include "settings/fontnames.h"

#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QPalette>
#include <QPushButton>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

HelpViewer::HelpViewer(const QString &page, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("helpViewer"));
    setWindowTitle(title());
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setFont(localFont(AppSettings::instance().inpFont));
    resize(820, 700);

    m_browser = new QTextBrowser(this);
    m_browser->setObjectName(QStringLiteral("helpBrowser"));
    // Links within the manual are followed here; others go to the desktop.
    m_browser->setOpenLinks(false);
    // Arrows, Home/End and paging move through the text, as in any read-only view.
    m_browser->setTextInteractionFlags(Qt::TextBrowserInteraction | Qt::TextSelectableByKeyboard);
    connect(m_browser, &QTextBrowser::anchorClicked, this, &HelpViewer::follow);
    // The manual is a page written for a browser's light ground (its code
    // spans are shaded light): shown on the dark window palette, their white
    // text vanished.
    QPalette light = m_browser->palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        light.setColor(group, QPalette::Base, Qt::white);
        light.setColor(group, QPalette::Text, Qt::black);
        light.setColor(group, QPalette::Link, QColor(0, 0, 200));
        light.setColor(group, QPalette::LinkVisited, QColor(85, 26, 139));
    }
    m_browser->setPalette(light);
    m_browser->setSource(QUrl::fromLocalFile(page));

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->setObjectName(QStringLiteral("buttonBox"));
    buttons->button(QDialogButtonBox::Close)->setText(QStringLiteral("閉じる"));
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_browser);
    layout->addWidget(buttons);
    m_browser->setFocus();
}

QString HelpViewer::title()
{
    return QStringLiteral("torbalo ヘルプ");
}

void HelpViewer::follow(const QUrl &url)
{
    if (url.isRelative() || url.isLocalFile())
        m_browser->setSource(m_browser->source().resolved(url));
    else
        QDesktopServices::openUrl(url);
}
