#pragma once

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

// QCommandLineParser held to the spellings torbalo-grep has always taken:
// an option's name after "-" when it is one letter, after "--" when longer,
// its value in the next argument. The parser alone would also take "--i"
// for "-i" and "-sort" for "--sort", a value after "=" ("-n=3"), and "--"
// as the end of the options; this program calls each of those an unknown
// option, and reports the first error on the line, not the parser's. So the
// line is cut before the first argument that is neither an option so
// spelled, nor an option's value, nor a positional argument the command
// takes there, and the parser reads what comes before the cut.
class CommandLineReader
{
public:
    struct Found {
        QString name;       // as given, without its dashes
        bool takesValue = false;
        bool hasValue = false;   // false for an option that takes one: the line ended
        QString value;
    };

    explicit CommandLineReader(const QList<QCommandLineOption> &options);

    // args as QCoreApplication::arguments() gives them, the program first.
    // takesPositional tells, argument by argument in their order, whether the
    // command takes one that is not an option here.
    void read(const QStringList &args, const std::function<bool(const QString &)> &takesPositional);

    // The options before the cut in their order, each with its value.
    const QVector<Found> &found() const { return m_found; }
    QStringList positionalArguments() const { return m_parser.positionalArguments(); }
    bool isCut() const { return m_cut; }
    const QString &cutAt() const { return m_cutAt; }   // the argument the line was cut before

    // "-i", "--sort": how name is written on the command line.
    static QString spelling(const QString &name);

private:
    const QCommandLineOption *spelledOption(const QString &arg) const;
    const QCommandLineOption *namedOption(const QString &name) const;

    QList<QCommandLineOption> m_options;
    QCommandLineParser m_parser;
    QVector<Found> m_found;
    bool m_cut = false;
    QString m_cutAt;
};
