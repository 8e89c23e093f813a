#include "grep/textencoding.h"

#include <QTextCodec>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    TextEncoding::initJapaneseCodecs();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The last byte picks the size limit, so that short inputs also reach the
    // EUC-JP and UTF-8 tests.
    TextEncoding::DetectOptions options;
    options.detectSize = size ? data[size - 1] * 16 : 0;
    const TextEncoding::Detection found =
        TextEncoding::detectTextEncoding(reinterpret_cast<const char *>(data), uint32_t(size), options);
    const int index = TextEncoding::toInt(found.encoding);
    const int lineBreak = TextEncoding::toInt(found.lineBreak);
    if (index < 1 || index > 8 || lineBreak < 0 || lineBreak > 2)
        __builtin_trap();

    // Decode with the chosen codec, whole and in small chunks: the two must
    // agree (a stream hands the codec arbitrary chunks).
    QTextCodec *codec = TextEncoding::codecForIndex(index);
    const char *bytes = reinterpret_cast<const char *>(data);
    const int length = int(size);
    QTextCodec::ConverterState whole;
    const QString text = codec->toUnicode(bytes, length, &whole);
    if (index == 1) {
        QTextCodec::ConverterState chunked;
        QString pieces;
        const int step = length > 0 ? 1 + data[0] % 5 : 1;
        for (int i = 0; i < length; i += step)
            pieces += codec->toUnicode(bytes + i, qMin(step, length - i), &chunked);
        if (pieces != text)
            __builtin_trap();
        // Whatever was decoded must read back the same after a write.
        QTextCodec::ConverterState out(QTextCodec::IgnoreHeader);
        const QByteArray written = codec->fromUnicode(text.constData(), text.size(), &out);
        if (whole.invalidChars == 0 && whole.remainingChars == 0 && codec->toUnicode(written) != text)
            __builtin_trap();
    }
    return 0;
}
