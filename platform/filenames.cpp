#include "platform/filenames.h"

#include "platform/platform.h"
#include "platform/utf8.h"

#include <QFile>
#include <QStringList>
#include <QTextCodec>

#include <atomic>

namespace {

constexpr ushort RawByteBase = 0xDC00;   // a raw byte b >= 0x80 is U+DC00 + b

bool isRawByte(ushort u)
{
    return u >= RawByteBase + 0x80 && u <= RawByteBase + 0xFF;
}

// UTF-8 in which every byte that is not part of a valid sequence becomes
// U+DC80..U+DCFF on the way in and the byte again on the way out: a file
// name read from the system and written back is the same bytes.
class FileNameCodec : public QTextCodec
{
public:
    QByteArray name() const override { return QByteArrayLiteral("x-torbalo-file-names"); }
    int mibEnum() const override { return -3257; }

protected:
    // state (when given) carries the start of a sequence cut off by the end
    // of one piece into the next: state_data[0] holds the bytes,
    // remainingChars their count.
    QString convertToUnicode(const char *in, int length, ConverterState *state) const override
    {
        QByteArray joined;
        const uchar *p = reinterpret_cast<const uchar *>(in);
        int n = length;
        if (state && state->remainingChars > 0) {
            for (int i = 0; i < state->remainingChars; ++i)
                joined.append(char(state->state_data[0] >> (8 * i)));
            joined.append(in, length);
            p = reinterpret_cast<const uchar *>(joined.constData());
            n = joined.size();
            state->remainingChars = 0;
            state->state_data[0] = 0;
        }
        QString out;
        out.reserve(n);
        for (int i = 0; i < n;) {
            const int len = Utf8::sequenceAt(p + i, n - i);
            if (len == -1 && state) {
                for (int k = 0; k < n - i; ++k)
                    state->state_data[0] |= uint(p[i + k]) << (8 * k);
                state->remainingChars = n - i;
                break;
            }
            if (len <= 0) {
                out.append(QChar(ushort(RawByteBase + p[i])));
                ++i;
                continue;
            }
            uint cp = len == 1 ? p[i] : p[i] & (0x7F >> len);
            for (int k = 1; k < len; ++k)
                cp = (cp << 6) | (p[i + k] & 0x3F);
            if (QChar::requiresSurrogates(cp)) {
                out.append(QChar(QChar::highSurrogate(cp)));
                out.append(QChar(QChar::lowSurrogate(cp)));
            } else {
                out.append(QChar(ushort(cp)));
            }
            i += len;
        }
        return out;
    }

    QByteArray convertFromUnicode(const QChar *in, int length, ConverterState *state) const override
    {
        QByteArray out;
        out.reserve(length * 3);
        auto put = [&out](uint cp) {
            if (cp < 0x80) {
                out.append(char(cp));
            } else if (cp < 0x800) {
                out.append(char(0xC0 | (cp >> 6)));
                out.append(char(0x80 | (cp & 0x3F)));
            } else if (cp < 0x10000) {
                out.append(char(0xE0 | (cp >> 12)));
                out.append(char(0x80 | ((cp >> 6) & 0x3F)));
                out.append(char(0x80 | (cp & 0x3F)));
            } else {
                out.append(char(0xF0 | (cp >> 18)));
                out.append(char(0x80 | ((cp >> 12) & 0x3F)));
                out.append(char(0x80 | ((cp >> 6) & 0x3F)));
                out.append(char(0x80 | (cp & 0x3F)));
            }
        };
        int invalid = 0;
        for (int i = 0; i < length; ++i) {
            const ushort u = in[i].unicode();
            if (QChar::isHighSurrogate(u) && i + 1 < length && in[i + 1].isLowSurrogate()) {
                put(QChar::surrogateToUcs4(u, in[i + 1].unicode()));
                ++i;
            } else if (isRawByte(u)) {
                out.append(char(u - RawByteBase));
            } else if (QChar::isSurrogate(u)) {
                out.append('?');
                ++invalid;
            } else {
                put(u);
            }
        }
        if (state)
            state->invalidChars += invalid;
        return out;
    }
};

std::atomic<QTextCodec *> textCodec{nullptr};

QTextCodec *japaneseCodec(const char *name)
{
    // Looked up once the program has registered its cp932 codec by name.
    return QTextCodec::codecForName(name);
}

// text when bytes decode to it without a fault and encode back the same.
bool decodesAs(QTextCodec *codec, const QByteArray &bytes, QString &text)
{
    if (!codec)
        return false;
    QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
    text = codec->toUnicode(bytes.constData(), bytes.size(), &state);
    if (state.invalidChars != 0 || state.remainingChars != 0 || text.contains(QChar::ReplacementCharacter))
        return false;
    // Control characters and the private use area (where cp932 puts bytes
    // such as 0xFF) are no reading of a name.
    for (QChar c : qAsConst(text)) {
        const ushort u = c.unicode();
        if (u < 0x20 || (u >= 0x7F && u < 0xA0) || (u >= 0xE000 && u < 0xF900) || c == QLatin1Char('/'))
            return false;
    }
    QTextCodec::ConverterState back(QTextCodec::IgnoreHeader);
    return codec->fromUnicode(text.constData(), text.size(), &back) == bytes;
}

bool isControl(ushort u)
{
    return u < 0x20 || u == 0x7F;
}

// A name that does not read as it is: foreign bytes, or a control character
// (a line break in a name would split a line of the results in two).
bool needsDisplayForm(const QString &name)
{
    for (QChar c : name) {
        if (isRawByte(c.unicode()) || isControl(c.unicode()))
            return true;
    }
    return false;
}

QString percentEscaped(const QString &name)
{
    QString shown;
    for (QChar c : name) {
        if (isRawByte(c.unicode()))
            shown += QStringLiteral("%%1").arg(c.unicode() - RawByteBase, 2, 16, QLatin1Char('0')).toUpper();
        else if (isControl(c.unicode()))
            shown += QStringLiteral("%%1").arg(c.unicode(), 2, 16, QLatin1Char('0')).toUpper();
        else
            shown += c;
    }
    return shown;
}

// One name (no "/") as people read it.
QString displayName(const QString &name)
{
    if (!Platform::hasRawBytes(name))
        return needsDisplayForm(name) ? percentEscaped(name) : name;
    const QByteArray bytes = Platform::pathBytes(name);
    // EUC-JP uses no byte of 0x80-0xA0 but its shifts 0x8E and 0x8F, which
    // Shift-JIS kana and kanji nearly always do; EUC-JP bytes also read as
    // (other) Shift-JIS, so the order matters.
    bool eucBytes = true;
    for (char ch : bytes) {
        const uchar b = uchar(ch);
        if (b >= 0x80 && b <= 0xA0 && b != 0x8E && b != 0x8F) {
            eucBytes = false;
            break;
        }
    }
    QString text;
    if (eucBytes && decodesAs(japaneseCodec("EUC-JP"), bytes, text))
        return text;
    if (decodesAs(japaneseCodec("Shift-JIS"), bytes, text))
        return text;
    if (decodesAs(japaneseCodec("EUC-JP"), bytes, text))
        return text;
    return percentEscaped(name);
}

} // namespace

