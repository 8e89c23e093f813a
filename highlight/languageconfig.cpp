/*
 * Finds, reads and caches the language definition files that supply highlighting words and comment
 * markers. languageOption takes a language name, or derives one from a file suffix through the
 * settings, and returns the cached record unless the file on disk is newer; readLanguageFile then
 * parses it afresh. The lists names and records run in parallel, so an entry must be added to or
 * removed from both at once. The cache owns the records, and a returned pointer lasts until its
 * record is reloaded or clear is called.
 */
#include "highlight/languageconfig.h"

#include "platform/filenames.h"
#include "platform/appfolders.h"
#include "settings/appsettings.h"

#include <QFile>
#include <QFileInfo>
#include <QTextStream>

LanguageConfig &LanguageConfig::instance()
{
    // Never destroyed before exit; the records live as long as the process.
    static LanguageConfig *config = new LanguageConfig;
    return *config;
}

LanguageConfig::~LanguageConfig()
{
    clear();
}

void LanguageConfig::clear()
{
    qDeleteAll(records);
    records.clear();
    names.clear();
}

// A slash is added if needed, because languageFilePath simply joins folder and file name. An empty
// folder selects the application's data folder instead.
void LanguageConfig::setListFolder(const QString &folder)
{
    m_listFolder = folder;
    if (!m_listFolder.isEmpty() && !m_listFolder.endsWith(QLatin1Char('/')))
        m_listFolder += QLatin1Char('/');
}

QString LanguageConfig::languageFilePath(const QString &name) const
{
    const QString file = name + QLatin1String(".lst");
    if (!m_listFolder.isEmpty())
        return m_listFolder + file;
    return Platform::appFolders().dataFile(QLatin1String("list/") + file);
}

// The two settings lists belong together by index, and the shorter one sets the limit. A value is
// a list of suffixes between slashes: "c/cpp/h" matches "cpp" but not "CPP" or "cp". The first
// language that fits wins.
QString LanguageConfig::languageForSuffix(const QString &suffix) const
{
    const AppSettings &s = AppSettings::instance();
    const int n = qMin(s.langlistNames.size(), s.langlistValues.size());
    for (int i = 0; i < n; ++i) {
        const QStringList pieces = s.langlistValues.at(i).split(QLatin1Char('/'));
        if (pieces.contains(suffix, Qt::CaseSensitive))
            return s.langlistNames.at(i);
    }
    return QString();
}

// A given name takes precedence over the suffix. Returns null when no language is found or its
// file doesn't exist.
LanguageOption *LanguageConfig::languageOption(const QString &suffix, const QString &name)
{
    QString language = name;
    if (language.isEmpty())
        language = languageForSuffix(suffix);
    if (language.isEmpty())
        return nullptr;

    const QFileInfo info(languageFilePath(language));
    if (!info.exists())
        return nullptr;   // even when cached: a deleted file makes requests fail

    const int i = names.indexOf(language);
    if (i >= 0) {
        if (info.lastModified() <= records.at(i)->lastModified)
            return records.at(i);
        // Both lists lose the entry at the same index, which keeps them in step. The new record is
        // appended by the read below, hence last().
        names.removeAt(i);
        delete records.takeAt(i);
    }
    readLanguageFile(language);
    return records.last();
}

namespace {

enum class WordList { None, Reserve, WordReserve, Keywords, WordKeywords };

// Leaves *value untouched when the key doesn't fit. The rest of the line is taken as it stands,
// spaces included.
bool takeValue(const QString &line, const QString &key, QString *value)
{
    if (!line.startsWith(key))
        return false;
    *value = line.mid(key.size());
    return true;
}

} // namespace

// Appends a record for name even if the file can't be opened; its fields then keep their defaults.
bool LanguageConfig::readLanguageFile(const QString &name)
{
    auto *rec = new LanguageOption;
    const QString path = languageFilePath(name);
    // Taken before the content is read, so a change made during the read leaves the file newer
    // than the record and the next request loads it again.
    rec->lastModified = QFileInfo(path).lastModified();

    QFile file(path);
    // Binary mode on purpose: text mode would drop every CR before the
    // line-splitting rule below gets to see them.
    if (file.open(QIODevice::ReadOnly)) {
        QTextStream in(&file);
        in.setCodec(Platform::textLocaleCodec());
        const QString text = in.readAll();
        file.close();

        // A file with bare LF comes out of the first split as one piece, and fewer than 5 pieces
        // lead to the second split.
        QStringList lines = text.split(QStringLiteral("\r\n"));
        if (lines.size() < 5)
            lines = text.split(QLatin1Char('\n'));

        // The two flags say which sections are being read. splitext= ends the first and
        // multiLineEnd= the second, so keys of a section placed after its closing key are ignored.
        bool langOption = false;
        bool comment = false;
        WordList active = WordList::None;
        QString value;
        for (const QString &line : qAsConst(lines)) {
            if (line.startsWith(QLatin1String("//")))
                continue;
            if (line.contains(QLatin1String("[langoption]"))) {
                langOption = true;
                continue;
            }
            if (langOption) {
                if (takeValue(line, QStringLiteral("suffix="), &value)) {
                    rec->suffix = value;
                } else if (takeValue(line, QStringLiteral("splitext="), &value)) {
                    rec->splitext = value;
                    langOption = false;
                } else {
                    for (int n = 1; n <= 5; ++n) {
                        if (takeValue(line, QStringLiteral("regexp%1=").arg(n), &value)) {
                            rec->regexp[n - 1] = value.replace(QLatin1Char('*'), QLatin1String("\\*"));
                            break;
                        }
                    }
                }
            }
            if (line.startsWith(QLatin1String("[comment]"))) {
                comment = true;
                continue;
            }
            if (comment) {
                if (takeValue(line, QStringLiteral("singleLine="), &value)) {
                    rec->singleLine = value;
                } else if (takeValue(line, QStringLiteral("multiLineStart="), &value)) {
                    rec->multiLineStart = value;
                } else if (takeValue(line, QStringLiteral("multiLineEnd="), &value)) {
                    rec->multiLineEnd = value;
                    comment = false;
                }
            }
            // Key lines fall through on purpose: after a word-list header they
            // are words of that list as well.
            if (line.startsWith(QLatin1String("[reserve]")))
                active = WordList::Reserve;
            else if (line.startsWith(QLatin1String("[WordReserve]")))
                active = WordList::WordReserve;
            else if (line.startsWith(QLatin1String("[keywords]")))
                active = WordList::Keywords;
            else if (line.startsWith(QLatin1String("[WordKeywords]")))
                active = WordList::WordKeywords;
            else if (!line.trimmed().isEmpty()) {
                // Words are stored untrimmed, so a trailing space in the file becomes part of the
                // word. Lines before the first list header belong to no list.
                switch (active) {
                case WordList::None: break;
                case WordList::Reserve: rec->reserve << line; break;
                case WordList::WordReserve: rec->wordReserve << line; break;
                case WordList::Keywords: rec->keywords << line; break;
                case WordList::WordKeywords: rec->wordKeywords << line; break;
                }
            }
        }
    }

    names << name;
    records << rec;
    return true;
}
