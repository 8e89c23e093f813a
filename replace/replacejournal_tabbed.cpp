// The tab-separated journals of earlier releases, read for their undo:
//   torbalo-replace-journal 1
//   time     2026-12-15T22:50:00.123+09:00
//   case     sensitive | insensitive
//   pattern  SEARCH  REPLACEMENT          (one per pattern, in order)
//   backup   numbered | single  FOLDER    (older journals lack it)
//   file     PATH  BACKUP  BEFORE  AFTER  (one per write, in order)
//   end      FILES
//   undone   TIME
// A field escapes "\" as "\\", tab, line feed and carriage return as "\t",
// "\n", "\r", and every other control character (and a lone surrogate) as
// "\uXXXX".

#include "replace/replacejournal.h"

#include <QTextCodec>

QString ReplaceJournal::escape(const QString &field)
{
    QString out;
    out.reserve(field.size());
    for (int i = 0; i < field.size(); ++i) {
        const QChar c = field.at(i);
        const ushort u = c.unicode();
        if (c == QLatin1Char('\\')) {
            out += QLatin1String("\\\\");
        } else if (c == QLatin1Char('\t')) {
            out += QLatin1String("\\t");
        } else if (c == QLatin1Char('\n')) {
            out += QLatin1String("\\n");
        } else if (c == QLatin1Char('\r')) {
            out += QLatin1String("\\r");
        } else if (c.isHighSurrogate() && i + 1 < field.size() && field.at(i + 1).isLowSurrogate()) {
            out += c;
            out += field.at(++i);
        } else if (u < 0x20 || u == 0x7F || c.isSurrogate()) {
            // A lone surrogate has no UTF-8 form; written as is it would
            // come back as something else.
            out += QStringLiteral("\\u%1").arg(u, 4, 16, QLatin1Char('0'));
        } else {
            out += c;
        }
    }
    return out;
}

bool ReplaceJournal::unescape(const QString &field, QString &out)
{
    out.clear();
    out.reserve(field.size());
    for (int i = 0; i < field.size(); ++i) {
        const QChar c = field.at(i);
        if (c != QLatin1Char('\\')) {
            out += c;
            continue;
        }
        if (++i >= field.size())
            return false;
        switch (field.at(i).unicode()) {
        case '\\': out += QLatin1Char('\\'); break;
        case 't': out += QLatin1Char('\t'); break;
        case 'n': out += QLatin1Char('\n'); break;
        case 'r': out += QLatin1Char('\r'); break;
        case 'u': {
            bool ok = false;
            const ushort u = field.midRef(i + 1, 4).toUShort(&ok, 16);
            if (!ok || i + 4 >= field.size())
                return false;
            out += QChar(u);
            i += 4;
            break;
        }
        default:
            return false;
        }
    }
    return true;
}

bool ReplaceJournal::parseTabbed(const QVector<QByteArray> &lines, ReplaceJournal &journal, int &lineNumber)
{
    // Not UTF-8 anywhere: no line is named, as these journals were always read.
    QVector<QString> texts;
    for (const QByteArray &raw : lines) {
        QTextCodec::ConverterState state;
        texts << QTextCodec::codecForName("UTF-8")->toUnicode(raw.constData(), raw.size(), &state);
        if (state.invalidChars > 0 || state.remainingChars > 0)
            return false;
    }
    bool ended = false;
    bool undone = false;
    for (const QString &raw : qAsConst(texts)) {
        // The first line is the format's name, which the caller has read.
        if (++lineNumber == 1)
            continue;
        QStringList fields;
        for (const QStringRef &f : raw.splitRef(QLatin1Char('\t'))) {
            QString value;
            if (!unescape(f.toString(), value))
                return false;
            fields << value;
        }
        const QString &key = fields.at(0);
        if (undone || (ended && key != QLatin1String("undone")))
            return false;
        if (key == QLatin1String("time") && fields.size() == 2) {
            journal.time = QDateTime::fromString(fields.at(1), Qt::ISODateWithMs);
            if (!journal.time.isValid())
                return false;
        } else if (key == QLatin1String("case") && fields.size() == 2) {
            journal.caseInsensitive = fields.at(1) == QLatin1String("insensitive");
        } else if (key == QLatin1String("pattern") && fields.size() == 3) {
            journal.searchlist << fields.at(1);
            journal.replacelist << fields.at(2);
        } else if (key == QLatin1String("backup") && fields.size() == 3 && journal.files.isEmpty()) {
            journal.backupRuleKnown = true;
            journal.numberedBackups = fields.at(1) != QLatin1String("single");
            journal.backupFolder = fields.at(2);
        } else if (key == QLatin1String("file") && fields.size() == 5) {
            const FileWrite f{fields.at(1), fields.at(2), fields.at(3).toLatin1(), fields.at(4).toLatin1()};
            if (!isValidWrite(f))
                return false;
            journal.files.append(f);
        } else if (key == QLatin1String("end") && fields.size() == 2) {
            bool ok = false;
            if (fields.at(1).toInt(&ok) != journal.files.size() || !ok)
                return false;
            ended = true;
        } else if (key == QLatin1String("undone") && fields.size() == 2) {
            journal.undoneAt = QDateTime::fromString(fields.at(1), Qt::ISODateWithMs);
            if (!journal.undoneAt.isValid())
                return false;
            undone = true;
        } else {
            return false;
        }
    }
    // The header is written whole before any record.
    if (lineNumber < 3 || !journal.time.isValid())
        return false;
    journal.finished = ended;
    return true;
}
