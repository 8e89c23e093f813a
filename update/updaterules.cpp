#include "update/updaterules.h"

#include <QHostAddress>
#include <QVector>
#include <QVersionNumber>

namespace UpdateRules {

namespace {
const char *const kTimeFormat = "yyyy.MM.dd hh:mm:ss";
}

QStringList environmentFolders()
{
    return {QStringLiteral("list"), QStringLiteral("doc")};
}

QString safeRelativePath(const QString &name, const QStringList &folders)
{
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')))
        return QString();
    for (const QChar c : name) {
        // A backslash or colon means a Windows path or drive; neither belongs here.
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || c == QLatin1Char('\\') || c == QLatin1Char(':'))
            return QString();
    }
    const QStringList parts = name.split(QLatin1Char('/'));
    // A plain name in the program folder itself could be the program.
    if (parts.size() != (folders.isEmpty() ? 1 : 2))
        return QString();
    for (const QString &part : parts) {
        // Covers "", "." and "..", and hidden files such as ".profile".
        if (part.isEmpty() || part.startsWith(QLatin1Char('.')))
            return QString();
    }
    if (parts.size() == 2 && !folders.contains(parts.first()))
        return QString();
    return name;
}

bool isAllowedUrl(const QUrl &url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return true;
    if (scheme != QLatin1String("http"))
        return false;
    // Only a literal address: a host name could resolve anywhere.
    QHostAddress address;
    return address.setAddress(url.host()) && address.isLoopback();
}

// The parts of text when it reads wholly as a version number, else none.
static QVector<int> versionParts(const QString &text)
{
    int end = -1;
    const QVector<int> parts = QVersionNumber::fromString(text, &end).segments();
    return end == text.size() ? parts : QVector<int>();
}

bool isNewerVersion(const QString &current, const QString &offered)
{
    const QVector<int> have = versionParts(current);
    const QVector<int> other = versionParts(offered);
    if (have.isEmpty() || other.isEmpty())
        return false;
    // Built from the part lists: numbers compared straight from fromString()
    // came out equal in an optimised build (GCC 12 with Qt 5.15's inline
    // segment storage), so "3.01" was never newer than "3.00".
    return QVersionNumber::compare(QVersionNumber(have), QVersionNumber(other)) < 0;
}

QDateTime catalogueTime(const QString &text)
{
    return QDateTime::fromString(text, QLatin1String(kTimeFormat));
}

QByteArray digestFromHex(const QString &text)
{
    if (text.size() != 64)
        return QByteArray();
    for (const QChar c : text) {
        const ushort u = c.unicode();
        const bool hex = (u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F');
        if (!hex)
            return QByteArray();
    }
    return QByteArray::fromHex(text.toLatin1());
}

} // namespace UpdateRules
