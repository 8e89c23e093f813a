/*
 * Turns the catalogue's XML into a flat list of entries in document order and formats entries as
 * history text. parse() is all or nothing: its failure paths clear the entries, so a caller gets
 * no partial list beside an error. The two formatters work on parsed entries alone and keep no
 * state.
 */
#include "update/updatecatalogue.h"

#include "update/updaterules.h"
#include "update/updatetexts.h"

#include <QXmlStreamReader>

namespace UpdateCatalogue {

namespace {

// Leaves kind untouched for an unknown element; parse() then skips that element but still reads on
// into its children.
bool kindOf(const QStringRef &element, Kind *kind)
{
    if (element.compare(QLatin1String("torbalo"), Qt::CaseInsensitive) == 0) {
        *kind = Kind::Program;
        return true;
    }
    if (element.compare(QLatin1String("doc_torbalo"), Qt::CaseInsensitive) == 0
        || element.compare(QLatin1String("other"), Qt::CaseInsensitive) == 0) {
        *kind = Kind::EnvironmentFile;
        return true;
    }
    return false;
}

bool is(const QXmlStreamAttribute &a, const char *name)
{
    return a.name().compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

} // namespace

Catalogue parse(const QByteArray &xml)
{
    Catalogue result;
    QXmlStreamReader reader(xml);
    bool haveRelease = false;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::DTD) {
            result.error = UpdateTexts::doctypeRefused();
            result.entries.clear();
            return result;
        }
        if (token != QXmlStreamReader::StartElement)
            continue;
        Entry entry;
        if (!kindOf(reader.name(), &entry.kind))
            continue;
        entry.element = reader.name().toString();
        bool complete = false;
        for (const QXmlStreamAttribute &a : reader.attributes()) {
            const QString value = a.value().toString();
            // Attributes come in document order, so the break drops what follows: with ver,
            // update, size in that order the size stays -1.
            if (is(a, "update")) {
                entry.update = value;
                complete = true;
                break;
            }
            if (is(a, "ver")) {
                entry.version = value;
            } else if (is(a, "name")) {
                entry.name = value;
            } else if (is(a, "time")) {
                entry.time = value;
            } else if (is(a, "size")) {
                bool ok = false;
                // toLongLong gives 0 on failure, so ok is needed to tell "abc" (stored as -1) from
                // a real "0".
                const qint64 size = value.toLongLong(&ok);
                entry.size = ok && size >= 0 ? size : -1;
            } else if (is(a, "sha256")) {
                entry.sha256 = UpdateRules::digestFromHex(value);
            }
        }
        if (!complete)
            continue;
        if (entry.kind == Kind::Program)
            haveRelease = true;
        result.entries.append(entry);
    }
    // atEnd() is also true after an error, so the loop ends alike for a broken and a whole
    // document; only hasError() tells them apart.
    if (reader.hasError()) {
        result.error = QStringLiteral("line %1: %2").arg(reader.lineNumber()).arg(reader.errorString());
        result.entries.clear();
        return result;
    }
    if (!haveRelease) {
        result.error = UpdateTexts::noRelease();
        result.entries.clear();
        return result;
    }
    result.ok = true;
    return result;
}

QString historyLine(const Entry &entry)
{
    // Version "3.10" of element torbalo with the notes "x" gives "\ntorbalo --- 3.10 ---\nx\n"; an
    // environment file has its name in the version's place.
    const QString title = entry.kind == Kind::Program ? entry.version : entry.name;
    return QLatin1Char('\n') + entry.element + QLatin1String(" --- ") + title + QLatin1String(" ---\n")
        + entry.update + QLatin1Char('\n');
}

QString releaseHistory(const Catalogue &catalogue)
{
    QString text;
    for (const Entry &entry : catalogue.entries) {
        if (entry.kind != Kind::Program)
            continue;
        QString notes = entry.update;
        // "・a・b" becomes "\n・a\n・b": notes that begin with the mark are set off from the title by
        // an empty line.
        notes.replace(QStringLiteral("・"), QStringLiteral("\n・"));
        text += QLatin1Char('\n') + entry.element + QLatin1String(" --- ") + entry.version
            + QLatin1String(" ---\n") + notes + QLatin1Char('\n');
    }
    return text;
}

} // namespace UpdateCatalogue
