#pragma once

#include <QRegExp>
#include <QString>

// Placeholder until the linear matcher lands.
class WildcardMatcher
{
public:
    explicit WildcardMatcher(const QString &mask = QString())
        : m_rx(mask, Qt::CaseInsensitive, QRegExp::Wildcard) {}
    bool matches(const QString &name) const { QRegExp rx = m_rx; return rx.exactMatch(name); }
private:
    QRegExp m_rx;
};