namespace Platform {

void installFileNameCodec()
{
    QTextCodec *locale = QTextCodec::codecForLocale();
    QTextCodec *expected = nullptr;
    if (textCodec.compare_exchange_strong(expected, locale) && locale && locale->mibEnum() == 106)
        QTextCodec::setCodecForLocale(new FileNameCodec);   // the toolkit owns it
}

QTextCodec *textLocaleCodec()
{
    QTextCodec *codec = textCodec.load();
    return codec ? codec : QTextCodec::codecForLocale();
}

QByteArray pathBytes(const QString &path)
{
    return QFile::encodeName(path);
}

QString pathFromBytes(const QByteArray &bytes)
{
    return QFile::decodeName(bytes);
}

bool hasRawBytes(const QString &path)
{
    for (QChar c : path) {
        if (isRawByte(c.unicode()))
            return true;
    }
    return false;
}

QString displayPath(const QString &path)
{
    if (!needsDisplayForm(path))
        return path;
    QStringList names = path.split(QLatin1Char('/'));
    for (QString &name : names)
        name = displayName(name);
    return names.join(QLatin1Char('/'));
}

QString resolvePath(const QString &shown)
{
    if (shown.isEmpty() || entryKind(shown) != EntryKind::Missing)
        return shown;
    const bool absolute = shown.startsWith(QLatin1Char('/'));
    const QStringList names = shown.split(QLatin1Char('/'));
    QString have;   // the part resolved so far
    for (int i = absolute ? 1 : 0; i < names.size(); ++i) {
        const QString &name = names.at(i);
        const bool first = !absolute && i == 0;
        const QString prefix = first ? QString() : have + QLatin1Char('/');
        QString next = prefix + name;
        if (!name.isEmpty() && entryKind(next) == EntryKind::Missing) {
            const QString folder = first ? QStringLiteral(".") : have.isEmpty() ? QStringLiteral("/") : have;
            bool found = false;
            for (const FolderEntry &e : listFolderEntries(folder)) {
                if (needsDisplayForm(e.name) && displayName(e.name) == name) {
                    next = prefix + e.name;
                    found = true;
                    break;
                }
            }
            if (!found)
                return shown;
        }
        have = next;
    }
    return have;
}

QString fitName(const QString &name, int reserve)
{
    constexpr int NameMax = 255;
    if (pathBytes(name).size() + reserve <= NameMax)
        return name;
    QString cut;
    int bytes = 0;
    for (int i = 0; i < name.size(); ++i) {
        const int n = (name.at(i).isHighSurrogate() && i + 1 < name.size()) ? 2 : 1;
        const int size = pathBytes(name.mid(i, n)).size();
        if (bytes + size + reserve > NameMax)
            break;
        cut += name.midRef(i, n);
        bytes += size;
        i += n - 1;
    }
    return cut;
}

} // namespace Platform
