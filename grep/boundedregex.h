#pragma once

#include <QString>

#include <memory>

// A pattern of QRegExp's language (what users type and the histories keep),
// run by PCRE2 with its JIT and within a step limit: a line on which the
// expression would backtrack for minutes is given up and said so, instead
// of holding the search. Only patterns whose translation means exactly what
// QRegExp reads are taken; for the others isUsable() is false and the
// caller keeps QRegExp. Both work on UTF-16 code units, as QRegExp does.
//
// Copies share the compiled pattern and the match data: like QRegExp, one
// object (and its copies) belongs to one thread.
class BoundedRegex
{
public:
    enum class Result { Match, NoMatch, TooComplex };

    BoundedRegex() = default;
    BoundedRegex(const QString &pattern, bool caseInsensitive);

    bool isUsable() const { return bool(m_code); }
    // The first match at or after from: its start in pos.
    Result indexIn(const QString &text, int from, int *pos) const;

    // pattern in PCRE2's language, or false when the translation could
    // differ from what QRegExp matches (or QRegExp finds it invalid).
    // With caselessToo, the translation is for caseless matching (classes
    // become the exact sets QRegExp reads caselessly) and caselessToo tells
    // whether it holds.
    static bool translate(const QString &pattern, QString &out, bool *caselessToo = nullptr);

    // Steps a match may take before the line is given up: about 30 ms.
    static constexpr unsigned kMatchLimit = 5000000;

private:
    struct Compiled;
    std::shared_ptr<Compiled> m_code;
};
