#include "commandlinereader.h"

#include <QHash>

CommandLineReader::CommandLineReader(const QList<QCommandLineOption> &options)
    : m_options(options)
{
    // "-help" is then one unknown word, not "-h -e -l -p".
    m_parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    m_parser.addOptions(options);
}

QString CommandLineReader::spelling(const QString &name)
{
    return (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
}

const QCommandLineOption *CommandLineReader::spelledOption(const QString &arg) const
{
    for (const QCommandLineOption &option : m_options) {
        for (const QString &name : option.names()) {
            if (arg == spelling(name))
                return &option;
        }
    }
    return nullptr;
}

const QCommandLineOption *CommandLineReader::namedOption(const QString &name) const
{
    for (const QCommandLineOption &option : m_options) {
        if (option.names().contains(name))
            return &option;
    }
    return nullptr;
}

void CommandLineReader::read(const QStringList &args, const std::function<bool(const QString &)> &takesPositional)
{
    int end = args.size();
    for (int i = 1; i < args.size(); ++i) {
        const QString &arg = args.at(i);
        if (const QCommandLineOption *option = spelledOption(arg)) {
            if (!option->valueName().isEmpty())
                ++i;   // its value, whatever it looks like, as the parser takes it
        } else if (!takesPositional(arg)) {
            end = i;
            break;
        }
    }
    m_cut = end < args.size();
    m_cutAt = m_cut ? args.at(end) : QString();

    // The one error the parser can meet in what is left: an option that takes
    // a value is the last argument. found() shows it without one.
    m_parser.parse(args.mid(0, end));
    // optionNames() keeps the order of the line, values() the order per
    // option: together, each option with its own value.
    struct Values {
        QStringList values;
        int next = 0;
    };
    QHash<const QCommandLineOption *, Values> values;
    for (const QString &name : m_parser.optionNames()) {
        const QCommandLineOption *option = namedOption(name);
        Q_ASSERT(option);
        Found found;
        found.name = name;
        found.takesValue = !option->valueName().isEmpty();
        if (found.takesValue) {
            if (!values.contains(option))
                values[option].values = m_parser.values(name);
            Values &v = values[option];
            found.hasValue = v.next < v.values.size();
            if (found.hasValue)
                found.value = v.values.at(v.next++);
        }
        m_found << found;
    }
}
