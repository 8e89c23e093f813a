#pragma once

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

// One parsed language option file ("list/<language>.lst").
struct LanguageOption {
    QDateTime lastModified;   // of the file when it was read
    QString suffix;           // kept, unused
    QString regexp[5];        // kept, unused
    QString splitext;         // kept, unused
    QString singleLine;       // one-line comment
    QString multiLineStart;   // block-comment opener
    QString multiLineEnd;     // block-comment closer
    QStringList reserve;      // used as regular expressions as they stand
    QStringList keywords;
    QStringList wordReserve;  // wrapped in \b...\b by the highlighter
    QStringList wordKeywords;
};

// Process-wide cache of language option files, keyed by language name.
// GUI thread only; created on first use and kept until exit.
class LanguageConfig : public QObject
{
    Q_OBJECT
public:
    static LanguageConfig &instance();

    // Record for a document suffix (name empty) or a language name; null when
    // no language is mapped or its file does not exist. A file that changed
    // on disk since it was cached is read again.
    LanguageOption *languageOption(const QString &suffix, const QString &name);
    // First language of the settings group langlist listing suffix, else "".
    QString languageForSuffix(const QString &suffix) const;
    // Reads the language's file and appends its record (an empty one when the
    // file cannot be opened).
    bool readLanguageFile(const QString &name);

    // Folder holding the .lst files. Unset, each file is the user's copy in
    // the settings folder or the shipped one (Platform::AppFolders::dataFile);
    // tests and benchmarks point it elsewhere.
    void setListFolder(const QString &folder);
    // Drops every cached record.
    void clear();

    QString languageFilePath(const QString &name) const;

private:
    LanguageConfig() = default;
    ~LanguageConfig() override;

    QStringList names;                // parallel to records
    QList<LanguageOption *> records;  // owned
    QString m_listFolder;             // empty: the program folder's list/
};
